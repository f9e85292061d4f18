/*
 * Turns command-line text into checked values: whole numbers, finite numbers, ID=VALUE pairs and
 * tracks, plus the reader that splits the arguments into known flags with their values and
 * positional words. A command first calls readOptions to get (flag, value) pairs, then runs each
 * value through the parser that fits it. Out-of-range values are reported with the message that
 * takes builds, and plainNumber writes the range bounds.
 */
#include "Args.h"

#include "conductor/Types.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace cli
{
bool parseInt (const char* text, long long lo, long long hi, long long& value)
{
    // strtoll sets end to text when no digits are read, so an empty or non-numeric string is
    // rejected.
    char* end = nullptr;
    const long long v = std::strtoll (text, &end, 10);
    // The check on *end rejects trailing text: "12x" stops at 'x' and fails, while "12" with 0..20
    // passes.
    if (end == text || *end != '\0' || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

bool parseNumber (const char* text, double lo, double hi, double& value)
{
    char* end = nullptr;
    const double v = std::strtod (text, &end);
    // strtod accepts "inf" and "nan", so isfinite is needed to keep them out.
    if (end == text || *end != '\0' || ! std::isfinite (v) || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

bool parseSetting (const std::string& pair, std::string& id, double& value)
{
    const auto eq = pair.find ('=');
    // eq == 0 rejects "=5", which has an empty ID. The value is everything after the first '=', so
    // "kaos=80" gives the ID "kaos" and the value 80.
    if (eq == std::string::npos || eq == 0 || ! parseNumber (pair.c_str() + eq + 1, -1.0e9, 1.0e9, value))
        return false;
    id = pair.substr (0, eq);
    return true;
}

int parseTrack (const std::string& text)
{
    long long t = 0;
    // A number is tried first; only text that is not an in-range number is compared with the lane
    // names.
    if (parseInt (text.c_str(), 0, grum::kNumLanes - 1, t))
        return (int) t;
    for (int lane = 0; lane < grum::kNumLanes; ++lane)
        if (juce::String (text).equalsIgnoreCase (grum::laneName (lane)))
            return lane;
    return -1;
}

std::string readOptions (const char* command, int argc, const char* const* argv, const std::vector<Option>& known,
                         std::vector<std::pair<std::string, std::string>>& options, bool& help,
                         std::vector<std::string>* positional)
{
    help = false;
    // A help flag returns at once, so problems in later arguments are not reported.
    for (int a = 0; a < argc; ++a)
    {
        const std::string flag = argv[a];
        if (flag == "--help" || flag == "-h")
        {
            help = true;
            return {};
        }
        const Option* option = nullptr;
        for (const auto& o : known)
            if (flag == o.name)
                option = &o;
        if (option == nullptr)
        {
            // When positional is given, any argument that does not begin with "-" is collected
            // instead of being rejected.
            if (positional != nullptr && flag.rfind ("-", 0) != 0)
            {
                positional->push_back (flag);
                continue;
            }
            return "unknown option \"" + flag + "\" (grum " + command + " --help lists the options)";
        }
        if (! option->takesValue)
        {
            options.emplace_back (flag, std::string());
            continue;
        }
        if (a + 1 >= argc)
            return flag + " needs a value";
        // The next argument is always taken as the value, even when it begins with "-": "--seed
        // --bars" gives --seed the value "--bars".
        options.emplace_back (flag, argv[++a]);
    }
    return {};
}

std::string plainNumber (double v)
{
    // The stream's default precision of six significant digits prints 384000 as "384000" and 0.5
    // as "0.5".
    std::ostringstream text;
    text << v;
    return text.str();
}

std::string takes (const std::string& flag, const std::string& range, const std::string& value)
{
    return flag + " takes " + range + ", not \"" + value + "\"";
}

} // namespace cli
