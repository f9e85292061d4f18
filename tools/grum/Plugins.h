#pragma once

#include <ostream>
#include <string>
#include <vector>

class GrumProcessor;

namespace cli
{

// Lists the plug-ins installed, or those a file or LV2 bundle folder holds,
// one per line: name, kind (instrument or effect), format, identifier (what
// --plugin and --fx take).
int plugins (int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// A plug-in for a track's instrument or effect slot, named by a path, an LV2
// URI or a name as `grum plugins` lists it; or, with link set and no id, a
// request to link the track instrument's M1-M4 by parameter name.
struct HostedPlugin
{
    int track = 0;
    std::string id;
    bool effect = false;
    bool link = false;
};

// --plugin T=ID, --fx T=ID and --link T, as the commands that host plug-ins
// take them: false when flag is none of these; otherwise appends to hosted,
// or sets problem to what is wrong with the value.
bool parseHostedOption (const std::string& flag, const std::string& value, std::vector<HostedPlugin>& hosted,
                        std::string& problem);

// Loads them into the processor's host rack; one line per slot on out.
// Returns "" or what went wrong.
std::string loadHostedPlugins (GrumProcessor& processor, const std::vector<HostedPlugin>& wanted, std::ostream& out);

} // namespace cli
