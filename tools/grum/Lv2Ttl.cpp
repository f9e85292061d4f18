#include "Lv2Ttl.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace cli
{

namespace
{
// The first line of a file whose scale points are at their plain values: a
// second run must not move them again (1 -> 17 -> 289 for STIL's second choice).
const std::string kPlainMark = "# grum lv2-ttl: scale points at plain values";

// The value after `key` on a line such as "\tlv2:minimum 1 ;", or false.
bool numberAfter (const std::string& line, const std::string& key, double& value)
{
    const auto at = line.find (key);
    if (at == std::string::npos)
        return false;
    const char* text = line.c_str() + at + key.size();
    char* end = nullptr;
    value = std::strtod (text, &end);
    return end != text;
}

std::string plain (double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

bool startsWith (const std::string& s, const std::string& prefix) { return s.rfind (prefix, 0) == 0; }

std::string trimmed (const std::string& s)
{
    const auto a = s.find_first_not_of (" \t");
    const auto b = s.find_last_not_of (" \t\r");
    return a == std::string::npos ? std::string() : s.substr (a, b - a + 1);
}

// Drops a line of a predicate's object list; when it ended the list, the line
// before now ends it.
void dropListItem (std::vector<std::string>& out, const std::string& line)
{
    const auto t = trimmed (line);
    const char end = t.empty() ? ',' : t.back();
    if (end != ',' && ! out.empty())
    {
        auto& previous = out.back();
        const auto at = previous.find_last_not_of (" \t\r");
        if (at != std::string::npos && previous[at] == ',')
            previous[at] = end;
    }
}
} // namespace

// The framework's Turtle files, mended for hosts and for the LV2 schemas
// (sord_validate with Debian's lv2-dev reports none of these afterwards):
// - every scale point at the plain value of the choice it names (the
//   framework writes them on 0 ... 1 while it gives the parameter its plain
//   range, and hosts send the plain value), once;
// - no lv2:portProperty on a parameter (the property belongs to ports; a
//   parameter's scale points already make it a menu);
// - the plug-in a doap:Project too, which its maintainer and release need;
// - the UI's noUserResize a feature and opts:interface extension data, not
//   the other way round;
// - lv2:minorVersion and lv2:microVersion of `version` (major.minor.micro)
//   on the plug-in in the manifest too, where hosts look for them first;
// - the property the framework's preset uses ("…:Program") defined;
// - the maintainer's e-mail a mailto: address; an empty one dropped.
// Running it again on its own output changes nothing.
std::string mendTtl (const std::string& text, const std::string& version)
{
    int minor = -1, micro = -1;
    if (! version.empty())
    {
        std::istringstream v (version);
        int major = 0;
        char dot = 0;
        if (! (v >> major >> dot >> minor >> dot >> micro))
            minor = micro = -1;
    }

    std::istringstream in (text);
    std::vector<std::string> out;
    std::string line;
    const bool scaleDone = startsWith (text, kPlainMark);
    bool scaled = false, isParameter = false, hasProgramProperty = false;
    std::string programProperty, list; // the predicate whose object list the lines are in
    double lo = 0.0, hi = 1.0;
    while (std::getline (in, line))
    {
        if (line == kPlainMark)
            continue;
        const auto t = trimmed (line);
        if (! line.empty() && line[0] != '\t' && line[0] != ' ' && line[0] != '@' && line[0] != '#')
        {
            // A new subject.
            isParameter = false;
            lo = 0.0;
            hi = 1.0;
            list.clear();
            if (const auto at = t.find (":Program>"); at != std::string::npos && t[0] == '<' && t.find (' ') == std::string::npos)
                hasProgramProperty = true;
        }
        else if (startsWith (line, "\t") && ! startsWith (line, "\t\t") && ! t.empty())
            list = t.substr (0, t.find_first_of (" \t"));

        double v = 0.0;
        if (t == "a lv2:Parameter ;")
            isParameter = true;
        else if (isParameter && startsWith (t, "lv2:portProperty"))
            continue; // for ports only
        else if (numberAfter (line, "lv2:minimum ", v))
            lo = v;
        else if (numberAfter (line, "lv2:maximum ", v))
            hi = v;
        else if (numberAfter (line, "rdf:value ", v) && ! scaleDone)
        {
            // Scale points name whole steps of a discrete parameter.
            const auto at = line.find ("rdf:value ");
            line = line.substr (0, at) + "rdf:value " + plain (std::round (lo + v * (hi - lo))) + " ;";
            scaled = true;
        }
        else if (const auto at = line.find ("foaf:mbox <"); at != std::string::npos)
        {
            const auto close = line.find ('>', at);
            const auto address = line.substr (at + 11, close == std::string::npos ? 0 : close - at - 11);
            if (address.empty())
                continue;
            if (address.rfind ("mailto:", 0) != 0)
                line = line.substr (0, at) + "foaf:mbox <mailto:" + address + line.substr (close);
        }
        else if ((list == "lv2:extensionData" && t.rfind ("ui:noUserResize", 0) == 0)
                 || (list == "lv2:optionalFeature" && t.rfind ("opts:interface", 0) == 0))
        {
            dropListItem (out, line);
            continue;
        }
        else if (minor >= 0 && (startsWith (t, "lv2:minorVersion ") || startsWith (t, "lv2:microVersion ")))
            continue; // written again below, from the project's version
        else if (t == "a lv2:InstrumentPlugin ;")
            line = "\ta lv2:InstrumentPlugin , doap:Project ;";

        if (const auto at = line.find ("state:state [ <"); at != std::string::npos && programProperty.empty())
        {
            const auto close = line.find ('>', at);
            if (close != std::string::npos && line.compare (close - 8, 8, ":Program") == 0)
                programProperty = line.substr (at + 14, close - at - 13);
        }

        out.push_back (line);
        if (const auto now = trimmed (line); minor >= 0 && (now == "a lv2:Plugin ;" || now == "a lv2:InstrumentPlugin , doap:Project ;"))
        {
            out.push_back ("\tlv2:minorVersion " + std::to_string (minor) + " ;");
            out.push_back ("\tlv2:microVersion " + std::to_string (micro) + " ;");
        }
    }

    if (! programProperty.empty() && ! hasProgramProperty)
    {
        out.push_back ("");
        out.push_back (programProperty);
        out.push_back ("\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;");
        out.push_back ("\t<http://www.w3.org/2000/01/rdf-schema#label> \"Program\" ;");
        out.push_back ("\t<http://www.w3.org/2000/01/rdf-schema#comment> \"The index of the program a preset selects.\" ;");
        out.push_back ("\t<http://www.w3.org/2000/01/rdf-schema#range> <http://www.w3.org/2001/XMLSchema#int> .");
    }

    std::ostringstream result;
    if (scaled || scaleDone)
        result << kPlainMark << '\n';
    for (const auto& l : out)
        result << l << '\n';
    return result.str();
}

std::string mendTtl (const std::string& text) { return mendTtl (text, {}); }

int lv2Ttl (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    if (argc == 1 && (std::string (argv[0]) == "--help" || std::string (argv[0]) == "-h"))
    {
        out << "usage: grum lv2-ttl [--version MAJOR.MINOR.MICRO] FILE.ttl...\n"
               "Mends the LV2 bundle's generated Turtle files in place (the build runs it).\n";
        return 0;
    }
    std::string version;
    if (argc >= 2 && std::string (argv[0]) == "--version")
    {
        version = argv[1];
        argc -= 2;
        argv += 2;
    }
    if (argc == 0)
    {
        err << "usage: grum lv2-ttl [--version MAJOR.MINOR.MICRO] FILE.ttl...\n";
        return 2;
    }
    for (int a = 0; a < argc; ++a)
    {
        std::ifstream in (argv[a], std::ios::binary);
        if (! in)
        {
            err << "grum lv2-ttl: cannot read " << argv[a] << "\n";
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        in.close();
        const auto mended = mendTtl (text.str(), version);
        if (mended == text.str())
            continue;
        std::ofstream o (argv[a], std::ios::binary | std::ios::trunc);
        if (! (o << mended) || ! o.flush())
        {
            err << "grum lv2-ttl: cannot write " << argv[a] << "\n";
            return 1;
        }
    }
    return 0;
}

} // namespace cli
