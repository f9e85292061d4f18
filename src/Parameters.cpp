/*
 * Builds the plug-in's parameter layout (global song controls, eight parameters for each of the
 * lanes, and echo, level and lock for each track) and, through Pointers, turns the parameter
 * tree's raw values into song and lane settings. createLayout must build the tree before
 * Pointers::lookUp runs; lookUp caches one raw atomic pointer per parameter id and throws if any
 * id is missing. readSong and readLane then read those pointers without searching the tree. They
 * turn each raw float into a clamped index, a table entry or a switch state. All parameter ids
 * carry version 1.
 */
#include "Parameters.h"

#include "conductor/Types.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace params
{
namespace
{
using juce::String;
using juce::StringArray;

String utf8 (const char* text) { return String::fromUTF8 (text); }

StringArray utf8List (std::initializer_list<const char*> texts)
{
    StringArray list;
    for (auto* t : texts)
        list.add (utf8 (t));
    return list;
}

// Parses the number before the first "%" and divides by 100, so "35 %" gives 0.35; text with no
// "%" is parsed whole, so "35" also gives 0.35.
float percentValue (const String& text) { return text.upToFirstOccurrenceOf ("%", false, false).trim().getFloatValue() / 100.0f; }

auto percentAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([] (float v, int) { return percentText (v); })
        .withValueFromStringFunction (percentValue);
}

// The stored value is the fraction itself, in the range lo .. hi with no snapping; only its text
// is shown as a percent.
std::unique_ptr<juce::RangedAudioParameter> percent (const String& id, const String& name, float lo, float hi, float def)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        juce::NormalisableRange<float> (lo, hi), def, percentAttributes());
}

std::unique_ptr<juce::RangedAudioParameter> choice (const String& id, const String& name, const StringArray& choices, int def)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, def);
}

std::unique_ptr<juce::RangedAudioParameter> integer (const String& id, const String& name, int lo, int hi, int def)
{
    return std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 1 }, name, lo, hi, def);
}

// A switch. A host may send it any value in 0 ... 1; it takes the step that
// value lands on (off below one half, on from one half) at once, so that what
// the host reads back, what a save writes and what a restore gives back are
// the same 0 or 1. (The framework's own switch keeps the host's value, say
// 0.32, while it means off: a restore of "off" over 0.11 then changed
// nothing and the host read 0.11 where it had saved 0.32.) Texts and steps
// are the framework switch's.
class Switch final : public juce::RangedAudioParameter
{
public:
    // Both the live value and the default start as exactly 0 or 1.
    Switch (const String& id, const String& displayName, bool def)
        : RangedAudioParameter (juce::ParameterID { id, 1 }, displayName), value (def ? 1.0f : 0.0f), initial (def ? 1.0f : 0.0f)
    {}

    float getValue() const override { return value.load (std::memory_order_relaxed); }
    // Snaps at once, so the stored value is always 0 or 1: 0.32 is stored as 0, and 0.5 is stored
    // as 1.
    void setValue (float newValue) override { value.store (newValue >= 0.5f ? 1.0f : 0.0f, std::memory_order_relaxed); }
    float getDefaultValue() const override { return initial; }
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    // The threshold is the same one setValue uses, and the text is cut to the length the host
    // allows.
    String getText (float v, int maximumLength) const override
    {
        return String (v >= 0.5f ? TRANS ("On") : TRANS ("Off")).substring (0, maximumLength);
    }

    // The trimmed, lower-cased text is compared with the translated words first; any other text
    // falls back to its integer value, so "2" gives 1, and "abc" or "0" gives 0.
    float getValueForText (const String& text) const override
    {
        const auto lower = text.trim().toLowerCase();
        for (const auto& on : { TRANS ("on"), TRANS ("yes"), TRANS ("true") })
            if (lower == on)
                return 1.0f;
        for (const auto& off : { TRANS ("off"), TRANS ("no"), TRANS ("false") })
            if (lower == off)
                return 0.0f;
        return text.getIntValue() != 0 ? 1.0f : 0.0f;
    }

private:
    // The step interval of 1 lets the range hold only 0 and 1.
    const juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
    std::atomic<float> value;
    const float initial;
};

std::unique_ptr<juce::RangedAudioParameter> boolean (const String& id, const String& name, bool def)
{
    return std::make_unique<Switch> (id, name, def);
}

