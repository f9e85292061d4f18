// grum snapshot: the editor as a PNG, after playing a song offline.

#include "Args.h"
#include "Commands.h"
#include "Plugins.h"
#include "ParamText.h"
#include "RenderFiles.h"

#include "ui/EditorSnapshot.h"

#include <string>

namespace cli
{

namespace
{
// The options listed here must match kOptions in snapshot().
const char* const kSnapshotHelp =
    "usage: grum snapshot --out FILE.png [options]\n"
    "Plays the song offline, opens the editor on it and writes what it shows.\n"
    "  --out FILE.png      the picture (required)\n"
    "  --lang sv|en        the editor's language (default sv)\n"
    "  --tab dirigent|banor|stok   the tab shown (default dirigent)\n"
    "  --about             with the about card open\n"
    "  --seed N            song seed 1-9999 (default 126)\n"
    "  --bars B            bars played first, 1-100000 (default 16)\n"
    "  --set ID=VALUE      any parameter by ID: a number, or a choice or switch by\n"
    "                      name (grum params --values lists them; repeatable)\n"
    "  --plugin T=ID       a hosted instrument on track T (KICK ... STAB, or 0-5),\n"
    "                      as grum render takes it\n"
    "  --fx T=ID           a hosted effect on track T (repeatable)\n"
    "  --link T            link M1-M4 to track T's instrument by parameter name\n";
} // namespace

// Parses the options in the order given and checks the output path before the slow offline play.
// It then takes the editor picture with a throwaway settings folder and writes it as PNG. Any
// problem returns 2.
int snapshot (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    auto fail = [&err] (const std::string& message) {
        err << "grum snapshot: " << message << "\n";
        return 2;
    };

    // The second field tells readOptions whether the flag takes a value; only --about takes none.
    static const std::vector<Option> kOptions = { { "--out", true }, { "--lang", true }, { "--tab", true }, { "--about", false }, { "--seed", true }, { "--bars", true }, { "--set", true }, { "--plugin", true }, { "--fx", true }, { "--link", true } };
    bool help = false;
    std::vector<std::pair<std::string, std::string>> options;
    if (const auto problem = readOptions ("snapshot", argc, argv, kOptions, options, help); ! problem.empty())
        return fail (problem);
    if (help)
    {
        out << kSnapshotHelp;
        return 0;
    }

    ui::SnapshotOptions o;
    std::string outPath;
    std::vector<HostedPlugin> hosted;
    std::vector<std::string> sets;
    for (const auto& [flag, value] : options)
    {
        long long n = 0;
        std::string problem;
        if (flag == "--out")
            outPath = value;
        else if (flag == "--about")
            o.about = true;
        else if (flag == "--lang")
        {
            if (value != "sv" && value != "en")
                problem = takes (flag, "sv or en", value);
            // An invalid value is still assigned here, but the problem set above returns before
            // the value is used.
            o.english = value == "en";
        }
        else if (flag == "--tab")
        {
            if (value != "dirigent" && value != "banor" && value != "stok")
                problem = takes (flag, "dirigent, banor or stok", value);
            // The tab index is 0 for dirigent, 1 for banor and 2 for stok.
            o.tab = value == "dirigent" ? 0 : (value == "banor" ? 1 : 2);
        }
        else if (flag == "--seed")
        {
            if (! parseInt (value.c_str(), 1, 9999, n))
                problem = takes (flag, "a whole number 1-9999", value);
            o.seed = (int) n;
        }
        else if (flag == "--bars")
        {
            if (! parseInt (value.c_str(), 1, 100000, n))
                problem = takes (flag, "a whole number 1-100000", value);
            o.bars = (int) n;
        }
        else if (flag == "--set")
            sets.push_back (value);
        else
            (void) parseHostedOption (flag, value, hosted, problem);
        if (! problem.empty())
            return fail (problem);
    }
    if (outPath.empty())
        return fail ("--out FILE.png is required");
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (outPath));
    // The path is checked before rendering, so a bad path fails at once.
    if (const auto problem = checkWritable (file); ! problem.empty())
        return fail (problem);

    // Settings by name need the parameters, so they are set on the processor
    // the picture plays, before its plug-ins load.
    o.prepare = [&hosted, &sets, &out] (GrumProcessor& processor) {
        // Settings apply in command-line order; the first one that fails becomes the message, and
        // the rest and the plug-ins are skipped.
        for (const auto& pair : sets)
            if (const auto problem = setByText (processor, pair); ! problem.empty())
                return juce::String (problem);
        // An empty string means success; the plug-in loader's message is passed through english().
        return hosted.empty() ? juce::String() : english (juce::String (loadHostedPlugins (processor, hosted, out)));
    };

    const juce::TemporaryFile settings;
    // The editor's settings go to a fresh temporary path, which is deleted after the picture
    // whether or not it was taken.
    o.settingsFolder = settings.getFile();
    juce::String problem;
    const auto image = ui::snapshot (o, problem);
    o.settingsFolder.deleteRecursively();
    if (! image.isValid())
        return fail (problem.toStdString());

    // The old file is deleted first because FileOutputStream appends, which would put the PNG
    // after the old bytes.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        return fail ("cannot write " + outPath);
    out << "wrote " << outPath << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}

} // namespace cli
