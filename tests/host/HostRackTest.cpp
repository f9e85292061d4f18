// The host rack with real plug-ins: GRUM's own LV2 test plug-ins (sine, gain,
// bad; tests/host/fixtures), Debian's mda LV2 plug-ins and GRUM's own VST3.

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "PluginProcessor.h"
#include "host/HostRack.h"
#include "lanes/OfflineHost.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
// Identifiers of the three test plug-ins that the bundle on LV2_PATH provides. Sine plays the
// track's notes, gain scales what passes through it, and bad has the Poison switch and the named
// parameters that the linking and randomising tests count on.
const juce::String kSine = "https://dovhammar.se/plugins/test/sine";
const juce::String kGain = "https://dovhammar.se/plugins/test/gain";
const juce::String kBad = "https://dovhammar.se/plugins/test/bad";
constexpr double kRate = 48000.0;
// The chunk length is used both for prepare and for every process call in these tests. Sample
// positions such as 2 * kN + 176 are worked out from it.
constexpr int kN = 512;

// The test bundle is found through LV2_PATH, as a user's own folder is;
// favourites go to a scratch file, never the user's.
struct Environment
{
    // LV2_PATH must be set before any rack reads plug-ins. The favourites file is redirected
    // because a successful load remembers its plug-in, and that write has to land in the scratch
    // folder.
    Environment()
    {
        setenv ("LV2_PATH", GRUM_TEST_LV2_FOLDER, 1);
        HostRack::Favorites::overrideFile (folder.getFile().getChildFile ("favoriter.xml"));
    }
    // Runs at program exit, since the one instance is a function-local static; it removes the
    // scratch folder together with any favourites written there.
    ~Environment() { folder.getFile().deleteRecursively(); }
    juce::TemporaryFile folder;
};

const Environment& environment()
{
    // Built on the first call only, so whichever fixture runs first sets the environment. Each
    // fixture calls this in its constructor, so test order does not matter.
    static Environment e;
    return e;
}

