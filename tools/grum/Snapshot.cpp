// grum snapshot: the editor as a PNG, after playing a song offline.

#include "Args.h"
#include "Commands.h"
#include "Plugins.h"
#include "SongCommands.h"

#include "ui/EditorSnapshot.h"

#include <string>

namespace cli
{

namespace
{
const char* const kSnapshotHelp =
    "usage: grum snapshot --out FILE.png [options]\n"
    "Plays the song offline, opens the editor on it and writes what it shows.\n"
    "  --out FILE.png      the picture (required)\n"
    "  --lang sv|en        the editor's language (default sv)\n"
    "  --tab dirigent|banor|stok   the tab shown (default dirigent)\n"
    "  --about             with the about card open\n"
    "  --seed N            song seed 1-9999 (default 126)\n"
    "  --bars B            bars played first, 1-100000 (default 16)\n"
    "  --set ID=VALUE      any parameter by ID, plain value (repeatable)\n"
    "  --plugin T=ID       a hosted instrument on track T, as grum render takes it\n"
    "  --fx T=ID           a hosted effect on track T (repeatable)\n"
    "  --link T            link M1-M4 to track T's instrument by parameter name\n"
    "  --state-in FILE     a saved state, restored before the plug-ins above\n";
} // namespace

int snapshot (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    auto fail = [&err] (const std::string& message) {
        err << "grum snapshot: " << message << "\n";
        return 2;
    };

    ui::SnapshotOptions o;
    std::string outPath, stateIn;
    std::vector<HostedPlugin> hosted;
    for (int a = 0; a < argc; ++a)
    {
        const std::string flag = argv[a];
        if (flag == "--help" || flag == "-h")
        {
            out << kSnapshotHelp;
            return 0;
        }
        if (flag == "--about")
        {
            o.about = true;
            continue;
        }
        if (a + 1 >= argc)
            return fail (flag.rfind ("--", 0) == 0 ? flag + " needs a value" : "unknown argument \"" + flag + "\"");
        const std::string value = argv[++a];
        long long n = 0;
        if (flag == "--out")
            outPath = value;
        else if (flag == "--state-in")
            stateIn = value;
        else if (flag == "--lang" && (value == "sv" || value == "en"))
            o.english = value == "en";
        else if (flag == "--tab" && (value == "dirigent" || value == "banor" || value == "stok"))
            o.tab = value == "dirigent" ? 0 : (value == "banor" ? 1 : 2);
        else if (flag == "--seed" && parseInt (value.c_str(), 1, 9999, n))
            o.seed = (int) n;
        else if (flag == "--bars" && parseInt (value.c_str(), 1, 100000, n))
            o.bars = (int) n;
        else if (flag == "--set")
        {
            std::string id;
            double v = 0.0;
            if (! parseSetting (value, id, v))
                return fail ("--set takes ID=VALUE, not \"" + value + "\"");
            o.sets.emplace_back (juce::String (id), (float) v);
        }
        else if (std::string problem; parseHostedOption (flag, value, hosted, problem))
        {
            if (! problem.empty())
                return fail (problem);
        }
        else if (flag == "--out" || flag == "--lang" || flag == "--tab" || flag == "--seed" || flag == "--bars")
        {
            std::string message = "bad value for " + flag;
            message += ": \"" + value + "\"";
            return fail (message);
        }
        else
            return fail ("unknown argument \"" + flag + "\"");
    }
    if (outPath.empty())
        return fail ("--out FILE.png is required");

    if (! hosted.empty() || ! stateIn.empty())
        o.prepare = [&hosted, &out, &stateIn] (GrumProcessor& processor) {
            if (! stateIn.empty())
                if (auto problem = loadState (processor, juce::File::getCurrentWorkingDirectory().getChildFile (stateIn));
                    problem.isNotEmpty())
                    return problem;
            return juce::String (loadHostedPlugins (processor, hosted, out));
        };

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (outPath));
    const juce::TemporaryFile settings;
    o.settingsFolder = settings.getFile();
    juce::String problem;
    const auto image = ui::snapshot (o, problem);
    o.settingsFolder.deleteRecursively();
    if (! image.isValid())
        return fail (problem.toStdString());

    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        return fail ("cannot write " + outPath);
    out << "wrote " << outPath << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}

} // namespace cli
