/*
 * Turns the processor's saved parts into XML elements and reads a host's bytes back into a checked
 * `Restored` value. `xmlFromBinary` unpacks the framework's binary wrapper, replaces bytes that
 * are not valid UTF-8 and parses the text. `readDocument` then takes each part on its own:
 * parameters against the live tree, the rack copied whole, sources, the learned style through
 * `readLearned`, and pins through `decodeLane`. Every reader goes through the range-checked
 * `parseInteger`/`parseReal`. Each part that fails is counted in `defaulted` and left at its
 * default, while the rest of the document still loads.
 */
#include "state/StateDocument.h"

#include "midi/StyleLearner.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace grum::state
{

namespace
{
// Attribute names indexed by lane number; "l" names both the LJUD sources and the pins' rounded
// lanes.
const char* const kLaneAttr[kNumLanes] = { "l0", "l1", "l2", "l3", "l4", "l5" };
const char* const kExactAttr[kNumLanes] = { "x0", "x1", "x2", "x3", "x4", "x5" };
const char* const kPatAttr[kNumLanes] = { "pat0", "pat1", "pat2", "pat3", "pat4", "pat5" };
const char* const kSlotAttr[kNumLanes] = { "slot0", "slot1", "slot2", "slot3", "slot4", "slot5" };

// The text's bytes without the spaces around them.
std::string trimmed (const std::string& s)
{
    const auto first = s.find_first_not_of (" \t\r\n");
    if (first == std::string::npos)
        return {};
    // For "  42\n": first is 2, last is 3, so substr(2, 2) gives "42"; an all-space text gives "".
    return s.substr (first, s.find_last_not_of (" \t\r\n") - first + 1);
}

// A whole number that is all of the text, within lo..hi.
bool parseInteger (const std::string& text, long long lo, long long hi, long long& value)
{
    const std::string bytes = trimmed (text);
    // A text longer than 20 bytes is refused even if it would parse, for example one padded with
    // leading zeros.
    if (bytes.empty() || bytes.size() > 20)
        return false;
    char* end = nullptr;
    // strtoll sets errno only on overflow, so a value left over from an earlier call must be
    // cleared or valid text would be refused.
    errno = 0;
    const long long v = std::strtoll (bytes.c_str(), &end, 10);
    // An end at the start means no digits; a byte left after the number ("12x", "1 2") refuses the
    // whole text.
    if (errno != 0 || end == bytes.c_str() || *end != '\0' || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

bool parseInteger (const juce::String& text, long long lo, long long hi, long long& value)
{
    return parseInteger (text.toStdString(), lo, hi, value);
}

// A finite number that is all of the text, within lo..hi.
bool parseReal (const std::string& text, double lo, double hi, double& value)
{
    const std::string bytes = trimmed (text);
    if (bytes.empty() || bytes.size() > 40)
        return false;
    char* end = nullptr;
    // strtod also reads "inf" and "nan"; isfinite turns them away, and a NaN would slip past the
    // lo/hi comparisons without it.
    const double v = std::strtod (bytes.c_str(), &end);
    if (end == bytes.c_str() || *end != '\0' || ! std::isfinite (v) || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

bool parseReal (const juce::String& text, double lo, double hi, double& value)
{
    return parseReal (text.toStdString(), lo, hi, value);
}

// Splits at a separator; empty pieces are kept.
std::vector<std::string> split (const std::string& s, char separator)
{
    // "4;;1" gives "4", "", "1", and "" gives one empty piece, so callers can always index the
    // first piece.
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;)
    {
        const auto at = s.find (separator, from);
        parts.push_back (s.substr (from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

// Rounding to the nearest integer, halves to even (the default rounding mode).
long roundHalfEven (double v) { return (long) std::nearbyint (v); }

// Cuts a UTF-8 text to at most `bytes` bytes without splitting a character.
std::string cutUtf8 (const juce::String& text, int bytes)
{
    // Walks back from the byte just past the cut while it is a continuation byte: "aé" (61 C3 A9)
    // cut to 2 stops at 1 and gives "a".
    std::string s = text.toStdString();
    if ((int) s.size() <= bytes)
        return s;
    int end = bytes;
    while (end > 0 && (static_cast<unsigned char> (s[(size_t) end]) & 0xC0) == 0x80)
        --end;
    return s.substr (0, (size_t) end);
}

juce::String encode (const LaneGenome& lane, bool exact)
{
    const int length = lengthOf (lane);
    // The lane's length as decimal text leads; each sounding step then appends one ";"-led group,
    // and silent steps write nothing.
    juce::String text (length);
    // snprintf truncates at this size rather than overrun; decodeLane's 32 × 96 input bound
    // matches it.
    char part[96];
    for (int j = 0; j < length; ++j)
    {
        const Step& s = lane.steps[j];
        if (! s.on)
            continue;
        // Nine significant digits bring a float back bit for bit; the rounded form rounds halves
        // to even, so a chance of 0.125 becomes 12.5 and then 12.
        if (exact)
            std::snprintf (part, sizeof part, ";%d,%d,%d,%.9g,%.9g,%d", j, (int) s.velocity, s.open ? 1 : 0,
                           (double) s.chance, (double) s.shift, (int) s.note);
        else
            std::snprintf (part, sizeof part, ";%d,%d,%d,%ld,%ld,%d", j, (int) s.velocity, s.open ? 1 : 0,
                           roundHalfEven ((double) s.chance * 100.0), roundHalfEven ((double) s.shift * 1000.0), (int) s.note);
        text += part;
    }
    return text;
}
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> xmlFromBinary (const void* data, int sizeInBytes)
{
    // Eight header bytes, a four-byte magic and a four-byte length, plus at least one byte of
    // text.
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;
    const auto* bytes = static_cast<const unsigned char*> (data);
    // Reads a little-endian 32-bit value at the given offset.
    auto le32 = [bytes] (int at) {
        return (std::uint32_t) bytes[at] | ((std::uint32_t) bytes[at + 1] << 8) | ((std::uint32_t) bytes[at + 2] << 16)
            | ((std::uint32_t) bytes[at + 3] << 24);
    };
    // The framework's XML-binary magic number; anything else is not this form.
    if (le32 (0) != 0x21324356u)
        return nullptr;
    // As the framework reads it: the length given, or what there is.
    const auto length = std::min<std::uint32_t> (le32 (4), (std::uint32_t) (sizeInBytes - 8));
    // strnlen stops at the first NUL within the length, so text after an embedded NUL is dropped
    // and nothing past the data is read.
    const char* text = reinterpret_cast<const char*> (bytes + 8);
    std::string clean (text, ::strnlen (text, length));

    // Every byte that does not belong to a well-formed UTF-8 sequence of a
    // character below 0x110000 (no overlong forms, no surrogates) becomes "?".
    for (std::size_t i = 0; i < clean.size();)
    {
        const auto c = static_cast<unsigned char> (clean[i]);
        // Lead bytes C0 and C1 can only begin overlong forms and F5 and above begin values past
        // the range, so all of them count as invalid, like stray continuation bytes.
        int extra = c < 0x80 ? 0 : (c >= 0xC2 && c <= 0xDF) ? 1
            : (c >= 0xE0 && c <= 0xEF)                      ? 2
            : (c >= 0xF0 && c <= 0xF4)                      ? 3
                                                            : -1;
        // A sequence cut off by the end of the text is invalid.
        bool ok = extra >= 0 && i + (std::size_t) extra < clean.size();
        for (int k = 1; ok && k <= extra; ++k)
            ok = (static_cast<unsigned char> (clean[i + (std::size_t) k]) & 0xC0) == 0x80;
        if (ok && extra >= 2)
        {
            const auto c1 = static_cast<unsigned char> (clean[i + 1]);
            // The second byte rules out overlong three- and four-byte forms (E0, F0), surrogates
            // (ED) and values past 0x10FFFF (F4).
            ok = ! ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90));
        }
        if (! ok)
        {
            // Only the bad byte is replaced; its followers are judged on their own, so "C3 41"
            // becomes "?A".
            clean[i++] = '?';
            continue;
        }
        i += (std::size_t) extra + 1;
    }
    // parseXML gives null for text that is not well-formed XML.
    return juce::parseXML (juce::String::fromUTF8 (clean.data(), (int) clean.size()));
}

juce::String encodeLane (const LaneGenome& lane) { return encode (lane, false); }
juce::String encodeLaneExact (const LaneGenome& lane) { return encode (lane, true); }

std::unique_ptr<juce::XmlElement> writeSounds (const juce::String (&sources)[kNumLanes])
{
    auto e = std::make_unique<juce::XmlElement> (kSounds);
    for (int t = 0; t < kNumLanes; ++t)
        e->setAttribute (kLaneAttr[t], sources[t]);
    return e;
}

std::unique_ptr<juce::XmlElement> writeLearned (const LearnedStyle& style)
{
    auto e = std::make_unique<juce::XmlElement> (kLearned);
    e->setAttribute ("name", juce::String::fromUTF8 (style.name));
    e->setAttribute ("origin", juce::String::fromUTF8 (style.origin));
    for (int lane = 0; lane < kNumLanes; ++lane)
        e->setAttribute (kPatAttr[lane], juce::String::fromUTF8 (style.patternText[lane]));
    for (int lane = 0; lane < kNumLanes; ++lane)
        e->setAttribute (kSlotAttr[lane], juce::String::fromUTF8 (style.fillMaskText[lane]));
    // Written with JUCE's default number formatting; readLearned accepts 0-1 back.
    e->setAttribute ("swing", (double) style.def.swing);
    e->setAttribute ("micro", (double) style.def.shiftMax);
    e->setAttribute ("bpm", (int) style.def.bpm);
    juce::StringArray weights, scale;
    for (float w : style.def.laneWeights)
        weights.add (juce::String ((double) w));
    for (auto n : style.def.notes)
        scale.add (juce::String ((int) n));
    e->setAttribute ("weights", weights.joinIntoString (","));
    e->setAttribute ("scale", scale.joinIntoString (","));
    return e;
}

std::unique_ptr<juce::XmlElement> writePins (const Pin* pins, int count)
{
    auto e = std::make_unique<juce::XmlElement> (kPins);
    for (int i = 0; i < count; ++i)
    {
        auto* pin = e->createNewChildElement ("PIN");
        // The bar as a 64-bit decimal; the reader accepts 0 to 2^52.
        pin->setAttribute ("bar", juce::String ((juce::int64) pins[i].bar));
        for (int lane = 0; lane < kNumLanes; ++lane)
            pin->setAttribute (kLaneAttr[lane], encodeLane (pins[i].lanes[lane]));
        for (int lane = 0; lane < kNumLanes; ++lane)
            pin->setAttribute (kExactAttr[lane], encodeLaneExact (pins[i].lanes[lane]));
    }
    return e;
}

//==============================================================================
bool decodeLane (const juce::String& textIn, LaneGenome& g, bool exact)
{
    // A lane has at most 32 sounding steps of six short numbers each.
    const std::string text = textIn.toStdString();
    // Longer text cannot be 32 steps of the writer's widths.
    if (text.size() > (std::size_t) 32 * 96)
        return false;
    // An empty text still gives one piece, which then fails the length parse.
    const auto parts = split (text, ';');

    long long length = 0;
    // The first piece is the length, 1 to kMaxSteps; any later text may not start a step.
    if (! parseInteger (parts[0], 1, kMaxSteps, length))
        return false;

    // Built in a local copy so `g` changes only when every step is valid.
    LaneGenome lane;
    lane.length = (std::int32_t) length;
    for (std::size_t i = 1; i < parts.size(); ++i)
    {
        const auto fields = split (parts[i], ',');
        // Each step needs exactly six fields: index, velocity, open, chance, shift, note.
        if (fields.size() != 6)
            return false;
        long long j = 0, velocity = 0, open = 0, note = 0;
        double chance = 0.0, shift = 0.0;
        // The index is bounded by length − 1, so steps[j] stays inside the lane.
        if (! parseInteger (fields[0], 0, length - 1, j) || ! parseInteger (fields[1], 0, 127, velocity)
            || ! parseInteger (fields[2], 0, 1, open) || ! parseInteger (fields[5], -128, 127, note))
            return false;
        if (exact)
        {
            // A step's chance is 0-1; its shift stays within a step either way.
            if (! parseReal (fields[3], 0.0, 1.0, chance) || ! parseReal (fields[4], -1.0, 1.0, shift))
                return false;
        }
        else
        {
            long long c = 0, s = 0;
            // The rounded form as whole numbers: "12" becomes a chance of 0.12, and "-250" a shift
            // of −0.25.
            if (! parseInteger (fields[3], 0, 100, c) || ! parseInteger (fields[4], -1000, 1000, s))
                return false;
            chance = (double) c / 100.0;
            shift = (double) s / 1000.0;
        }
        // A repeated index overwrites the earlier step; it is not refused.
        Step& step = lane.steps[j];
        step.on = true;
        step.velocity = (std::uint8_t) velocity;
        step.open = open != 0;
        step.chance = (float) chance;
        step.shift = (float) shift;
        step.note = (std::int8_t) note;
    }
    // Commits the lane only after all steps are decoded.
    g = lane;
    return true;
}

LearnedStyle readLearned (const juce::XmlElement& lard, int& defaulted)
{
    // Starts from a default style; a field that fails keeps its default.
    LearnedStyle style;

    // Labels are only shown: a name or note that is too long is cut at a
    // character boundary. A pattern that is too long is not this build's and
    // would play a different rhythm cut short, so it is left empty.
    style.setName (cutUtf8 (lard.getStringAttribute ("name", juce::String::fromUTF8 (style.name)),
                            LearnedStyle::kNameBytes - 1)
                       .c_str());
    // The origin has no fallback text: it is empty when the attribute is absent.
    style.setOrigin (cutUtf8 (lard.getStringAttribute ("origin"), LearnedStyle::kOriginBytes - 1).c_str());

    // A too-long text is counted and the field left as it was; memcpy copies the terminator too.
    auto text = [&] (const char* attr, char* into) {
        const std::string bytes = lard.getStringAttribute (attr).toStdString();
        if ((int) bytes.size() > LearnedStyle::kTextBytes - 1)
        {
            ++defaulted;
            return;
        }
        std::memcpy (into, bytes.c_str(), bytes.size() + 1);
    };
    for (int lane = 0; lane < kNumLanes; ++lane)
    {
        text (kPatAttr[lane], style.patternText[lane]);
        text (kSlotAttr[lane], style.fillMaskText[lane]);
    }

    // One scratch value shared by the swing, micro and weight parses.
    double v = 0.0;
    if (parseReal (lard.getStringAttribute ("swing"), 0.0, 1.0, v))
        style.def.swing = (float) v;
    else
        ++defaulted;
    if (parseReal (lard.getStringAttribute ("micro"), 0.0, 1.0, v))
        style.def.shiftMax = (float) v;
    else
        ++defaulted;
    long long bpm = 0;
    // A bpm outside 0-999 or not a number keeps the default.
    if (parseInteger (lard.getStringAttribute ("bpm"), 0, 999, bpm))
        style.def.bpm = (std::int32_t) bpm;
    else
        ++defaulted;

    // The six weights and the eight palette notes come as a whole or not at all.
    const auto weightText = lard.getStringAttribute ("weights").toStdString();
    // Only the first 400 bytes are split, which bounds the work; a longer list is cut and then
    // fails its count or parse.
    const auto weights = split (weightText.substr (0, 400), ',');
    bool weightsOk = weights.size() == (std::size_t) kNumLanes;
    float w[kNumLanes] {};
    for (int i = 0; weightsOk && i < kNumLanes; ++i)
        weightsOk = parseReal (weights[(std::size_t) i], 0.0, 1000.0, v) && ((w[i] = (float) v), true);
    if (weightsOk)
        std::memcpy (style.def.laneWeights, w, sizeof w);
    else
        ++defaulted;

    const auto scaleText = lard.getStringAttribute ("scale").toStdString();
    const auto scale = split (scaleText.substr (0, 200), ',');
    // Exactly eight notes, each −48 to 48, or the default palette stays.
    bool scaleOk = scale.size() == 8;
    std::int8_t notes[8] {};
    long long n = 0;
    for (int i = 0; scaleOk && i < 8; ++i)
        scaleOk = parseInteger (scale[(std::size_t) i], -48, 48, n) && ((notes[i] = (std::int8_t) n), true);
    if (scaleOk)
        std::memcpy (style.def.notes, notes, sizeof notes);
    else
        ++defaulted;

    // Called on every style read, after all fields are set or defaulted.
    completeLearnedStyle (style);
    return style;
}

bool readDocument (const juce::XmlElement& root, juce::AudioProcessorValueTreeState& tree, Restored& out)
{
    // Another root: `out` is not touched.
    if (! root.hasTagName (kRoot))
        return false;

    // Filled in a local value and moved into `out` only at the end.
    Restored r;

    // The parameters: every one the processor has, in the order its own
    // state lists them (so a restored state saves as it was loaded), from
    // its first "PARAM" in the document when that holds a number, else its
    // default. A number outside the range is limited to it and put on the
    // parameter's grid.
    r.parameters = juce::ValueTree (kRoot);
    // The live tree sets which parameters are read and in what order; document order has no
    // effect.
    const auto current = tree.copyState();
    for (const auto& existing : current)
    {
        const auto id = existing.getProperty ("id").toString();
        auto* ranged = tree.getParameter (id);
        // Tree children without a matching parameter are skipped.
        if (ranged == nullptr)
            continue;
        const auto& range = ranged->getNormalisableRange();
        // The default in plain units, the same units the document holds.
        float value = range.convertFrom0to1 (ranged->getDefaultValue());

        const juce::XmlElement* found = nullptr;
        // The first PARAM with this id wins; any later duplicates are ignored.
        for (auto* child : root.getChildWithTagNameIterator ("PARAM"))
            if (child->getStringAttribute ("id") == id)
            {
                found = child;
                break;
            }
        double v = 0.0;
        // Any finite number is limited to the range: with a range of 0-10, "12.7" becomes 10; text
        // that is not a number leaves the default.
        if (found != nullptr && parseReal (found->getStringAttribute ("value"), -1.0e30, 1.0e30, v))
            value = range.convertFrom0to1 (range.convertTo0to1 (juce::jlimit (range.start, range.end, (float) v)));
        else
            ++r.defaulted;

        juce::ValueTree param ("PARAM");
        param.setProperty ("id", id, nullptr);
        // Stored as a plain value; restoreState converts it to 0-1 for the host.
        param.setProperty ("value", value, nullptr);
        r.parameters.appendChild (param, nullptr);
    }

    // Copied whole so it can outlive `root`; the host rack reads it later.
    if (auto* rack = root.getChildByName (kRack))
        r.rack = std::make_unique<juce::XmlElement> (*rack);

    if (auto* sounds = root.getChildByName (kSounds))
        for (int t = 0; t < kNumLanes; ++t)
        {
            const auto source = sounds->getStringAttribute (kLaneAttr[t]);
            // A source over the byte limit stays empty.
            if (source.getNumBytesAsUTF8() <= (size_t) kMaxSourceBytes)
                r.sources[t] = source;
            else
                ++r.defaulted;
        }

    if (auto* lard = root.getChildByName (kLearned))
    {
        // Set even when fields of the style fell back to defaults.
        r.hasLearned = true;
        r.learned = readLearned (*lard, r.defaulted);
    }

    // A pin is one whole: a bar and six valid lanes, or it is dropped.
    if (auto* pins = root.getChildByName (kPins))
        for (auto* pin : pins->getChildWithTagNameIterator ("PIN"))
        {
            // Pins past kMaxPins are counted once as a single default and not read.
            if ((int) r.pins.size() >= kMaxPins)
            {
                ++r.defaulted;
                break;
            }
            Pin p;
            long long bar = 0;
            // A bar that does not parse stops the lane loop; the pin is dropped below.
            bool ok = parseInteger (pin->getStringAttribute ("bar"), 0, (1ll << 52), bar);
            p.bar = bar;
            for (int lane = 0; ok && lane < kNumLanes; ++lane)
            {
                // Each lane prefers its exact "x" text and falls back to "l", so one pin may mix
                // both forms.
                const bool exact = pin->hasAttribute (kExactAttr[lane])
                    && decodeLane (pin->getStringAttribute (kExactAttr[lane]), p.lanes[lane], true);
                ok = exact || decodeLane (pin->getStringAttribute (kLaneAttr[lane]), p.lanes[lane], false);
            }
            if (ok)
                r.pins.push_back (p);
            else
                ++r.defaulted;
        }

    // All parts are read; the move hands them over.
    out = std::move (r);
    return true;
}

} // namespace grum::state
