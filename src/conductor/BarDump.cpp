/*
 * Implements the "bars" command, which writes the conductor's bar states as JSON lines and prints
 * nothing else. runBarsCommand parses the flags into a Settings. It can read a pins file through
 * PinsReader, which accepts a small fixed JSON shape and decodes each lane with decodeLane. It
 * then steps one Conductor from bar 0 up to --to and passes each bar from --from on to
 * writeBarJson. Style names are matched through foldName and styleChoiceByName, so a name and a
 * number pick the same row.
 */
#include "BarDump.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Conductor.h"
#include "LaneText.h"
#include "PinList.h"
#include "Styles.h"

namespace grum
{

namespace
{
// The defaults shown in brackets are the Settings defaults; runBarsCommand repeats each range in
// its error messages, so a changed range belongs in both places.
const char* const kUsage =
    "usage: grum bars [options]\n"
    "The conductor's bar states from bar 0 on, one JSON object per line, for bars --from to --to.\n"
    "  --seed N            1-9999 (126)\n"
    "  --stil S            the style as the STIL parameter numbers it, 0-17 (0 AUTO (SEED),\n"
    "                      1 LESS IS MORE ... 16 ACID MINIMAL, 17 LEARNED (MIDI)), or its name\n"
    "                      in any case (\"perlon skev\", auto)\n"
    "  --style S           the same by name, or in the engine's older numbering -1..16\n"
    "                      (-1 AUTO, 0-15 the styles, 16 learned)\n"
    "  --fras N            4, 8, 16 or 32 (8)\n"
    "  --langd N           64, 128, 192, 256 or 512 (128)\n"
    "  --kaos X            0-1 (0.35)\n"
    "  --energy-auto 0|1   (1)\n"
    "  --energy X          0-1 (0.6)\n"
    "  --endless 0|1       (1)\n"
    "  --style-wander 0|1  (1)\n"
    "  --key-wander 0|1    (1)\n"
    "  --locked 000000     one digit per track, KICK ... STAB: 1 locks it\n"
    "  --pins FILE         pins as JSON: [{\"bar\": N, \"lanes\": [six lane texts]}, ...]\n"
    "  --from A, --to B    the bars written, 0 and up (0 and 0)";

// Upper case for ASCII and the Swedish letters (UTF-8), single spaces, no
// spaces at the ends: how style names are compared.
std::string foldName (const char* text)
{
    std::string out;
    bool space = false;
    for (const char* c = text; *c != '\0'; ++c)
    {
        auto b = (unsigned char) *c;
        if (b == ' ' || b == '\t')
        {
            // A blank only marks that a space is owed, and the space is written just before the
            // next character. Leading blanks are dropped because out is still empty, runs of
            // blanks become one space, and trailing blanks are never written.
            space = ! out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        if (b >= 'a' && b <= 'z')
            b = (unsigned char) (b - 'a' + 'A');
        // The second byte of å ä ö é ü (0xc3 0xa5 ...) to Å Ä Ö É Ü.
        if (! out.empty() && (unsigned char) out.back() == 0xc3 && (b == 0xa5 || b == 0xa4 || b == 0xb6 || b == 0xa9 || b == 0xbc))
            b = (unsigned char) (b - 0x20);
        out += (char) b;
    }
    return out;
}

// A style by name as STIL numbers it (0 AUTO, 1-16 the rows, 17 learned):
// the whole name, or the first words of exactly one name. -1 when none.
int styleChoiceByName (const char* text)
{
    const std::string wanted = foldName (text);
    if (wanted.empty())
        return -1;
    // Rows are indexed by STIL number, so index 0 is AUTO and kNumStyles + 1 is the learned row.
    // Only the learned row fills the second column; elsewhere it stays empty and is skipped.
    std::string names[kNumStyles + 2][2] = {};
    names[0][0] = "AUTO (SEED)";
    for (int i = 0; i < kNumStyles; ++i)
        names[i + 1][0] = foldName (kStyles[i].name);
    names[kNumStyles + 1][0] = "L\xc3\x84RD (MIDI)";
    names[kNumStyles + 1][1] = "LEARNED (MIDI)";
    int hit = -1, hits = 0;
    for (int i = 0; i < kNumStyles + 2; ++i)
        for (const auto& name : names[i])
        {
            if (name.empty())
                continue;
            // An exact match returns at once, even if earlier rows already matched as prefixes.
            if (name == wanted)
                return i;
            // The appended space makes a prefix match whole words only: "PERLON" matches "PERLON
            // SKEV", but "PERL" matches nothing. The hit != i test keeps a row's two names from
            // counting as two hits.
            if (name.rfind (wanted + " ", 0) == 0 && hit != i)
            {
                hit = i;
                ++hits;
            }
        }
    // Two rows sharing the given first words make the name ambiguous, so it is refused rather than
    // guessed.
    return hits == 1 ? hit : -1;
}

void appendFloat (std::string& line, float value)
{
    char text[40];
    // Seventeen significant digits print the float, widened exactly to double, in full, so a
    // reader gets back the same float.
    std::snprintf (text, sizeof (text), "%.17g", (double) value);
    line += text;
}

void appendInt (std::string& line, long long value)
{
    line += std::to_string (value);
}

bool parseInteger (const char* text, long long lo, long long hi, long long& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll (text, &end, 10);
    // strtoll would itself skip leading blanks and accept '+', so those are refused by hand. errno
    // catches values too large for long long, and *end catches trailing text such as "12x".
    if (*end != '\0' || errno != 0 || v < lo || v > hi || std::strchr (" \t\n+", text[0]) != nullptr)
        return false;
    value = v;
    return true;
}

bool parseUnit (const char* text, float& value)
{
    // A leading '-' is allowed through here and rejected by the range test.
    if (text == nullptr || *text == '\0' || std::strchr (" \t\n+", text[0]) != nullptr)
        return false;
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof (text, &end); // the float nearest the decimal, as a literal would give
    // isfinite refuses "nan" and "inf", which strtof accepts and which the range test would let
    // through as NaN.
    if (*end != '\0' || errno != 0 || ! std::isfinite (v) || v < 0.0f || v > 1.0f)
        return false;
    value = v;
    return true;
}

//==============================================================================
// The pins file: [{"bar": N, "lanes": ["16;0,124,0,100,0,0", ...six...]}, ...]
class PinsReader
{
public:
    // Only a reference to the text is kept, so the string must outlive the reader; runBarsCommand
    // keeps its content alive through the whole read.
    explicit PinsReader (const std::string& text) : s (text) {}

    // Fills pins, or returns the reason it could not.
    std::string read (std::vector<Pin>& pins)
    {
        // Pins are appended to the caller's vector as they parse, so on an error it may already
        // hold the pins read before the fault.
        if (! expect ('['))
            return "expected '['";
        skip();
        // An empty list "[]" is valid and yields no pins.
        if (peek() == ']')
        {
            ++i;
            return end();
        }
        for (;;)
        {
            Pin pin;
            std::string problem = readPin (pin);
            if (! problem.empty())
                return problem;
            pins.push_back (pin);
            skip();
            if (peek() == ',')
            {
                ++i;
                continue;
            }
            if (! expect (']'))
                return "expected ',' or ']' after a pin";
            return end();
        }
    }

private:
    std::string readPin (Pin& pin)
    {
        if (! expect ('{'))
            return "expected '{' for a pin";
        // These flags make a repeated key fall through to the "unexpected key" error instead of
        // overwriting the first value.
        bool haveBar = false, haveLanes = false;
        for (;;)
        {
            std::string key;
            if (! readString (key))
                return "expected a key in a pin";
            if (! expect (':'))
                return "expected ':' after \"" + key + "\"";
            if (key == "bar" && ! haveBar)
            {
                skip();
                std::size_t start = i;
                // Digits and one leading '-' are gathered so that parseInteger can give the error
                // for negative numbers. An empty run, such as a quoted bar, fails there too.
                while (i < s.size() && (std::isdigit ((unsigned char) s[i]) || (i == start && s[i] == '-')))
                    ++i;
                long long bar = 0;
                if (! parseInteger (s.substr (start, i - start).c_str(), 0, (1ll << 62), bar))
                    return "a pin's \"bar\" must be a whole number of 0 or more";
                pin.bar = bar;
                haveBar = true;
            }
            else if (key == "lanes" && ! haveLanes)
            {
                if (! expect ('['))
                    return "expected '[' for \"lanes\"";
                // Exactly kNumLanes strings are read: a missing comma fails here, and a seventh
                // lane fails the ']' test below.
                for (int lane = 0; lane < kNumLanes; ++lane)
                {
                    if (lane > 0 && ! expect (','))
                        return "a pin needs exactly six lanes";
                    std::string code;
                    if (! readString (code))
                        return "a pin's lanes must be strings";
                    if (! decodeLane (code.c_str(), pin.lanes[lane]))
                        return "bad lane encoding \"" + code + "\"";
                }
                if (! expect (']'))
                    return "a pin needs exactly six lanes";
                haveLanes = true;
            }
            else
            {
                return "unexpected key \"" + key + "\" in a pin";
            }
            skip();
            if (peek() == ',')
            {
                ++i;
                continue;
            }
            if (! expect ('}'))
                return "expected ',' or '}' in a pin";
            if (! haveBar || ! haveLanes)
                return "a pin needs \"bar\" and \"lanes\"";
            return {};
        }
    }

    bool readString (std::string& out)
    {
        if (! expect ('"'))
            return false;
        while (i < s.size() && s[i] != '"')
        {
            if (s[i] == '\\' || (unsigned char) s[i] < 0x20)
                return false; // lane codes and keys never need escapes
            out += s[i++];
        }
        if (i >= s.size())
            return false;
        ++i;
        return true;
    }

    std::string end()
    {
        skip();
        // Only whitespace may follow the closing bracket.
        return i == s.size() ? std::string() : std::string ("unexpected text after the pins");
    }

    void skip()
    {
        while (i < s.size() && std::strchr (" \t\r\n", s[i]) != nullptr)
            ++i;
    }

    char peek() const { return i < s.size() ? s[i] : '\0'; }

    bool expect (char c)
    {
        skip();
        if (peek() != c)
            return false;
        ++i;
        return true;
    }

    // The cursor i only moves forward, and every read is bounds-checked through peek or an
    // explicit size test.
    const std::string& s;
    std::size_t i = 0;
};
} // namespace

//==============================================================================
void writeBarJson (std::ostream& out, const BarState& st)
{
    // Each bar becomes one line with a fixed key order, built in one string so the stream receives
    // it in one write. Reserving space up front avoids regrowing the string as the lanes are
    // appended.
    std::string line;
    line.reserve (4096);
    // clang-format off
    line += "{\"bar\":";            appendInt (line, st.bar);
    line += ",\"style\":";          appendInt (line, st.style);
    line += ",\"pendingStyle\":";   appendInt (line, st.pendingStyle);
    line += ",\"phase\":";          appendInt (line, (long long) st.phase);
    line += ",\"energy\":";         appendFloat (line, st.energy);
    line += ",\"arcIndex\":";       appendInt (line, st.arcIndex);
    line += ",\"arcStart\":";       appendInt (line, st.arcStart);
    line += ",\"arcBars\":";        appendInt (line, st.arcBars);
    line += ",\"keyOffset\":";      appendInt (line, st.keyOffset);
    line += ",\"cutLane\":";        appendInt (line, st.cutLane);
    line += ",\"cutUntil\":";       appendInt (line, st.cutUntil);
    line += ",\"density\":";        appendInt (line, st.density);
    line += ",\"densityTarget\":";  appendInt (line, st.densityTarget);
    line += ",\"stabDelay\":";      appendFloat (line, st.stabDelay);
    line += ",\"swingBoost\":";     appendFloat (line, st.swingBoost);
    // clang-format on

    line += ",\"laneOn\":[";
    for (int lane = 0; lane < kNumLanes; ++lane)
        line += lane > 0 ? (st.laneOn[lane] ? ",1" : ",0") : (st.laneOn[lane] ? "1" : "0");

    line += "],\"timbre\":[";
    for (int lane = 0; lane < kNumLanes; ++lane)
    {
        line += lane > 0 ? ",[" : "[";
        // Each lane writes four timbre values, matching the four macros per lane that the
        // conductor targets.
        for (int i = 0; i < 4; ++i)
        {
            if (i > 0)
                line += ',';
            appendFloat (line, st.timbre[lane][i]);
        }
        line += ']';
    }

    line += "],\"lanes\":[";
    for (int lane = 0; lane < kNumLanes; ++lane)
    {
        line += lane > 0 ? ",\"" : "\"";
        // Lanes use the same text encoding that the pins file reads through decodeLane, so a
        // dumped lane can be pasted back as a pin.
        line += encodeLane (st.lanes[lane]);
        line += '"';
    }
    line += "]}\n";

    out << line;
}

int runBarsCommand (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    Settings s; // the defaults are the reference song's
    long long from = 0, to = 0;
    const char* pinsPath = nullptr;

    const auto fail = [&err] (const std::string& message) {
        err << "grum bars: " << message << '\n';
        return 2;
    };

    // argv holds only the options, starting at index 0. Each flag takes exactly one value, and a
    // repeated flag keeps the last value.
    for (int a = 0; a < argc; ++a)
    {
        // A null entry becomes an empty flag and is then reported as unknown.
        const std::string flag = argv[a] != nullptr ? argv[a] : "";
        if (flag == "--help" || flag == "-h")
        {
            out << kUsage << '\n';
            return 0;
        }
        static const char* const kFlags[] = { "--seed", "--stil", "--style", "--fras", "--langd", "--kaos", "--energy",
                                              "--energy-auto", "--endless", "--style-wander", "--key-wander",
                                              "--from", "--to", "--pins", "--locked" };
        bool known = false;
        for (const char* f : kFlags)
            known = known || flag == f;
        if (! known)
            return fail ("unknown option \"" + flag + "\" (grum bars --help lists the options)");
        // The value is taken even if it starts with "--", so "--seed --to" fails as a bad seed
        // rather than a missing value.
        if (a + 1 >= argc || argv[a + 1] == nullptr)
            return fail (flag + " needs a value");
        const char* value = argv[++a];

        long long n = 0;
        // The helpers write the parsed number into n, which each flag branch below then converts
        // into its setting.
        const auto integer = [&] (long long lo, long long hi) { return parseInteger (value, lo, hi, n); };
        const auto oneOf = [&] (std::initializer_list<long long> allowed) {
            // A wide range is parsed first so that a number that parses but is not allowed gets
            // the "takes ..." message, not a parse failure.
            if (! parseInteger (value, -(1ll << 62), 1ll << 62, n))
                return false;
            for (long long v : allowed)
                if (v == n)
                    return true;
            return false;
        };
        const auto flagValue = [&] (bool& target) {
            if (! integer (0, 1))
                return false;
            target = n != 0;
            return true;
        };

        // A style's name gives its STIL number (0 AUTO ... 17 learned).
        const auto byName = [&] {
            const int choice = styleChoiceByName (value);
            if (choice >= 0)
                n = choice;
            return choice >= 0;
        };

        bool ok = true;
        const char* range = "";
        // clang-format off
        if (flag == "--seed")               { ok = integer (1, 9999); s.seed = (int) n; range = "a whole number 1-9999"; }
        else if (flag == "--stil")          { ok = byName() || integer (0, 17); s.style = (int) n - 1; range = "0-17 or a style's name"; }
        else if (flag == "--style" && byName()) s.style = (int) n - 1;
        else if (flag == "--style")         { ok = integer (-1, 16); s.style = (int) n; range = "-1..16 or a style's name"; }
        else if (flag == "--fras")          { ok = oneOf ({ 4, 8, 16, 32 }); s.phraseBars = (int) n; range = "4, 8, 16 or 32"; }
        else if (flag == "--langd")         { ok = oneOf ({ 64, 128, 192, 256, 512 }); s.songBars = (int) n; range = "64, 128, 192, 256 or 512"; }
        else if (flag == "--kaos")          { ok = parseUnit (value, s.chaos); range = "0-1"; }
        else if (flag == "--energy")        { ok = parseUnit (value, s.energy); range = "0-1"; }
        else if (flag == "--energy-auto")   { ok = flagValue (s.energyAuto); range = "0 or 1"; }
        else if (flag == "--endless")       { ok = flagValue (s.endless); range = "0 or 1"; }
        else if (flag == "--style-wander")  { ok = flagValue (s.styleWander); range = "0 or 1"; }
        else if (flag == "--key-wander")    { ok = flagValue (s.keyWander); range = "0 or 1"; }
        else if (flag == "--from")          { ok = integer (0, 1ll << 40); from = n; range = "a bar, 0 or more"; }
        else if (flag == "--to")            { ok = integer (0, 1ll << 40); to = n; range = "a bar, 0 or more"; }
        else if (flag == "--pins")          pinsPath = value;
        // clang-format on
        else if (flag == "--locked")
        {
            // The value must be exactly kNumLanes characters, each '0' or '1'. For example,
            // "100001" locks the first and last tracks.
            ok = std::strlen (value) == kNumLanes;
            for (int lane = 0; ok && lane < kNumLanes; ++lane)
            {
                ok = value[lane] == '0' || value[lane] == '1';
                s.locked[lane] = value[lane] == '1';
            }
        }

        // A bad value stops the whole command with exit code 2. Settings already changed do not
        // matter because nothing runs.
        if (! ok)
            return fail (flag + " takes " + (flag == "--locked" ? "six digits 0 or 1" : range) + ", not \"" + std::string (value) + "\"");
    }

    // An inverted range is refused, since no bars would be written.
    if (from > to)
        return fail ("--from " + std::to_string (from) + " is after --to " + std::to_string (to));

    // The pin list lives on the heap: 32 pins are too big for a tool's stack.
    auto pinList = std::make_unique<PinList>();
    if (pinsPath != nullptr)
    {
        // Binary mode keeps the bytes as they are; the reader treats '\r' as whitespace.
        std::ifstream file (pinsPath, std::ios::binary);
        if (! file)
            return fail ("cannot read the pins file \"" + std::string (pinsPath) + "\"");
        std::stringstream text;
        text << file.rdbuf();
        const std::string content = text.str();

        std::vector<Pin> pins;
        const std::string problem = PinsReader (content).read (pins);
        if (! problem.empty())
            return fail ("pins file \"" + std::string (pinsPath) + "\": " + problem);
        // The limit is kMaxPins, while the message text names 32.
        if (pins.size() > (std::size_t) kMaxPins)
            return fail ("pins file \"" + std::string (pinsPath) + "\": more than 32 pins");
        // pinList lives until the function returns, so the pins stay valid for every bar the
        // conductor computes below.
        pinList->assign (pins.data(), (int) pins.size());
        pinList->describe (s);
    }

    auto conductor = std::make_unique<Conductor>();
    // Bars are computed in order from 0 because each bar carries the song's state forward. With
    // --from 5 --to 7, eight bars are computed and three are written.
    for (long long bar = 0; bar <= to; ++bar)
    {
        const BarState& state = conductor->stateForBar (bar, s);
        if (bar >= from)
            writeBarJson (out, state);
    }
    // Exit codes: 0 on success, 1 when writing fails, 2 for bad arguments or a bad pins file.
    return out.good() ? 0 : 1;
}

} // namespace grum