// The style choice: AUTO, the sixteen built-in styles in table order, the learned style.
// clang-format off
const char* const kStilChoices[] = {
    "AUTO (SEED)",
    "LESS IS MORE", "HYPNOS", "SPASTIK", "MINIMAL NATION", "PURPOSE MAKER", "DUBKANALEN",
    "PERLON SKEV", "FASFÖRSKJUTNING", "SVENSK LOOP", "INDUSTRI", "LOSING CONTROL", "DIMMA",
    "BERGHAIN DUB", "BIRMINGHAM", "SKIVSPELARE", "ACID MINIMAL",
    "LÄRD (MIDI)",
};

// AUTO follows the style; then the 44 kits in kit-table order.
const char* const kKitChoices[] = {
    "AUTO (följer stilen)",
    "Smedjan", "Järnverket", "Klockgjuteriet", "Valsverk Euklid", "Rost och Gnistor",
    "Kall Härdning", "Dorvan Grund", "Peak Time Ren", "Berlin Djup", "Hardgroove 909",
    "Tech House Ren", "Tribal Ren", "Detroit 909", "Minimal Ren", "Dub Ren",
    "Afro Ren", "Acid Ren", "Industri Ren", "Industriell 909", "Detroit Morgon",
    "Plastik Minimal", "Svensk Loop", "Dub Kanal", "Acid Lager", "Rave 93",
    "Tribal Mörker", "Dorvanbunker", "Röstmaskin", "Glitch Labb", "Maskinrummet",
    "Rullande Tunnel", "Hypnos Minimal", "Varvet", "Stålverk", "Bunker 140",
    "Ångvalsen", "Dimhamn", "Djuphavet", "Ångvälten", "Hardgroove 97",
    "Rostfabriken", "Valsverk 140", "Lagerlokal", "Stålpressen",
};
// The style table has AUTO, then sixteen styles, then the learned one, which is 18 entries.
// Pointers::readSong clamps the style index to 0 .. 17 on the same count. The kit table is AUTO
// plus 44 kits, which is 45.
static_assert (std::size (kStilChoices) == 18);
static_assert (std::size (kKitChoices) == 45);

// Builds the choice list from a table of UTF-8 strings, keeping table order, so each choice index
// is also the table position.
StringArray fromTable (const char* const* texts, size_t count)
{
    StringArray list;
    for (size_t i = 0; i < count; ++i)
        list.add (utf8 (texts[i]));
    return list;
}

//                         mal  spar steg slag rot takt djup   decay
struct LaneDefaults { int mal, spar, steg, slag, rot, takt; float djup, decay; };
// One row per lane. mal, spar and takt are indexes into the targets, tracks and rates lists built
// in createLayout. Row 0, for example, is target 3 "Eko-kast" on track 5 "STAB", 8 steps, 3 hits,
// rotation 2, at rate 1 "1/16".
constexpr LaneDefaults kLaneDefaults[kNumBanor] = {
    { 3, 5,  8, 3, 2, 1, 0.8f, 0.35f },
    { 1, 1, 16, 5, 0, 1, 0.6f, 0.25f },
    { 6, 3, 13, 2, 0, 1, 0.5f, 0.2f  },
    { 7, 4,  7, 3, 0, 2, 0.4f, 0.5f  },
    { 0, 2, 16, 4, 0, 1, 0.7f, 0.3f  },
    { 0, 5, 12, 5, 0, 4, 0.7f, 0.3f  },
    { 0, 3,  9, 4, 1, 1, 0.7f, 0.3f  },
    { 0, 6, 16, 3, 0, 7, 0.7f, 0.3f  },
};

// Default echo send for each track, by track index.
constexpr float kEkoDefaults[kNumTracks] = { 0.0f, 0.0f, 0.08f, 0.08f, 0.0f, 0.15f };
} // namespace

// Each id's position is the Global value that createLayout and lookUp use to find it, so this
// order and the Global values must agree.
const char* const kGlobalIds[kNumGlobal] = {
    "seed", "stil", "kaos", "fras", "langd", "energiAuto", "energi", "svang", "pump", "rot",
    "volym", "tempo", "spela", "midiUt", "kanaler", "evighet", "stilVandring", "tonVandring",
    "kit", "kross", "skev", "ekoTid", "ekoFb", "ekoTon", "ekoNiv",
};
// clang-format on

const char* const kLaneSuffixes[kNumLaneParams] = { "mal", "spar", "steg", "slag", "rot", "takt", "djup", "decay" };

// Lanes are counted from 0 here but from 1 in the id: lane 0 with suffix 0 gives "b1mal".
juce::String laneParamId (int lane, int which) { return "b" + String (lane + 1) + kLaneSuffixes[which]; }
// Tracks keep their zero-based number: ("eko", 2) gives "eko2".
juce::String trackParamId (const char* prefix, int track) { return String (prefix) + String (track); }

