#include "Plugins.h"

#include "Args.h"

#include "PluginProcessor.h"
#include "host/HostRack.h"

namespace cli
{

int plugins (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    if (argc == 1 && (std::string (argv[0]) == "--help" || std::string (argv[0]) == "-h"))
    {
        out << "usage: grum plugins\n"
               "Lists the plug-ins GRUM can host, one per line: format, name, category and\n"
               "the identifier that render's --plugin and --fx take.\n";
        return 0;
    }
    if (argc != 0)
    {
        err << "grum plugins: takes no arguments\n";
        return 2;
    }
    HostRack rack;
    for (const auto& d : rack.discover())
    {
        const auto kind = d.isInstrument ? "instrument" : "effect";
        const auto category = d.category.isNotEmpty() ? kind + juce::String (" (") + d.category + ")" : juce::String (kind);
        out << d.pluginFormatName << '\t' << d.name << '\t' << category << '\t' << d.fileOrIdentifier << '\n';
    }
    return 0;
}

bool parseHostedOption (const std::string& flag, const std::string& value, std::vector<HostedPlugin>& hosted,
                        std::string& problem)
{
    problem.clear();
    if (flag == "--plugin" || flag == "--fx")
    {
        const auto eq = value.find ('=');
        const int track = eq == std::string::npos ? -1 : parseTrack (value.substr (0, eq));
        if (track < 0 || eq + 1 >= value.size())
            problem = flag + " takes T=ID with T a track (KICK HAT CLICK PERC BAS STAB, or 0-5), not \"" + value + "\"";
        else
            hosted.push_back ({ track, value.substr (eq + 1), flag == "--fx", false });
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
        const auto what = ! juce::File::isAbsolutePath (id) && asFile.exists() ? asFile.getFullPathName() : id;

        juce::PluginDescription d;
        auto problem = rack.describe (what, d);
        if (problem.isEmpty())
            problem = rack.loadDescription (w.track, d, {}, w.effect);
        const auto slotName = std::string (grum::laneName (w.track)) + (w.effect ? " effect" : " instrument");
        if (problem.isNotEmpty())
            return slotName + " \"" + w.id + "\": " + problem.toStdString();
        out << slotName << ": " << d.name << " (" << d.pluginFormatName << ")\n";
    }
    return {};
}

} // namespace cli
