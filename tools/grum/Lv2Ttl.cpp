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
} // namespace

// The framework writes every parameter's scale points on 0 ... 1 (the
// normalised value) while it gives the parameter its plain range, and hosts
// send the plain value: in a menu of STIL (0 ... 17) every choice but the
// first selected a value near 0. Each scale point is moved to the plain value
// of the choice it names. The maintainer's e-mail is written as an IRI that
// must be a mailto: address; an empty one is dropped.
std::string mendTtl (const std::string& text)
{
    std::istringstream in (text);
    std::ostringstream out;
    std::string line;
    double lo = 0.0, hi = 1.0;
    while (std::getline (in, line))
    {
        double v = 0.0;
        if (line.rfind ("plug:", 0) == 0)
        {
            lo = 0.0;
            hi = 1.0;
        }
        else if (numberAfter (line, "lv2:minimum ", v))
            lo = v;
        else if (numberAfter (line, "lv2:maximum ", v))
            hi = v;
        else if (numberAfter (line, "rdf:value ", v))
        {
            // Scale points name whole steps of a discrete parameter.
            const auto at = line.find ("rdf:value ");
            line = line.substr (0, at) + "rdf:value " + plain (std::round (lo + v * (hi - lo))) + " ;";
        }
        else if (const auto at = line.find ("foaf:mbox <"); at != std::string::npos)
        {
            const auto close = line.find ('>', at);
            const auto address = line.substr (at + 11, close == std::string::npos ? 0 : close - at - 11);
            if (address.empty())
                continue;
            if (address.rfind ("mailto:", 0) != 0)
            {
                std::string mailto = line.substr (0, at);
                mailto += "foaf:mbox <mailto:";
                mailto += address;
                mailto += line.substr (close);
                line = std::move (mailto);
            }
        }
        out << line << '\n';
    }
    return out.str();
}

int lv2Ttl (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    if (argc == 1 && (std::string (argv[0]) == "--help" || std::string (argv[0]) == "-h"))
    {
        out << "usage: grum lv2-ttl FILE.ttl...\n"
               "Mends the LV2 bundle's generated Turtle files in place (the build runs it).\n";
        return 0;
    }
    if (argc == 0)
    {
        err << "usage: grum lv2-ttl FILE.ttl...\n";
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
        const auto mended = mendTtl (text.str());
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