// Rounds to the nearest whole percent: 0.347 gives "35%", and a depth of -0.5 gives "-50%".
juce::String percentText (float value) { return String ((int) std::lround (value * 100.0f)) + "%"; }
// Always shows one decimal: 126 gives "126.0 BPM".
juce::String tempoText (float value) { return String (value, 1) + " BPM"; }

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    auto id = [] (Global g) { return String (kGlobalIds[g]); };

    // Choice defaults are indexes into their lists: fras 1 is 8 bars, langd 1 is 128 bars, rot 7
    // is "G", and stil 0 is AUTO.
    layout.add (integer (id (seed), "SEED", 1, 9999, 126),
                choice (id (stil), "STIL", fromTable (kStilChoices, std::size (kStilChoices)), 0),
                percent (id (kaos), "KAOS", 0.0f, 1.0f, 0.35f),
                choice (id (fras), "FRAS", { "4", "8", "16", "32" }, 1),
                choice (id (langd), utf8 ("LÄNGD"), { "64", "128", "192", "256", "512" }, 1),
                boolean (id (energiAuto), "ENERGI AUTO", true),
                percent (id (energi), "ENERGI", 0.0f, 1.0f, 0.6f),
                percent (id (svang), utf8 ("SVÄNG"), 0.0f, 1.0f, 0.15f),
                percent (id (pump), "PUMP", 0.0f, 1.0f, 0.55f),
                choice (id (rot), "ROT", { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 7),
                percent (id (volym), "VOLYM", 0.0f, 1.0f, 0.75f));

    // Tempo runs from 80 to 160 BPM in steps of 0.1. Parsing cuts the text at "BPM" without regard
    // to case, so "128.5 bpm" gives 128.5.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id (tempo), 1 }, "TEMPO", juce::NormalisableRange<float> (80.0f, 160.0f, 0.1f), 126.0f,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([] (float v, int) { return tempoText (v); })
            .withValueFromStringFunction ([] (const String& t) { return t.upToFirstOccurrenceOf ("BPM", false, true).trim().getFloatValue(); })));

    layout.add (boolean (id (spela), "SPELA", false),
                boolean (id (midiUt), "MIDI UT", true),
                choice (id (kanaler), "MIDI-KANALER", utf8List ({ "GM (trummor 10)", "ETT PER SPÅR" }), 1),
                boolean (id (evighet), "EVIGHET", true),
                boolean (id (stilVandring), "STILVANDRING", true),
                boolean (id (tonVandring), "TONVANDRING", true),
                choice (id (kit), "KIT", fromTable (kKitChoices, std::size (kKitChoices)), 0),
                percent (id (kross), "KROSS", 0.0f, 1.0f, 0.0f),
                percent (id (skev), "SKEV", 0.0f, 1.0f, 0.0f),
                choice (id (ekoTid), "EKO TID", { "1/16", "1/8", "1/8T", "1/8.", "1/4", "1/4.", "5/16" }, 3),
                percent (id (ekoFb), utf8 ("EKO ÅTERKOPPLING"), 0.0f, 1.0f, 0.55f),
                percent (id (ekoTon), "EKO TON", 0.0f, 1.0f, 0.45f),
                percent (id (ekoNiv), utf8 ("EKO NIVÅ"), 0.0f, 1.0f, 0.7f));

    // The list sizes set the clamps in readLane: 12 targets map to 0 .. 11, 7 tracks to 0 .. 6,
    // and 9 rates to 0 .. 8.
    const auto targets = utf8List ({ "Av", "Filter", "Ton", "Eko-kast", "Kross", "Hacka", "Stutter",
                                     "M1", "M2", "M3", "M4", "Rotera nästa" });
    const StringArray tracks { "KICK", "HAT", "CLICK", "PERC", "BAS", "STAB", "ALLA" };
    const StringArray rates { "1/32", "1/16", "1/8", "1/4", "1/16T", "1/8T", "3/16", "5/16", "5-del" };

    for (int n = 0; n < kNumBanor; ++n)
    {
        const auto& d = kLaneDefaults[n];
        const auto name = "BANA " + String (n + 1);
        // A lane's rotation uses the lane index laneRot, which is separate from the global rot
        // (the root note).
        layout.add (choice (laneParamId (n, mal), name + utf8 (" MÅL"), targets, d.mal),
                    choice (laneParamId (n, spar), name + utf8 (" SPÅR"), tracks, d.spar),
                    integer (laneParamId (n, steg), name + " STEG", 1, 32, d.steg),
                    integer (laneParamId (n, slag), name + " SLAG", 0, 32, d.slag),
                    integer (laneParamId (n, laneRot), name + " ROTERA", 0, 31, d.rot),
                    choice (laneParamId (n, takt), name + " TAKT", rates, d.takt),
                    percent (laneParamId (n, djup), name + " DJUP", -1.0f, 1.0f, d.djup),
                    percent (laneParamId (n, decay), name + " DECAY", 0.0f, 1.0f, d.decay));
    }

    // There are three separate loops, so the layout holds every track's echo send, then every
    // level, then every lock. A level can reach 1.5, which displays as "150%".
    for (int t = 0; t < kNumTracks; ++t)
        layout.add (percent (trackParamId ("eko", t), String (grum::laneName (t)) + " EKO", 0.0f, 1.0f, kEkoDefaults[t]));
    for (int t = 0; t < kNumTracks; ++t)
        layout.add (percent (trackParamId ("lvl", t), String (grum::laneName (t)) + " NIV", 0.0f, 1.5f, 1.0f));
    for (int t = 0; t < kNumTracks; ++t)
        layout.add (boolean (trackParamId ("las", t), String (grum::laneName (t)) + utf8 (" LÅS"), false));

    return layout;
}

