/*
 * Lists VST3 and LV2 plug-ins, either every installed one or those inside a single path, as
 * tab-separated lines. It also reads the `--plugin`, `--fx` and `--link` options into a list of
 * `HostedPlugin` requests and loads them into a processor's rack. Each command-line option is
 * checked by `parseHostedOption`. The requests are then applied in the order given by
 * `loadHostedPlugins`, which stops at the first one that fails.
 */
#include "Plugins.h"

#include "Args.h"

#include "PluginProcessor.h"
#include "host/HostRack.h"

namespace cli
{

namespace
{
const char* const kPluginsUsage = "usage: grum plugins [PATH]\n"
                                  "\n"
                                  "Without PATH: every plug-in installed in the standard folders, VST3_PATH and\n"
                                  "LV2_PATH. With PATH (a VST3 bundle or file, or an LV2 bundle folder): the\n"
                                  "plug-ins it holds, as the sound and FX menus offer them.\n"
                                  "One plug-in a line, tab-separated: name, kind (instrument or effect), format,\n"
                                  "and the URI or file that --plugin and --fx take.\n";

void listLine (std::ostream& out, const juce::PluginDescription& d)
{
    out << d.name << '\t' << (d.isInstrument ? "instrument" : "effect") << '\t' << d.pluginFormatName << '\t'
        << d.fileOrIdentifier << '\n';
}
} // namespace

int plugins (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> paths;
    bool help = false;
    // Passing no known options means every flag except help is rejected. Bare arguments are
    // collected in `paths`.
    if (const auto problem = readOptions ("plugins", argc, argv, {}, options, help, &paths); ! problem.empty())
    {
        err << "grum plugins: " << problem << "\n";
        return 2;
    }
    if (help)
    {
        out << kPluginsUsage;
        return 0;
    }
    if (paths.size() > 1)
    {
        err << "grum plugins: takes at most one path, not \"" << paths[1] << "\" as well\n";
        return 2;
    }
    // With no path argument, every installed plug-in is listed. With a path, only the plug-ins
    // that path holds are listed.
    const std::string first = paths.empty() ? std::string() : paths[0];

    HostRack rack;
    if (first.empty())
    {
        for (const auto& d : rack.discover())
            listLine (out, d);
        return 0;
    }

    // A relative path is the user's, from where they stand.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (first.c_str()));
    // A missing path counts as a bad argument and exits with 2. A path that exists but holds no
    // plug-ins exits with 1.
    if (! file.exists())
    {
        err << "grum plugins: no such file or folder: " << first << "\n";
        return 2;
    }
    const auto types = rack.typesInFile (file);
    if (types.isEmpty())
    {
        err << "grum plugins: no plug-in found in " << first << "\n";
        return 1;
    }
    for (const auto& d : types)
        listLine (out, d);
    return 0;
}

bool parseHostedOption (const std::string& flag, const std::string& value, std::vector<HostedPlugin>& hosted,
                        std::string& problem)
{
    problem.clear();
    if (flag == "--plugin" || flag == "--fx")
    {
        const auto eq = value.find ('=');
        // "KICK=x" gives the KICK track and the ID "x". Without an '=', the track is set to -1, so
        // the same message covers both the missing '=' and a bad track name.
        const int track = eq == std::string::npos ? -1 : parseTrack (value.substr (0, eq));
        // `eq + 1 >= value.size()` rejects an empty ID, as in "KICK=".
        if (track < 0 || eq + 1 >= value.size())
            problem = flag + " takes T=ID with T a track (KICK HAT CLICK PERC BAS STAB, or 0-5), not \"" + value + "\"";
        else
            hosted.push_back ({ track, value.substr (eq + 1), flag == "--fx", false });
        // Returns true whenever the flag is one of these, even if the value was bad. The caller
        // must check `problem`, while any other flag returns false so the caller can try it
        // elsewhere.
        return true;
    }
    if (flag == "--link")
    {
        const int track = parseTrack (value);
        if (track < 0)
            problem = "--link takes a track (KICK HAT CLICK PERC BAS STAB, or 0-5), not \"" + value + "\"";
        else
            hosted.push_back ({ track, {}, false, true });
        return true;
    }
    return false;
}

std::string loadHostedPlugins (GrumProcessor& processor, const std::vector<HostedPlugin>& wanted, std::ostream& out)
{
    auto& rack = processor.hostRack();
    rack.setRemembersFavorites (false); // a scripted render is not the user's choice
    for (const auto& w : wanted)
    {
        // A link needs an instrument in that track's slot. Because the requests run in order, the
        // matching `--plugin` must come before `--link`.
        if (w.link)
        {
            if (! rack.slot (w.track, false).loaded())
                return std::string (grum::laneName (w.track)) + " has no instrument to link (--plugin first)";
            out << grum::laneName (w.track) << " M1-M4: linked " << rack.autoLink (w.track) << "\n";
            continue;
        }
        const auto id = juce::String::fromUTF8 (w.id.c_str());
        // A relative path is the user's, from where they stand.
        auto asFile = juce::File::getCurrentWorkingDirectory().getChildFile (id);
        // A relative ID that names an existing file is made absolute. Any other ID, such as an LV2
        // URI, is passed to the rack unchanged.
        const auto what = ! juce::File::isAbsolutePath (id) && asFile.exists() ? asFile.getFullPathName() : id;

        juce::PluginDescription d;
        auto problem = rack.describe (what, d);
        if (problem.isEmpty())
            problem = rack.loadDescription (w.track, d, {}, w.effect);
        const auto slotName = std::string (grum::laneName (w.track)) + (w.effect ? " effect" : " instrument");
        // The first failure returns at once, while plug-ins loaded by earlier requests stay in the
        // rack.
        if (problem.isNotEmpty())
            return slotName + " \"" + w.id + "\": " + problem.toStdString();
        out << slotName << ": " << d.name << " (" << d.pluginFormatName << ")\n";
    }
    return {};
}

} // namespace cli