// Frequency from rising zero crossings: (crossings - 1) whole cycles lie between the first and
// last crossing. For example, 11 crossings spanning 1000 samples at 48000 Hz give 10 * 48000 /
// 1000 = 480 Hz. Fewer than two crossings give 0.
double frequencyOf (const float* x, int n, double rate)
{
    // Rising zero crossings, interpolated, over the whole run.
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int i = 1; i < n; ++i)
        if (x[i - 1] <= 0.0f && x[i] > 0.0f)
        {
            // Linear interpolation of where the signal meets zero between the two samples. With
            // x[i-1] = -0.1 and x[i] = 0.3 the fraction is 0.1 / 0.4 = 0.25, so the crossing lies
            // at i - 0.75.
            const double at = (i - 1) + (double) -x[i - 1] / (double) (x[i] - x[i - 1]);
            // The sentinel -1 works because every crossing position is at least 0: i - 1 is never
            // negative and the fraction is never negative.
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

// Equal temperament with MIDI note 69 at 440 Hz. Note 57 gives 220 Hz and note 60 about 261.63 Hz.
double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// Magnitude of one frequency in a run (Goertzel).
double magnitudeAt (const std::vector<float>& x, double hz, double rate)
{
    // Angular step per sample of the probed frequency. The recurrence below accumulates the
    // signal's correlation with it.
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    double s1 = 0.0, s2 = 0.0;
    for (float v : x)
    {
        const double s = v + 2.0 * std::cos (w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Dividing by the run's length makes a steady sinusoid at exactly this frequency come out at
    // about half its amplitude, whatever the run's length.
    return std::sqrt (s1 * s1 + s2 * s2 - 2.0 * std::cos (w) * s1 * s2) / (double) x.size();
}

float peak (const float* x, int from, int to)
{
    // Starts at 0, so an empty range reports silence.
    float m = 0.0f;
    for (int i = from; i < to; ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}

// Compares with exactly zero, so any residue at all counts as sound; the tests rely on the rack
// producing true silence.
int firstSound (const std::vector<float>& x, int from = 0)
{
    for (int i = from; i < (int) x.size(); ++i)
        if (x[i] != 0.0f)
            return i;
    return -1;
}

// A rack prepared as the processor prepares it, with helpers to load the
// test plug-ins and to run chunks of one track.
struct Rack : ::testing::Test
{
    Rack()
    {
        // The environment comes first so that LV2_PATH is set before this rack is created and
        // prepared.
        environment();
        rack.prepare (kRate, kN);
    }

    juce::PluginDescription describe (const juce::String& id)
    {
        juce::PluginDescription d;
        // A failed lookup is only recorded here. The default description returned then makes the
        // following load fail with its own message.
        const auto error = rack.describe (id, d);
        EXPECT_EQ (error, "") << id;
        return d;
    }

    void load (int track, const juce::String& id, bool effect)
    {
        // An ASSERT inside a helper returns from the helper only, so the calling test goes on
        // after a failed load.
        ASSERT_EQ (rack.loadDescription (track, describe (id), {}, effect), "") << id;
    }

    juce::AudioProcessorParameter& param (int track, bool effect, const juce::String& name)
    {
        // The slot must hold a plug-in with at least one parameter. Names are compared as
        // truncated to 64 characters.
        auto* p = rack.slot (track, effect).plugin();
        for (auto* q : p->getParameters())
            if (q->getName (64) == name)
                return *q;
        ADD_FAILURE() << "no parameter " << name;
        // Returns the first parameter so the caller still has something to act on after the
        // recorded failure.
        return *p->getParameters()[0];
    }

    // Runs `chunks` chunks of the track's instrument; events are given for
    // the first chunk only. Returns the left channel.
    std::vector<float> play (int track, std::vector<grum::Event> events, int chunks, const float* macros = nullptr)
    {
        std::vector<float> out;
        float l[kN], r[kN];
        for (int c = 0; c < chunks; ++c)
        {
            // Each chunk starts from silence, so the samples appended to out come only from this
            // chunk's call.
            std::fill (l, l + kN, 0.0f);
            std::fill (r, r + kN, 0.0f);
            // The same event pointer is passed every time, but with a count of zero after the
            // first chunk, so each event is delivered once.
            const bool played = rack.process (track, events.data(), c == 0 ? (int) events.size() : 0, macros, l, r, kN);
            // process reports false when the slot is empty or held by another operation.
            EXPECT_TRUE (played);
            out.insert (out.end(), l, l + kN);
        }
        return out;
    }

    HostRack rack;
};

grum::Event note (int lane, int offset, int noteNumber, int length, float velocity = 1.0f)
{
    // offset is the sample within the first chunk and length is in samples, so the note-off falls
    // at offset + length.
    grum::Event e;
    e.lane = lane;
    e.offset = offset;
    e.note = noteNumber;
    e.length = length;
    e.velocity = velocity;
    return e;
}

//==============================================================================
TEST_F (Rack, LoadingErrorsKeepThePreviousPlugin)
{
    load (grum::BAS, kSine, false);

    auto other = describe (kGain);
    // A track number that the rack does not accept is rejected with "?".
    EXPECT_EQ (rack.loadDescription (6, other, {}, false), "?");

    auto wrongFormat = other;
    wrongFormat.pluginFormatName = "Nonsense";
    // A format name that no registered format matches.
    EXPECT_EQ (rack.loadDescription (grum::BAS, wrongFormat, {}, false), "No compatible plug-in format exists for this plug-in");

    auto gone = other;
    gone.fileOrIdentifier = "https://dovhammar.se/plugins/test/gone";
    EXPECT_NE (rack.loadDescription (grum::BAS, gone, {}, false), "");

    auto noFile = other;
    noFile.pluginFormatName = "VST3";
    noFile.fileOrIdentifier = "/nowhere/Gone.vst3";
    EXPECT_NE (rack.loadDescription (grum::BAS, noFile, {}, false), "");

    // After four failed loads the slot still holds the sine loaded first.
    ASSERT_TRUE (rack.slot (grum::BAS, false).loaded());
    EXPECT_EQ (rack.slot (grum::BAS, false).description().fileOrIdentifier, kSine);

    juce::PluginDescription d;
    EXPECT_NE (rack.describe ("No Such Plug-in", d), "");

    // changeCount is the counter the tests read to see that the rack changed.
    const int before = rack.changeCount();
    rack.unloadSlot (grum::BAS, false);
    EXPECT_FALSE (rack.slot (grum::BAS, false).loaded());
    EXPECT_GT (rack.changeCount(), before);
    float l[kN] {}, r[kN] {};
    // An empty slot plays nothing and says so, leaving the track to its own engine.
    EXPECT_FALSE (rack.process (grum::BAS, nullptr, 0, nullptr, l, r, kN));
}

TEST_F (Rack, InstrumentPlaysTheTracksNotesSampleAccurately)
{
    load (grum::BAS, kSine, false);
    // Another track's event is not this slot's business.
    auto out = play (grum::BAS, { note (grum::KICK, 10, 80, 100), note (grum::BAS, 100, 57, 1200) }, 4);

    // The note starts at sample 100 and lasts until sample 1299, across two chunk boundaries (512
    // and 1024).
    EXPECT_EQ (peak (out.data(), 0, 100), 0.0f);
    EXPECT_EQ (firstSound (out), 100);
    EXPECT_NE (out[1299], 0.0f);
    EXPECT_EQ (firstSound (out, 1300), -1); // the note-off at 100 + 1200
    // Note 57 is 220 Hz, measured over the 1200 samples it sounds.
    EXPECT_NEAR (frequencyOf (out.data() + 100, 1200, kRate), noteHz (57), 1.0);
    EXPECT_NEAR (peak (out.data(), 100, 1300), 0.25f, 0.01f); // velocity 1.0 is 127
}

TEST_F (Rack, VelocityBecomesMidiVelocity)
{
    load (grum::BAS, kSine, false);
    // 0.05 x 127 = 6.35 -> 6; 1.0 -> 127; below 1/254 -> 1, never a note-off.
    const struct
    {
        float velocity;
        int midi;
    } cases[] = { { 0.05f, 6 }, { 1.0f, 127 }, { 0.001f, 1 }, { 0.5f, 64 } };
    // Each case runs one chunk. A 400-sample note ends inside it, so the next case starts with no
    // note sounding.
    for (const auto& c : cases)
    {
        auto out = play (grum::BAS, { note (grum::BAS, 0, 69, 400, c.velocity) }, 1);
        // The tolerance of 0.0015 is below one velocity step (0.25 / 127 is about 0.00197), so 63
        // and 64 are told apart.
        EXPECT_NEAR (peak (out.data(), 0, 400), 0.25f * (float) c.midi / 127.0f, 0.0015f) << c.velocity;
    }
}

TEST_F (Rack, NoteOffsCrossBlocks)
{
    load (grum::BAS, kSine, false);
    // Struck at 400, 800 samples long: its note-off falls at 176 of the third chunk.
    auto out = play (grum::BAS, { note (grum::BAS, 400, 57, 800) }, 4);
    EXPECT_EQ (firstSound (out), 400);
    // Sample 175 of the third chunk, absolute sample 1199, is the last one that still sounds.
    EXPECT_NE (out[2 * kN + 175], 0.0f);
    EXPECT_EQ (firstSound (out, 2 * kN + 176), -1);
}

TEST_F (Rack, StabPlaysItsMinorSeventhChord)
{
    load (grum::STAB, kSine, false);
    auto out = play (grum::STAB, { note (grum::STAB, 0, 60, 20000) }, 16);
    out.resize (16000);
    double quietest = 1.0;
    // The minor seventh chord on note 60 is notes 60, 63, 67 and 70; each of them must be present.
    for (int offset : { 0, 3, 7, 10 })
        quietest = std::min (quietest, magnitudeAt (out, noteHz (60 + offset), kRate));
    double loudestOther = 0.0;
    // Every other semitone up to the octave must stay at least five times weaker than the weakest
    // chord tone.
    for (int offset : { 1, 2, 4, 5, 6, 8, 9, 11, 12 })
        loudestOther = std::max (loudestOther, magnitudeAt (out, noteHz (60 + offset), kRate));
    EXPECT_GT (quietest, 0.05); // each voice is 0.25 peak
    EXPECT_LT (loudestOther, quietest / 5.0);

    // On another track the same event is one note.
    load (grum::BAS, kSine, false);
    auto single = play (grum::BAS, { note (grum::BAS, 0, 60, 20000) }, 16);
    single.resize (16000);
    // Note 67 is the chord's fifth; on BAS it must be absent.
    EXPECT_LT (magnitudeAt (single, noteHz (67), kRate), 0.01);
}

TEST_F (Rack, OnlyTheHundredAndTwentyNinthNoteOffIsLost)
{
    load (grum::BAS, kSine, false);
    // 128 notes held past the chunk fill the table; note 64 struck again is
    // the 129th, and its note-off is dropped: note 64 keeps sounding alone.
    std::vector<grum::Event> events;
    for (int k = 0; k < 128; ++k)
        events.push_back (note (grum::BAS, 0, k, 2000));
    // The second strike of note 64 is the 129th pending note-off, so its note-off is the one lost.
    events.push_back (note (grum::BAS, 10, 64, 3000));
    auto out = play (grum::BAS, events, 10);

    // The second note 64 would end at 10 + 3000 = 3010. Between 4000 and 5000 only it remains,
    // sounding at full velocity because its note-off never came.
    EXPECT_NEAR (frequencyOf (out.data() + 4000, 1000, kRate), noteHz (64), 2.0);
    EXPECT_NEAR (peak (out.data(), 4000, 5000), 0.25f, 0.01f);

    // With one note fewer every note-off arrives.
    events.erase (events.begin() + 3);
    // Loading again gives a fresh instance with no note left sounding from the first run.
    load (grum::BAS, kSine, false);
    out = play (grum::BAS, events, 10);
    // Every note has ended by 3010, so the output is silent from 3100 on.
    EXPECT_EQ (firstSound (out, 3100), -1);
}

TEST_F (Rack, NonFiniteSamplesBecomeZero)
{
    load (grum::BAS, kBad, false);
    // The bad plug-in sits in both the instrument and the effect slot, so both paths are checked.
    load (grum::BAS, kBad, true);
    param (grum::BAS, false, "Poison").setValue (1.0f);
    param (grum::BAS, true, "Poison").setValue (1.0f);

    // The bad plug-in writes NaN, +inf and 0.25 in turn (right: negated).
    float l[kN] {}, r[kN] {};
    for (int chunk = 0; chunk < 2; ++chunk) // the parameter reaches the plug-in within a block
    {
        std::fill (l, l + kN, 0.0f);
        std::fill (r, r + kN, 0.0f);
        ASSERT_TRUE (rack.process (grum::BAS, nullptr, 0, nullptr, l, r, kN));
    }
    for (int i = 0; i < kN; ++i)
    {
        // Only every third sample (the 0.25) survives; the NaN at i % 3 == 0 and the infinity at i
        // % 3 == 1 both become 0.
        ASSERT_EQ (l[i], i % 3 == 2 ? 0.25f : 0.0f) << i;
        ASSERT_EQ (r[i], i % 3 == 2 ? -0.25f : 0.0f) << i;
    }

    std::fill (l, l + kN, 1.0f);
    std::fill (r, r + kN, 1.0f);
    // Runs the track's effect slot by itself on a buffer of ones. The bad effect writes its own
    // pattern in place of its input, and what it writes must still be finite.
    HostRack::insertHook (&rack, grum::BAS, l, r, kN);
    for (int i = 0; i < kN; ++i)
        ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << i;
    EXPECT_EQ (l[2], 0.25f);
}

TEST_F (Rack, EffectReplacesThePassesThroughWhenEmptyOrBusy)
{
    float l[kN], r[kN];
    auto fill = [&] { for (int i = 0; i < kN; ++i) { l[i] = std::sin ((float) i * 0.1f); r[i] = -l[i]; } };

    fill();
    // An empty effect slot leaves the buffer exactly as it was.
    rack.processEffect (grum::HAT, l, r, kN); // empty: untouched
    EXPECT_EQ (l[5], std::sin (0.5f));

    load (grum::HAT, kGain, true);
    param (grum::HAT, true, "Gain").setValue (0.5f);
    fill();
    // The first call lets the parameter reach the plug-in. The second call shows the halved
    // signal.
    rack.processEffect (grum::HAT, l, r, kN);
    fill();
    rack.processEffect (grum::HAT, l, r, kN);
    EXPECT_FLOAT_EQ (l[5], 0.5f * std::sin (0.5f));
    EXPECT_FLOAT_EQ (r[5], -0.5f * std::sin (0.5f));

    auto& s = rack.slot (grum::HAT, true);
    ASSERT_TRUE (s.tryLock()); // as a load in progress holds it
    fill();
    rack.processEffect (grum::HAT, l, r, kN);
    // While the slot is held, the effect is skipped and the dry signal passes unchanged instead of
    // waiting for the lock.
    EXPECT_EQ (l[5], std::sin (0.5f));
    s.unlock();

    // A busy instrument slot says "not played" at once.
    load (grum::BAS, kSine, false);
    auto& i = rack.slot (grum::BAS, false);
    ASSERT_TRUE (i.tryLock());
    EXPECT_FALSE (rack.process (grum::BAS, nullptr, 0, nullptr, l, r, kN));
    i.unlock();
    // Once the lock is released, the same call plays again.
    EXPECT_TRUE (rack.process (grum::BAS, nullptr, 0, nullptr, l, r, kN));
}

//==============================================================================
TEST_F (Rack, LearnMapsAroundTheMovedValueAndMacrosDriveIt)
{
    load (grum::BAS, kSine, false);
    auto& tone = param (grum::BAS, false, "Tone");
    auto& s = rack.slot (grum::BAS, false);

    tone.setValueNotifyingHost (0.2f); // not learning: nothing happens
    EXPECT_TRUE (s.macros[0].empty());

    const int before = rack.changeCount();
    // Arms macro 0 on this track: the next parameter the user moves gets linked to it.
    rack.startLearning (grum::BAS, 0);
    const float macros[4] = { 1.0f, 0.0f, 0.0f, 0.0f };
    play (grum::BAS, {}, 1, macros); // pending learn: no macros sent
    // While a learn is pending, macro values are not sent, so a macro at 1.0 leaves Tone where it
    // was.
    EXPECT_FLOAT_EQ (tone.getValue(), 0.2f);

    // Moving Tone to 0.9 during learning links it. The range is 0.9 ± 0.35 clipped to [0, 1], that
    // is 0.55 to 1.0, and learning is disarmed (-1).
    tone.setValueNotifyingHost (0.9f);
    EXPECT_EQ (s.macros[0].parameter, tone.getParameterIndex());
    EXPECT_FLOAT_EQ (s.macros[0].low, 0.55f);
    EXPECT_FLOAT_EQ (s.macros[0].high, 1.0f);
    EXPECT_EQ (s.learn.load(), -1);
    EXPECT_GT (rack.changeCount(), before);

    const float half[4] = { 0.5f, 0.0f, 0.0f, 0.0f };
    play (grum::BAS, {}, 1, half);
    // A macro at 0.5 maps to 0.55 + 0.5 * (1.0 - 0.55) = 0.775.
    EXPECT_NEAR (tone.getValue(), 0.775f, 1.0e-4f);
    // Moves of 0.002 or less are not sent.
    tone.setValue (0.3f);
    const float nudge[4] = { 0.502f, 0.0f, 0.0f, 0.0f };
    // 0.502 is exactly 0.002 away from the 0.5 sent last, so nothing is sent and the manual 0.3
    // stays.
    play (grum::BAS, {}, 1, nudge);
    EXPECT_FLOAT_EQ (tone.getValue(), 0.3f);

    rack.unlink (grum::BAS, 0);
    EXPECT_TRUE (s.macros[0].empty());
}

TEST_F (Rack, AutoLinkFollowsTheKeywordsAndSkipsRiskyNames)
{
    load (grum::BAS, kBad, false);
    // The bad plug-in has four parameters whose names match the keywords; they fill macros 0 to 3
    // in the order checked below.
    EXPECT_EQ (rack.autoLink (grum::BAS), 4);
    const char* expected[4] = { "Filter Cutoff", "Resonance", "Decay", "Send Amount" };
    auto& s = rack.slot (grum::BAS, false);
    const auto& params = s.plugin()->getParameters();
    for (int m = 0; m < 4; ++m)
    {
        ASSERT_GE (s.macros[(size_t) m].parameter, 0);
        EXPECT_EQ (params[s.macros[(size_t) m].parameter]->getName (64), expected[m]);
        const float v = params[s.macros[(size_t) m].parameter]->getValue();
        // The range is the current value ± 0.35 clipped to [0, 1], the same as a learned link.
        EXPECT_FLOAT_EQ (s.macros[(size_t) m].low, std::max (v - 0.35f, 0.0f));
        EXPECT_FLOAT_EQ (s.macros[(size_t) m].high, std::min (v + 0.35f, 1.0f));
    }
    // With every macro linked, a second call finds no free macro and links nothing.
    EXPECT_EQ (rack.autoLink (grum::BAS), 0); // all taken

    // A plug-in whose only parameter is its gain links nothing.
    load (grum::KICK, kGain, false);
    EXPECT_EQ (rack.autoLink (grum::KICK), 0);
}

TEST (HostRackRisk, NamesThatAreNeverTouched)
{
    const struct
    {
        const char* name;
        bool risky;
    } cases[] = {
        { "master volume", true },
        { "output", true },
        { "out", true },
        { "ut", true },
        { "dry/wet", true },
        { "out level", true },
        { "midi channel", true },
        { "preset", true },
        { "niv\xc3\xa5", true },
        { "bypass", true },
        { "tempo sync", true },
        { "filter cutoff", false },
        { "outline", false },
        { "resonance", false },
        { "decay", false },
        { "utan", false },
        { "send amount", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (HostRack::isRisky (juce::String::fromUTF8 (c.name)), c.risky) << c.name;
}

TEST_F (Rack, RandomiseThenUndoRestoresTheExactState)
{
    load (grum::BAS, kBad, false);
    auto& s = rack.slot (grum::BAS, false);
    const auto& params = s.plugin()->getParameters();
    std::vector<float> before;
    for (auto* p : params)
        before.push_back (p->getValue());
    // There is no snapshot before the first randomise, so undo reports false.
    EXPECT_FALSE (rack.undoRandomize (grum::BAS, false));

    // Amount 0 moves no continuous parameter but counts them and keeps a snapshot.
    juce::Random::getSystemRandom().setSeed (7);
    // Amount 0 takes a snapshot and counts the parameters it may move (four), yet changes none.
    const int still = rack.randomize (grum::BAS, false, 0.0f);
    EXPECT_EQ (still, 4); // cutoff, resonance, decay, send amount
    EXPECT_TRUE (s.hasUndo());
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (params[i]->getValue(), before[(size_t) i]) << i;

    const int changed = rack.randomize (grum::BAS, false, 1.0f);
    EXPECT_GE (changed, 4);
    int moved = 0;
    for (int i = 0; i < params.size(); ++i)
    {
        const auto name = params[i]->getName (64).toLowerCase();
        // Risky names are left exactly as they were, even at amount 1.
        if (HostRack::isRisky (name))
        {
            EXPECT_EQ (params[i]->getValue(), before[(size_t) i]) << name;
        }
        moved += params[i]->getValue() != before[(size_t) i] ? 1 : 0;
    }
    EXPECT_GT (moved, 0);

    // Undo restores every value exactly, risky ones included.
    ASSERT_TRUE (rack.undoRandomize (grum::BAS, false));
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (params[i]->getValue(), before[(size_t) i]) << params[i]->getName (64);
    // Randomising an empty slot touches nothing and returns 0.
    EXPECT_EQ (rack.randomize (3, true, 1.0f), 0); // an empty slot
}

//==============================================================================
TEST_F (Rack, SaveAndRestoreEverySlotWithStateAndMappings)
{
    load (grum::BAS, kSine, false);
    load (grum::KICK, kGain, true);
    param (grum::KICK, true, "Gain").setValueNotifyingHost (0.3f);
    float l[kN] {}, r[kN] {};
    // Lets the gain's port take 0.3 before the state is saved.
    rack.processEffect (grum::KICK, l, r, kN); // an LV2 port takes its value in the next block
    rack.startLearning (grum::BAS, 2);
    // Links macro 2 to Tone around 0.1: from max(0.1 - 0.35, 0) = 0 to 0.45.
    param (grum::BAS, false, "Tone").setValueNotifyingHost (0.1f);

    juce::XmlElement saved ("RACK");
    rack.saveState (saved);
    // One child per loaded slot: the BAS instrument and the KICK effect.
    ASSERT_EQ (saved.getNumChildElements(), 2);
    auto* first = saved.getChildElement (0); // instruments first
    EXPECT_EQ (first->getAttributeName (0), "lane");
    EXPECT_EQ (first->getAttributeName (1), "fx");
    EXPECT_EQ (first->getAttributeName (2), "desc");
    EXPECT_EQ (first->getAttributeName (3), "state");
    EXPECT_EQ (first->getAttributeName (4), "m0");
    EXPECT_EQ (first->getIntAttribute ("lane"), grum::BAS);
    EXPECT_EQ (first->getIntAttribute ("fx"), 0);
    EXPECT_TRUE (first->getStringAttribute ("desc").startsWith ("<?xml"));
    EXPECT_TRUE (first->getStringAttribute ("desc").contains ("\r\n"));
    // An unlinked macro is saved as parameter -1 with the full range 0 to 1.
    EXPECT_EQ (first->getStringAttribute ("m0"), "-1 0 1");
    EXPECT_TRUE (first->getStringAttribute ("m2").startsWith (juce::String (param (grum::BAS, false, "Tone").getParameterIndex()) + " 0 0.45"))
        << first->getStringAttribute ("m2");
    EXPECT_EQ (saved.getChildElement (1)->getIntAttribute ("fx"), 1);

    HostRack other;
    other.prepare (kRate, kN);
    EXPECT_EQ (other.restoreState (saved), "");
    ASSERT_TRUE (other.slot (grum::BAS, false).loaded());
    ASSERT_TRUE (other.slot (grum::KICK, true).loaded());
    // The restored gain parameter comes back from the plug-in state within 1e-6.
    EXPECT_NEAR (other.slot (grum::KICK, true).plugin()->getParameters()[0]->getValue(), 0.3f, 1.0e-6f);
    EXPECT_EQ (other.slot (grum::BAS, false).macros[2].parameter, rack.slot (grum::BAS, false).macros[2].parameter);
    EXPECT_FLOAT_EQ (other.slot (grum::BAS, false).macros[2].high, 0.45f);

    juce::XmlElement again ("RACK");
    other.saveState (again);
    // Saving the restored rack gives an equivalent element, so a save and restore changes nothing.
    EXPECT_TRUE (again.isEquivalentTo (&saved, false));
}

TEST_F (Rack, AMissingPluginIsReportedAndKept)
{
    load (grum::PERC, kSine, false);
    juce::XmlElement saved ("RACK");
    rack.saveState (saved);
    auto* slotXml = saved.getChildElement (0);
    // Points the saved description at a plug-in that is not installed, and gives it a mapping that
    // must survive too.
    slotXml->setAttribute ("desc", slotXml->getStringAttribute ("desc").replace (kSine, "https://dovhammar.se/plugins/test/uninstalled"));
    slotXml->setAttribute ("m1", "3 0.25 0.75");

    const auto status = rack.restoreState (saved);
    // The status names both the track and the plug-in that could not be found.
    EXPECT_TRUE (status.contains ("PERC")) << status;
    EXPECT_TRUE (status.contains ("GRUM Test Sine")) << status;
    EXPECT_FALSE (rack.slot (grum::PERC, false).loaded());
    // The slot plays nothing but keeps what was saved.
    EXPECT_TRUE (rack.slot (grum::PERC, false).missing());

    juce::XmlElement resaved ("RACK");
    rack.saveState (resaved);
    // Saving again writes the kept element, with its mapping, as it was read.
    EXPECT_TRUE (resaved.isEquivalentTo (&saved, false));

    // Loading another plug-in into the slot lets the saved one go.
    load (grum::PERC, kGain, false);
    // Loading a real plug-in drops the kept entry.
    EXPECT_FALSE (rack.slot (grum::PERC, false).missing());
}

juce::Viewport* viewportIn (juce::Component& c)
{
    // Depth-first: the component itself is checked first, then each child's subtree in order.
    if (auto* v = dynamic_cast<juce::Viewport*> (&c))
        return v;
    for (auto* child : c.getChildren())
        if (auto* v = viewportIn (*child))
            return v;
    return nullptr;
}

// A plug-in without an editor of its own gets the generic one, sized to show
// every control as far as the screen allows (the framework's own stops at
// three or four), resizable, beside GRUM's editor and above it.
TEST_F (Rack, PluginWindowShowsTheEditorOrAGenericOne)
{
    ASSERT_TRUE (juce::File ("/usr/lib/lv2/mda.lv2").isDirectory()) << "install mda-lv2 (make deps)";
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto screen = display->userArea;
    juce::Component editor;
    // The editor is near the screen's left edge, so there is room on its right for the window.
    editor.setBounds (screen.getX() + 10, screen.getY() + 20, 300, 200);

    load (grum::BAS, kGain, true);
    // JX10 has many parameters (checked at the end), so its control list can outgrow the screen.
    load (grum::BAS, "http://drobilla.net/plugins/mda/JX10", false);
    for (bool effect : { true, false })
    {
        auto& plugin = *rack.slot (grum::BAS, effect).plugin();
        SCOPED_TRACE (plugin.getName());
        bool closed = false;
        HostRack::PluginWindow window (
            plugin, [&closed] { closed = true; }, false, &editor);
        EXPECT_EQ (window.getName(), plugin.getName());
        EXPECT_TRUE (window.isResizable());
        EXPECT_TRUE (window.isAlwaysOnTop());
        EXPECT_EQ (window.getBackgroundColour(), juce::Colour (0xFF121314));
        ASSERT_NE (window.getContentComponent(), nullptr);
        auto* view = viewportIn (*window.getContentComponent());
        ASSERT_NE (view, nullptr);
        // Every control, or as many as the screen holds (the rest scroll).
        EXPECT_GE (view->getViewHeight(), std::min (view->getViewedComponent()->getHeight(), screen.getHeight() - 64));
        EXPECT_LE (window.getHeight(), screen.getHeight());
        // Beside the editor (to its right), top-aligned with it.
        EXPECT_EQ (window.getX(), editor.getRight() + 8);
        EXPECT_EQ (window.getY(), editor.getY());
    }
    EXPECT_GT (rack.slot (grum::BAS, false).plugin()->getParameters().size(), 20); // JX10 is a big one
}

// Putting a window on the desktop needs a window manager (on a bare X server
// the framework's windows die on undefined properties): `make test` runs one
// (tests/support/with-window-manager.sh) and sets GRUM_WINDOW_TESTS=1.
TEST_F (Rack, PluginWindowOpensOnceAndGoesWithThePlugin)
{
    // Without the variable the test is skipped, not failed.
    if (std::getenv ("GRUM_WINDOW_TESTS") == nullptr)
        GTEST_SKIP() << "needs a window manager; set GRUM_WINDOW_TESTS=1";

    // An empty slot gets no window.
    rack.openEditor (grum::BAS, false); // empty: nothing
    EXPECT_EQ (rack.slot (grum::BAS, false).window(), nullptr);

    load (grum::BAS, kGain, true);
    rack.openEditor (grum::BAS, true);
    auto* window = rack.slot (grum::BAS, true).window();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    // Opening again keeps the same window instead of making a second one.
    rack.openEditor (grum::BAS, true); // brought to the front, not doubled
    EXPECT_EQ (rack.slot (grum::BAS, true).window(), window);

    load (grum::BAS, kGain, true); // a new plug-in: the old window goes
    // Loading into the slot closes the old plug-in's window.
    EXPECT_EQ (rack.slot (grum::BAS, true).window(), nullptr);
    rack.openEditor (grum::BAS, true);
    rack.unloadSlot (grum::BAS, true);
    // Unloading closes the window as well.
    EXPECT_EQ (rack.slot (grum::BAS, true).window(), nullptr);
}

//==============================================================================
struct Favourites : ::testing::Test
{
    Favourites()
    {
        environment();
        // The file goes into a folder that does not exist yet, so the first remember has to create
        // it for the later reads to find anything.
        HostRack::Favorites::overrideFile (dir.getFile().getChildFile ("f").getChildFile ("favoriter.xml"));
    }
    ~Favourites() override
    {
        // Points back at the shared scratch file, so later rack tests do not write into this
        // fixture's deleted folder.
        HostRack::Favorites::overrideFile (environment().folder.getFile().getChildFile ("favoriter.xml"));
        dir.getFile().deleteRecursively();
    }

    // Each number gets its own name and path, so each plug-in is a separate entry.
    static juce::PluginDescription plugin (int i)
    {
        juce::PluginDescription d;
        d.name = "Plug " + juce::String (i);
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = "/x/Plug" + juce::String (i) + ".vst3";
        return d;
    }
    static juce::StringArray names (bool effect)
    {
        juce::StringArray n;
        for (auto* d : HostRack::Favorites::load (effect).list)
            n.add (d->name);
        return n;
    }
    juce::TemporaryFile dir;
};

TEST_F (Favourites, NewestFirstTwelveAtMostOneListPerKind)
{
    EXPECT_TRUE (names (false).isEmpty());
    HostRack::Favorites::remember (plugin (100), true);
    for (int i = 0; i < 13; ++i)
        HostRack::Favorites::remember (plugin (i), false);
    // Remembering Plug 5 again moves it to the front instead of adding it twice.
    HostRack::Favorites::remember (plugin (5), false); // again: moves to the front

    const auto instruments = names (false);
    ASSERT_EQ (instruments.size(), 12);
    EXPECT_EQ (instruments[0], "Plug 5");
    EXPECT_EQ (instruments[1], "Plug 12");
    EXPECT_FALSE (instruments.contains ("Plug 0")); // the oldest went
    // Searching from index 1 finds no second Plug 5.
    EXPECT_EQ (instruments.indexOf ("Plug 5", false, 1), -1);
    // Effects are kept in their own list, untouched by the thirteen instruments.
    EXPECT_EQ (names (true), juce::StringArray ("Plug 100"));

    auto root = juce::parseXML (HostRack::Favorites::file());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "GRUMFAVORITER");
}

TEST_F (Favourites, AnUnreadableFileIsKeptAsideAndAForeignRootIsKept)
{
    auto f = HostRack::Favorites::file();
    f.getParentDirectory().createDirectory();
    // Cut-off XML that cannot be parsed.
    f.replaceWithText ("<GRUMFAVORITER><FX><PLUGIN name=");
    EXPECT_TRUE (names (true).isEmpty());
    // Remembering into an unreadable file starts a new list and moves the old file aside.
    HostRack::Favorites::remember (plugin (1), false);
    EXPECT_EQ (names (false), juce::StringArray ("Plug 1"));
    auto aside = f.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*trasig*");
    ASSERT_EQ (aside.size(), 1);
    // The file moved aside keeps the unreadable text byte for byte.
    EXPECT_EQ (aside[0].loadFileAsString(), "<GRUMFAVORITER><FX><PLUGIN name=");

    // Another root, tags in other cases: read by kind, written back under its root.
    auto d = plugin (2).createXml();
    d->setTagName ("plugin");
    juce::XmlElement root ("MINA");
    auto* fx = root.createNewChildElement ("fx");
    fx->addChildElement (d.release());
    // A file with another root and lower-case tags holds one effect.
    root.writeTo (f);
    EXPECT_EQ (names (true), juce::StringArray ("Plug 2"));
    HostRack::Favorites::remember (plugin (3), false);
    // Writing keeps the foreign root and keeps the effect list next to the new instrument list.
    EXPECT_EQ (juce::parseXML (f)->getTagName(), "MINA");
    EXPECT_EQ (names (true), juce::StringArray ("Plug 2"));
    EXPECT_EQ (names (false), juce::StringArray ("Plug 3"));
}

TEST_F (Favourites, ALoadIsRememberedByTheSlotsKind)
{
    HostRack rack;
    rack.prepare (kRate, kN);
    juce::PluginDescription d;
    ASSERT_EQ (rack.describe (kSine, d), "");
    // An instrument loaded into an effect slot is remembered among effects: the slot decides the
    // kind.
    ASSERT_EQ (rack.loadDescription (grum::BAS, d, {}, true), ""); // an instrument in an effect slot
    EXPECT_EQ (names (true), juce::StringArray ("GRUM Test Sine"));
    EXPECT_TRUE (names (false).isEmpty());
}

TEST (HostRackSiblings, FoundByNameFirstFolderWins)
{
    juce::TemporaryFile a, b;
    const auto &user = a.getFile(), &system = b.getFile();
    user.getChildFile ("MALM.vst3").createDirectory();
    system.getChildFile ("MALM.vst3").createDirectory();
    system.getChildFile ("DUNK.vst3").createDirectory();
    system.getChildFile ("EKO.vst3").createDirectory();
    system.getChildFile ("GRUM.vst3").createDirectory(); // itself: not a sibling
    system.getChildFile ("Other.vst3").createDirectory();

    // Folders are searched in the order given. A name found in an earlier folder hides the same
    // name later, and GRUM's own bundle and unrelated names are left out.
    const auto found = HostRack::findSiblings (false, { user, system });
    ASSERT_EQ (found.size(), 2);
    EXPECT_EQ (found[0], user.getChildFile ("MALM.vst3"));
    EXPECT_EQ (found[1], system.getChildFile ("DUNK.vst3"));
    const auto effects = HostRack::findSiblings (true, { user, system });
    ASSERT_EQ (effects.size(), 1);
    EXPECT_EQ (effects[0].getFileNameWithoutExtension(), "EKO");
    user.deleteRecursively();
    system.deleteRecursively();
}

//==============================================================================
// The whole processor playing with hosted plug-ins.
struct Hosted : ::testing::Test
{
    Hosted() { environment(); }

    static void only (grum::OfflineHost& host, int track)
    {
        // Only the chosen track's level stays at 1, so the mix holds that track alone; set returns
        // "" on success.
        for (int t = 0; t < grum::kNumLanes; ++t)
            EXPECT_EQ (host.set ("lvl" + juce::String (t), t == track ? 1.0f : 0.0f), "");
        EXPECT_EQ (host.set ("pump", 0.0f), "");
    }
    // The same lookup as the Rack fixture's, but for racks owned by a processor.
    static juce::PluginDescription describe (HostRack& r, const juce::String& id)
    {
        juce::PluginDescription d;
        EXPECT_EQ (r.describe (id, d), "");
        return d;
    }
};

TEST_F (Hosted, InstrumentSoundsAtTheTracksEvents)
{
    // Blocks of 300 samples do not line up with the rack's 512-sample chunks.
    grum::OfflineHost host (kRate, 300); // host blocks that do not match the chunks
    only (host, grum::BAS);
    ASSERT_EQ (host.set ("eko4", 0.0f), "");
    auto& hosts = host.processor().hostRack();
    ASSERT_EQ (hosts.loadDescription (grum::BAS, describe (hosts, kSine), {}, false), "");
    host.playHead().seek (16 * 4); // where BAS plays
    host.render ((std::int64_t) (kRate * 8));

    const float* out = host.audio.getReadPointer (0);
    int checked = 0;
    std::int64_t previousEnd = -1;
    for (const auto& e : host.events)
    {
        if (e.event.lane != grum::BAS)
            continue;
        // A note that starts after a silence starts on its own sample.
        const auto s = e.sample;
        // Only notes that start more than 64 samples after every earlier BAS note has ended, and
        // not on the last two samples rendered.
        if (s > previousEnd + 64 && s + 2 < host.position())
        {
            EXPECT_EQ (peak (out, (int) s - 32, (int) s), 0.0f) << s;
            // Sound must begin on the event's sample or on the one after it.
            EXPECT_TRUE (out[s] != 0.0f || out[s + 1] != 0.0f) << s;
            ++checked;
        }
        // The latest end seen so far, since notes can overlap.
        previousEnd = std::max (previousEnd, s + e.event.length);
    }
    EXPECT_GT (checked, 3);
    EXPECT_TRUE (host.processor().soundRack().hosted (grum::BAS));
    // Only the track with a loaded instrument is played by a hosted plug-in.
    EXPECT_FALSE (host.processor().soundRack().hosted (grum::KICK));
}

TEST_F (Hosted, StabSoundsItsChordThroughTheMix)
{
    grum::OfflineHost host (kRate, 512);
    only (host, grum::STAB);
    ASSERT_EQ (host.set ("eko5", 0.0f), "");
    auto& hosts = host.processor().hostRack();
    ASSERT_EQ (hosts.loadDescription (grum::STAB, describe (hosts, kSine), {}, false), "");
    host.playHead().seek (16 * 4);
    host.render ((std::int64_t) (kRate * 8));

    // The longest STAB note, away from its edges.
    const grum::PlayedEvent* longest = nullptr;
    for (const auto& e : host.events)
        if (e.event.lane == grum::STAB && e.sample + e.event.length < host.position()
            && (longest == nullptr || e.event.length > longest->event.length))
            longest = &e;
    ASSERT_NE (longest, nullptr);
    // Long enough that 200 samples cut from each end still leave more than 3600 samples of steady
    // chord.
    ASSERT_GT (longest->event.length, 4000);
    const float* out = host.audio.getReadPointer (0);
    const std::vector<float> note (out + longest->sample + 200, out + longest->sample + longest->event.length - 200);
    double quietest = 1.0, loudestOther = 0.0;
    for (int offset : { 0, 3, 7, 10 })
        quietest = std::min (quietest, magnitudeAt (note, noteHz (longest->event.note + offset), kRate));
    for (int offset : { 1, 2, 4, 5, 6, 8, 9, 11 })
        loudestOther = std::max (loudestOther, magnitudeAt (note, noteHz (longest->event.note + offset), kRate));
    // Each chord tone must be more than four times louder than the loudest other semitone.
    EXPECT_GT (quietest, 4.0 * loudestOther) << "note " << longest->event.note;
}

TEST_F (Hosted, SameAudioForAnyHostBlock)
{
    auto render = [] (int block) {
        grum::OfflineHost host (kRate, block);
        auto& hosts = host.processor().hostRack();
        EXPECT_EQ (hosts.loadDescription (grum::BAS, describe (hosts, kSine), {}, false), "");
        EXPECT_EQ (hosts.loadDescription (grum::STAB, describe (hosts, kSine), {}, false), "");
        EXPECT_EQ (hosts.loadDescription (grum::HAT, describe (hosts, kGain), {}, true), "");
        host.playHead().seek (16 * 4);
        host.render ((std::int64_t) (kRate * 4));
        return host.audio;
    };
    // 512, 300 and 37 samples per block must give the same samples bit for bit.
    const auto a = render (512), b = render (300), c = render (37);
    // The check below needs audible output, not a comparison of silences.
    ASSERT_GT (a.getMagnitude (0, a.getNumSamples()), 0.1f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << i;
            ASSERT_EQ (a.getSample (ch, i), c.getSample (ch, i)) << i;
        }
}

TEST_F (Hosted, EffectsOnEveryTrackShapeTheMix)
{
    auto render = [] (int withGain, float gain) {
        grum::OfflineHost host (kRate, 512);
        auto& hosts = host.processor().hostRack();
        for (int t = 0; t < withGain; ++t)
        {
            // Gain effects on tracks 0 to 5, each set to the same value.
            EXPECT_EQ (hosts.loadDescription (t, describe (hosts, kGain), {}, true), "");
            hosts.slot (t, true).plugin()->getParameters()[0]->setValue (gain);
        }
        host.render ((std::int64_t) kRate);
        return host.audio;
    };
    const auto plain = render (0, 1.0f);
    const auto unity = render (6, 1.0f);
    const auto muted = render (6, 0.0f);
    ASSERT_GT (plain.getMagnitude (0, plain.getNumSamples()), 0.1f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < plain.getNumSamples(); ++i)
            ASSERT_EQ (unity.getSample (ch, i), plain.getSample (ch, i)) << i;
    // At gain 0 nothing reaches the mix, so every sound in this render passes through one of these
    // six effects.
    EXPECT_EQ (muted.getMagnitude (0, muted.getNumSamples()), 0.0f);
}

TEST_F (Hosted, PoisonNeverReachesTheMix)
{
    grum::OfflineHost host (kRate, 512);
    auto& hosts = host.processor().hostRack();
    ASSERT_EQ (hosts.loadDescription (grum::HAT, describe (hosts, kBad), {}, false), "");
    // Poison through an instrument on HAT and through an effect on KICK.
    ASSERT_EQ (hosts.loadDescription (grum::KICK, describe (hosts, kBad), {}, true), "");
    for (bool effect : { false, true })
        for (auto* p : hosts.slot (effect ? grum::KICK : grum::HAT, effect).plugin()->getParameters())
            if (p->getName (64) == "Poison")
                p->setValue (1.0f);
    host.render ((std::int64_t) kRate);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < host.audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (host.audio.getSample (ch, i))) << i;
    // The mix stays finite and still carries sound.
    EXPECT_GT (host.audio.getMagnitude (0, host.audio.getNumSamples()), 0.1f);
}

TEST_F (Hosted, ABusySlotFallsBackToTheTracksEngines)
{
    grum::OfflineHost host (kRate, 512);
    only (host, grum::KICK);
    auto& hosts = host.processor().hostRack();
    // The gain plug-in as an instrument makes no sound, so this track is silent.
    ASSERT_EQ (hosts.loadDescription (grum::KICK, describe (hosts, kGain), {}, false), ""); // silent as an instrument
    host.render ((std::int64_t) kRate);
    EXPECT_EQ (host.audio.getMagnitude (0, host.audio.getNumSamples()), 0.0f);
    EXPECT_TRUE (host.processor().soundRack().hosted (grum::KICK));

    auto& s = hosts.slot (grum::KICK, false);
    // Holding the slot makes the rack report "not played" for it.
    ASSERT_TRUE (s.tryLock()); // a load in progress
    const auto start = host.position();
    host.render ((std::int64_t) kRate);
    s.unlock();
    EXPECT_FALSE (host.processor().soundRack().hosted (grum::KICK));
    // Measured over the second render only, where the kick's own engine played instead.
    EXPECT_GT (host.audio.getMagnitude (0, (int) start, (int) (host.position() - start)), 0.1f); // the kick's own engine
}

TEST_F (Hosted, BlocksWithPluginsOnSeveralTracksAllocateNothing)
{
    GrumProcessor processor;
    grum::SimulatedPlayHead head (kRate);
    processor.setPlayHead (&head);
    processor.prepareToPlay (kRate, 512);
    auto& hosts = processor.hostRack();
    for (int t : { grum::KICK, grum::PERC, grum::BAS, grum::STAB })
        ASSERT_EQ (hosts.loadDescription (t, describe (hosts, kSine), {}, false), "");
    ASSERT_EQ (hosts.loadDescription (grum::CLICK, describe (hosts, kBad), {}, false), "");
    ASSERT_EQ (hosts.autoLink (grum::CLICK), 4); // macros move its parameters
    for (int t : { grum::HAT, grum::BAS, grum::STAB })
        ASSERT_EQ (hosts.loadDescription (t, describe (hosts, kGain), {}, true), "");
    ASSERT_EQ (hosts.loadDescription (grum::KICK, describe (hosts, kBad), {}, true), "");
    // Preparing again with the plug-ins loaded must still leave the blocks allocation-free.
    processor.prepareToPlay (kRate, 512); // and prepared again

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Reserves room in advance, so MIDI written during a block fits without the buffer growing.
    midi.ensureSize (8192);
    processor.processBlock (buffer, midi); // the first block takes the first snapshot
    head.advance (512);
    std::size_t allocations = 0;
    float loudest = 0.0f;
    for (int i = 0; i < 400; ++i)
    {
        midi.clear();
        grum::test::AllocationScope scope;
        processor.processBlock (buffer, midi);
        // Only allocations inside processBlock are counted; clearing the MIDI happens outside the
        // scope.
        allocations += scope.count();
        head.advance (512);
        loudest = std::max (loudest, buffer.getMagnitude (0, 512));
    }
    EXPECT_EQ (allocations, 0u);
    // The blocks really played sound, so the zero count is not from silence.
    EXPECT_GT (loudest, 0.1f);
    EXPECT_TRUE (processor.soundRack().hosted (grum::BAS));
}

TEST_F (Hosted, StateRoundTripThroughTheProcessor)
{
    juce::MemoryBlock saved;
    {
        GrumProcessor a;
        a.prepareToPlay (kRate, 512);
        auto& hosts = a.hostRack();
        ASSERT_EQ (hosts.loadDescription (grum::STAB, describe (hosts, kBad), {}, false), "");
        ASSERT_EQ (hosts.loadDescription (grum::HAT, describe (hosts, kGain), {}, true), "");
        // Links the bad plug-in's four keyword parameters, so macro 3 is saved as linked.
        hosts.autoLink (grum::STAB);
        hosts.slot (grum::HAT, true).plugin()->getParameters()[0]->setValue (0.25f);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        a.processBlock (buffer, midi); // an LV2 port takes its value in the next block
        a.getStateInformation (saved);
    }
    GrumProcessor b;
    b.prepareToPlay (kRate, 512);
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    // An empty status means every saved plug-in was found again.
    EXPECT_EQ (b.hostRackStatus(), "");
    auto& hosts = b.hostRack();
    ASSERT_TRUE (hosts.slot (grum::STAB, false).loaded());
    EXPECT_EQ (hosts.slot (grum::STAB, false).description().name, "GRUM Test Bad");
    EXPECT_GE (hosts.slot (grum::STAB, false).macros[3].parameter, 0);
    ASSERT_TRUE (hosts.slot (grum::HAT, true).loaded());
    EXPECT_NEAR (hosts.slot (grum::HAT, true).plugin()->getParameters()[0]->getValue(), 0.25f, 1.0e-6f);

    // A song without plug-ins empties the rack.
    GrumProcessor plain;
    juce::MemoryBlock none;
    plain.getStateInformation (none);
    // Restoring a state without plug-ins unloads both slots.
    b.setStateInformation (none.getData(), (int) none.getSize());
    EXPECT_FALSE (hosts.slot (grum::STAB, false).loaded());
    EXPECT_FALSE (hosts.slot (grum::HAT, true).loaded());
}

//==============================================================================
// Plug-ins of the distribution (the mda-lv2 package) and GRUM's own VST3.
TEST_F (Hosted, DistributionLv2InstrumentAndEffectSound)
{
    const juce::String jx10 = "http://drobilla.net/plugins/mda/JX10";
    const juce::String overdrive = "http://drobilla.net/plugins/mda/Overdrive";
    ASSERT_TRUE (juce::File ("/usr/lib/lv2/mda.lv2").isDirectory()) << "install mda-lv2 (make deps)";

    auto render = [&] (bool withEffect) {
        grum::OfflineHost host (kRate, 512);
        only (host, grum::BAS);
        auto& hosts = host.processor().hostRack();
        EXPECT_EQ (hosts.loadDescription (grum::BAS, describe (hosts, jx10), {}, false), "");
        if (withEffect)
        {
            EXPECT_EQ (hosts.loadDescription (grum::BAS, describe (hosts, overdrive), {}, true), "");
            for (auto* p : hosts.slot (grum::BAS, true).plugin()->getParameters())
                if (p->getName (64) == "Drive")
                    p->setValue (1.0f);
        }
        host.playHead().seek (16 * 4);
        host.render ((std::int64_t) (kRate * 4));
        return host.audio;
    };
    const auto dry = render (false);
    const auto driven = render (true);
    EXPECT_GT (dry.getRMSLevel (0, 0, dry.getNumSamples()), 0.01f);
    double difference = 0.0;
    for (int i = 0; i < dry.getNumSamples(); ++i)
    {
        ASSERT_TRUE (std::isfinite (driven.getSample (0, i)));
        difference += std::abs (driven.getSample (0, i) - dry.getSample (0, i));
    }
    // Overdrive at full drive must change the mean absolute sample by more than 0.001.
    EXPECT_GT (difference / dry.getNumSamples(), 0.001);
}

TEST_F (Hosted, GrumHostsItsOwnVst3)
{
    // The bundle folder lies two levels above the folder of the built binary.
    const auto bundle = juce::File (GRUM_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
    ASSERT_TRUE (bundle.getFileName() == "GRUM.vst3") << bundle.getFullPathName();

    grum::OfflineHost host (kRate, 512);
    only (host, grum::HAT);
    auto& hosts = host.processor().hostRack();
    juce::PluginDescription d;
    // A VST3 is looked up by its bundle path, not by a URI.
    ASSERT_EQ (hosts.describe (bundle.getFullPathName(), d), "");
    EXPECT_EQ (d.name, "GRUM");
    ASSERT_EQ (hosts.loadDescription (grum::HAT, d, {}, false), "");
    // Only checks that linking runs on this plug-in; any count is accepted.
    EXPECT_EQ (hosts.autoLink (grum::HAT) >= 0, true);
    host.render ((std::int64_t) (kRate * 3));
    // The inner GRUM follows the outer one's transport and plays its song.
    EXPECT_GT (host.audio.getRMSLevel (0, 0, host.audio.getNumSamples()), 0.01f);

    // A hosted VST3 plays without allocating too.
    host.collectAudio = false;
    std::size_t allocations = 0;
    for (int i = 0; i < 100; ++i)
    {
        grum::test::AllocationScope scope;
        host.renderBlock (512);
        allocations += scope.count();
    }
    EXPECT_EQ (allocations, 0u);
    juce::XmlElement saved ("RACK");
    hosts.saveState (saved);
    // The one loaded slot is saved as one element.
    EXPECT_EQ (saved.getNumChildElements(), 1);
    hosts.unloadSlot (grum::HAT, false);
}
} // namespace

namespace
{
// The menus' operations on the rack racing a playing audio thread: loads,
// unloads, learning, linking, randomising, undo and state saves. Run it under
// ThreadSanitizer with `make tsan`.
TEST (Threads, HostRackOperationsRaceAPlayingAudioThread)
{
    environment();
    grum::OfflineHost host (48000.0, 256);
    // Nothing is collected, so the long render does not keep growing buffers.
    host.collectAudio = host.collectEvents = host.collectMidi = false;
    host.playHead().seek (16 * 4);
    auto& hosts = host.processor().hostRack();
    juce::PluginDescription sine, gain, bad;
    ASSERT_EQ (hosts.describe (kSine, sine), "");
    ASSERT_EQ (hosts.describe (kGain, gain), "");
    ASSERT_EQ (hosts.describe (kBad, bad), "");

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // Renders 256-sample blocks nonstop until told to stop, while the loop below changes the rack.
    std::thread audio ([&] {
        while (! stop.load())
        {
            host.renderBlock (256);
            blocks.fetch_add (1);
        }
    });

    // At least 300 operations, and more until the audio thread has rendered 300 blocks, so the two
    // sides overlap for a while.
    for (int i = 0; i < 300 || blocks.load() < 300; ++i)
    {
        // Tracks cycle while the nine operations cycle, so each operation reaches different tracks
        // over the run.
        const int t = i % grum::kNumLanes;
        switch (i % 9)
        {
            case 0: hosts.loadDescription (t, sine, {}, false); break;
            // Alternates the gain and bad effects by the parity of i.
            case 1: hosts.loadDescription (t, i % 2 ? gain : bad, {}, true); break;
            case 2:
                hosts.loadDescription (t, bad, {}, false);
                hosts.autoLink (t);
                break;
            case 3: hosts.startLearning (t, i % 4); break;
            case 4:
                // Acts only when the instrument slot holds a plug-in at that moment.
                if (auto* p = hosts.slot (t, false).plugin()) p->getParameters()[1]->setValueNotifyingHost ((float) (i % 10) / 10.0f);
                break;
            case 5: hosts.randomize (t, i % 2 == 0, 0.25f); break;
            case 6: hosts.undoRandomize (t, i % 2 == 0); break;
            case 7:
            {
                juce::XmlElement rack ("RACK");
                hosts.saveState (rack);
                break;
            }
            case 8: hosts.unloadSlot (t, i % 2 == 0); break;
        }
        std::this_thread::yield();
    }
    stop.store (true);
    audio.join();
    // The operations' results are not checked; the test exists for the races that ThreadSanitizer
    // watches.
    EXPECT_GE (blocks.load(), 300);
}
} // namespace