// Must run after the tree has been built from createLayout. The cached pointers stay valid only as
// long as that tree lives.
void Pointers::lookUp (juce::AudioProcessorValueTreeState& tree)
{
    auto find = [&tree] (const String& paramId) {
        auto* p = tree.getRawParameterValue (paramId);
        jassert (p != nullptr);
        // Release builds skip the jassert, so the throw still stops a missing id from leaving a
        // null pointer for the audio thread to read.
        if (p == nullptr)
            throw std::logic_error ("no parameter " + paramId.toStdString());
        return p;
    };

    for (int g = 0; g < kNumGlobal; ++g)
        global[(size_t) g] = find (kGlobalIds[g]);
    for (int n = 0; n < kNumBanor; ++n)
        for (int k = 0; k < kNumLaneParams; ++k)
            lane[(size_t) n][(size_t) k] = find (laneParamId (n, k));
    for (int t = 0; t < kNumTracks; ++t)
    {
        lvl[(size_t) t] = find (trackParamId ("lvl", t));
        las[(size_t) t] = find (trackParamId ("las", t));
        eko[(size_t) t] = find (trackParamId ("eko", t));
    }
}

// A NaN or an infinity gives lo. Any other value is truncated toward zero, then clamped: 3.9 gives
// 3, -0.5 gives 0 when lo is 0, and 12.7 with hi 11 gives 11.
int index (float v, int lo, int hi) noexcept
{
    if (! std::isfinite (v))
        return lo;
    return (int) std::clamp (std::trunc (v), (float) lo, (float) hi);
}

// A choice parameter's raw value is its index, and a Switch's raw value is 0 or 1, so comparing it
// with 0.5 reads it as a bool.
void Pointers::readSong (grum::Settings& s) const noexcept
{
    static constexpr int kFrasBars[4] = { 4, 8, 16, 32 };
    static constexpr int kLangdBars[5] = { 64, 128, 192, 256, 512 };
    s.seed = index (get (seed), 1, 9999);
    // Shifts the choice index down by one: AUTO becomes -1, the built-in styles become 0 .. 15,
    // and the learned style becomes 16.
    s.style = index (get (stil), 0, 17) - 1;
    // The index picks the bar count from the table: index 2 gives 16 bars.
    s.phraseBars = kFrasBars[index (get (fras), 0, 3)];
    s.songBars = kLangdBars[index (get (langd), 0, 4)];
    s.chaos = get (kaos);
    s.energyAuto = get (energiAuto) > 0.5f;
    s.energy = get (energi);
    s.endless = get (evighet) > 0.5f;
    s.styleWander = get (stilVandring) > 0.5f;
    s.keyWander = get (tonVandring) > 0.5f;
    for (int t = 0; t < kNumTracks; ++t)
        s.locked[t] = las[(size_t) t]->load (std::memory_order_relaxed) > 0.5f;
}

// n is used as an array index without a check, so it must be 0 .. kNumBanor - 1. Depth and decay
// are passed through raw, within the ranges their parameters were given: -1 .. 1 and 0 .. 1.
void Pointers::readLane (int n, grum::LaneValues& v) const noexcept
{
    const auto& p = lane[(size_t) n];
    auto value = [&p] (int which) { return p[(size_t) which]->load (std::memory_order_relaxed); };
    v.target = index (value (mal), 0, 11);
    v.track = index (value (spar), 0, 6);
    v.steps = index (value (steg), 1, 32);
    v.hits = index (value (slag), 0, 32);
    v.rotation = index (value (laneRot), 0, 31);
    v.rate = index (value (takt), 0, 8);
    v.depth = value (djup);
    v.decay = value (decay);
}

} // namespace params
