/*
 * Tests the sound engines that implement IEngine. A parameterized suite builds each engine from a
 * factory table and checks that every engine stays silent before any trigger, sums into the
 * buffer, ignores non-positive sample counts, stays finite and bounded at extreme rates and
 * macros, ignores macro indices outside 0 to 3, and goes silent on reset. Per-engine tests then
 * check the kick sweep, the hat's phases, filters and placed hits, the perc's alternating sides,
 * the bass gate, the stab echo timing and the acid engine's recipes, accents, glide and tuning.
 * Each test calls prepare before triggering or rendering, except the one that checks an engine
 * that was never prepared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Measure.h"
#include "sound/AcidEngine.h"
#include "sound/DrumEngines.h"
#include "sound/TonalEngines.h"

using namespace grum;
using grum::test::rms;

namespace
{
// Two equal channels filled with one value, so a test can see whether render wrote into them or
// added to what was there.
struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo (int n, float fill = 0.0f) : left ((size_t) n, fill), right ((size_t) n, fill) {}
};

// Triggers once, then renders n samples in 512-sample slices with a shorter last slice. For
// example, 8820 samples are 17 slices of 512 and one of 116. The caller must already have prepared
// the engine.
Stereo renderNote (IEngine& e, int n, int note = 60, float velocity = 1.0f, bool flag = false, int length = 4000)
{
    Stereo out (n);
    e.trigger (note, velocity, flag, length);
    // In pieces, as the rack renders between events.
    for (int at = 0; at < n; at += 512)
        e.render (out.left.data() + at, out.right.data() + at, std::min (512, n - at));
    return out;
}

using Factory = std::function<std::unique_ptr<IEngine>()>;

// The name must equal what the engine's name() returns, and it also becomes the suffix of the test
// name.
struct EngineCase
{
    const char* name;
    Factory make;
};

// Each factory builds a new engine, so no case or test shares voice state with another.
const EngineCase kEngines[] = {
    { "KICK", [] { return std::make_unique<KickEngine>(); } },
    { "HAT", [] { return std::make_unique<HatEngine>(); } },
    { "CLICK", [] { return std::make_unique<ClickEngine>(); } },
    { "PERC", [] { return std::make_unique<PercEngine>(); } },
    { "BAS", [] { return std::make_unique<BassEngine>(); } },
    { "STAB", [] { return std::make_unique<StabEngine>(); } },
    { "GRUM", [] { return std::make_unique<AcidEngine>(); } },
};
} // namespace

//==============================================================================
class EveryEngine : public ::testing::TestWithParam<EngineCase>
{};

TEST_P (EveryEngine, FreshEngineIsSilentAndRenderAddsIntoTheBuffers)
{
    auto e = GetParam().make();
    EXPECT_STREQ (e->name(), GetParam().name);
    e->prepare (48000.0, 512);

    Stereo silent (512);
    e->render (silent.left.data(), silent.right.data(), 512);
    EXPECT_EQ (test::peak (silent.left) + test::peak (silent.right), 0.0f);

    // Zero or negative counts touch nothing.
    e->trigger (60, 1.0f, true, 2000);
    // The buffer is prefilled with 0.25, so a write by a zero or negative count would show up as a
    // changed value.
    Stereo marked (4, 0.25f);
    e->render (marked.left.data(), marked.right.data(), 0);
    e->render (marked.left.data(), marked.right.data(), -5);
    for (float v : marked.left)
        EXPECT_EQ (v, 0.25f);

    // Rendering into a non-silent buffer sums: the same note into 0 and into
    // 0.25 differs by exactly the 0.25.
    auto a = GetParam().make();
    // Two separate engines are used because rendering twice from one engine would advance its
    // voice. With identical triggers, b's output minus the 0.25 must match a's to within 1e-6.
    auto b = GetParam().make();
    a->prepare (48000.0, 512);
    b->prepare (48000.0, 512);
    Stereo fromZero (512), fromQuarter (512, 0.25f);
    a->trigger (60, 1.0f, false, 2000);
    b->trigger (60, 1.0f, false, 2000);
    a->render (fromZero.left.data(), fromZero.right.data(), 512);
    b->render (fromQuarter.left.data(), fromQuarter.right.data(), 512);
    // This keeps the sum check from passing trivially on silence.
    EXPECT_GT (rms (fromZero.left, 0, 512), 0.001);
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (fromQuarter.left[(size_t) i] - 0.25f, fromZero.left[(size_t) i], 1e-6) << i;
}

TEST_P (EveryEngine, OutputStaysFiniteAndBoundedForExtremeSettings)
{
    for (double rate : { 8000.0, 44100.0, 192000.0 })
        for (float macro : { 0.0f, 1.0f, -0.5f, 1.5f })
        {
            auto e = GetParam().make();
            e->prepare (rate, 512);
            // Macros 1.0 and 1.5 pair with tempo 400 and +24 semitones; 0 and -0.5 pair with tempo
            // 20 and -24, so out-of-range macros meet both extremes.
            e->setTempo (macro > 0.5f ? 400.0 : 20.0);
            e->setPitchOffset (macro > 0.5f ? 24.0f : -24.0f);
            for (int m = 0; m < 4; ++m)
                e->setMacro (m, macro);
            // Half a second of output: 4000, 22050 or 96000 samples.
            Stereo out ((int) rate / 2);
            const int notes[] = { 0, 24, 60, 84, 127, 36 };
            const int n = (int) out.left.size();
            int at = 0;
            // Notes cycle through the six pitches. Velocity is 0.05 when k is a multiple of 3, the
            // flag is set on even k, and the length is 0 when k is a multiple of 4, otherwise 1 <<
            // 20. Segments of 700 + 331k samples are capped by the space left. At 8000 Hz the
            // segments are 700, 1031, 1362 and then 907, which fills the 4000 samples, so the last
            // eight triggers render nothing.
            for (int k = 0; k < 12; ++k)
            {
                // Hits of every kind, some during the previous note's gate.
                e->trigger (notes[k % 6], k % 3 == 0 ? 0.05f : 1.0f, k % 2 == 0, k % 4 == 0 ? 0 : 1 << 20);
                const int len = std::min (n - at, 700 + 331 * k);
                for (int done = 0; done < len; done += 512)
                    e->render (out.left.data() + at + done, out.right.data() + at + done, std::min (512, len - done));
                at += len;
            }
            ASSERT_TRUE (test::allFinite (out.left) && test::allFinite (out.right)) << rate << " " << macro;
            // Peaks up to 4.0 are tolerated, so this is a bound against blow-up rather than
            // against clipping.
            EXPECT_LT (test::peak (out.left), 4.0f) << rate << " " << macro;
            EXPECT_LT (test::peak (out.right), 4.0f) << rate << " " << macro;
        }
}

TEST_P (EveryEngine, MacroIndexOutsideZeroToThreeChangesNothing)
{
    auto plain = GetParam().make();
    auto poked = GetParam().make();
    plain->prepare (44100.0, 512);
    poked->prepare (44100.0, 512);
    // Indices 4, -1 and 1 << 30 must leave the output bit-identical to an engine whose macros were
    // never touched.
    poked->setMacro (4, 0.0f);
    poked->setMacro (-1, 1.0f);
    poked->setMacro (1 << 30, 0.0f);
    // The defaults give note 60 at full velocity, flag off, length 4000.
    const Stereo a = renderNote (*plain, 4096);
    const Stereo b = renderNote (*poked, 4096);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST_P (EveryEngine, ResetSilencesTheVoice)
{
    auto e = GetParam().make();
    e->prepare (44100.0, 512);
    // Only 256 samples of a 4000-sample note are rendered, so the voice is still sounding when
    // reset is called; afterwards the output must be exact zeros.
    renderNote (*e, 256);
    e->reset();
    Stereo out (2048);
    e->render (out.left.data(), out.right.data(), 2048);
    EXPECT_EQ (test::peak (out.left) + test::peak (out.right), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Engines, EveryEngine, ::testing::ValuesIn (kEngines),
                          [] (const ::testing::TestParamInfo<EngineCase>& p) { return std::string (p.param.name); });

//==============================================================================
TEST (KickEngine, SweepsDownToItsBaseFrequency)
{
    KickEngine kick;
    const double rate = 48000.0;
    kick.prepare (rate, 512);
    for (float m2 : { 0.0f, 0.5f, 1.0f })
    {
        kick.setMacro (0, 1.0f); // long body, so the tail is easy to measure
        kick.setMacro (1, 1.0f); // short sweep
        kick.setMacro (2, m2);
        const Stereo out = renderNote (kick, (int) rate / 2);
        // Early on the sweep is well above the base; late it has settled.
        const double early = test::zeroCrossingHz (out.left, 0, 960, rate);
        const double late = test::zeroCrossingHz (out.left, 9600, 19200, rate);
        // The base is 42 Hz plus 12 Hz per unit of macro 2: 42, 48 and 54 Hz for the three
        // settings.
        EXPECT_NEAR (late, 42.0 + 12.0 * m2, 0.5) << m2;
        EXPECT_GT (early, late * 1.5) << m2;
    }
}

TEST (DrumEngines, QuietestVelocityStillStartsAudibly)
{
    KickEngine kick;
    HatEngine hat;
    kick.prepare (44100.0, 512);
    hat.prepare (44100.0, 512);
    kick.trigger (36, 0.05f, false, 100);
    hat.trigger (42, 0.05f, false, 100);
    // At velocity 0.05 the kick's amplitude reads 0.3825, while the hat's equals the velocity
    // itself.
    EXPECT_FLOAT_EQ (kick.amplitude(), 0.3825f);
    EXPECT_FLOAT_EQ (hat.amplitude(), 0.05f);
}

TEST (HatEngine, OpenHatRingsLongerAndThePhasesRunOn)
{
    const double rate = 44100.0;
    HatEngine hat;
    hat.prepare (rate, 512);
    // A closed hit (flag off) of 8820 samples, which is 200 ms at 44.1 kHz.
    const Stereo closed = renderNote (hat, 8820, 42, 1.0f, false);
    float phasesBefore[6];
    for (int o = 0; o < 6; ++o)
        phasesBefore[o] = hat.phaseOf (o);
    // The open hit (flag on) must leave all six oscillator phases exactly where the closed hit
    // left them.
    hat.trigger (46, 1.0f, true, 100);
    for (int o = 0; o < 6; ++o)
        EXPECT_EQ (hat.phaseOf (o), phasesBefore[o]) << "oscillator " << o;
    Stereo open (8820);
    hat.render (open.left.data(), open.right.data(), 8820);

    // 100 to 200 ms after the hit: the closed hat has died, the open one rings.
    const double closedTail = rms (closed.right, 4410, 8820);
    const double openTail = rms (open.right, 4410, 8820);
    EXPECT_LT (closedTail, 1e-5);
    EXPECT_GT (openTail, 0.003);
    // The left side is the right at 0.8.
    EXPECT_NEAR (rms (open.left, 0, 8820) / rms (open.right, 0, 8820), 0.8, 1e-4);
}

// A pass played again from the top: after prepare, a hit placed in the song
// sounds as from a fresh engine, whatever hit ended the last pass, at
// whatever tone.
TEST (HatEngine, PlacedHitAfterPrepareForgetsTheLastPass)
{
    std::vector<float> first;
    // Each engine's placed hit is compared bit for bit with the first run's.
    for (float lastTone : { -1.0f, 0.0f, 0.9f }) // -1: no last pass
    {
        HatEngine hat;
        hat.prepare (48000.0, 512);
        if (lastTone >= 0.0f)
        {
            hat.setMacro (1, lastTone);
            hat.setSongSample (24000);
            renderNote (hat, 4800, 42, 1.0f, true);
            hat.prepare (48000.0, 512);
        }
        hat.setMacro (1, 0.3f);
        hat.setSongSample (96000);
        const Stereo out = renderNote (hat, 4800, 42, 1.0f, false);
        if (first.empty())
            first = out.right;
        else
            EXPECT_EQ (out.right, first) << "after a pass ending at tone " << lastTone;
    }
    // This ensures the runs matched on sound, not on silence.
    EXPECT_GT (rms (first, 0, 480), 0.01);
}

TEST (HatEngine, FiltersStayBelowNyquistAtLowRates)
{
    // At 8 kHz both of the hat's filters (8-11.5 kHz and 6-8.5 kHz) sit at 3600 Hz.
    HatEngine hat;
    hat.prepare (8000.0, 512);
    hat.trigger (42, 1.0f, false, 0);
    dsp::Svf at3600;
    // The reference filter is set to 3600 Hz at 8 kHz with each filter's own second argument; only
    // a1 is compared, and it must match exactly.
    at3600.set (3600.0f, 0.8333333f, 8000.0f);
    EXPECT_EQ (hat.bandFilter().a1, at3600.a1);
    at3600.set (3600.0f, 1.4285714f, 8000.0f);
    EXPECT_EQ (hat.highFilter().a1, at3600.a1);
}

TEST (PercEngine, HitsAlternateSidesAndResetKeepsTheSide)
{
    PercEngine perc;
    perc.prepare (44100.0, 512);
    // Each call triggers and renders a new note 75. The ratio 4.0 is 1.6 / 0.4 in RMS terms.
    const auto balance = [&perc] {
        const Stereo out = renderNote (perc, 2048, 75);
        return rms (out.left, 0, 2048) / rms (out.right, 0, 2048);
    };
    EXPECT_NEAR (balance(), 4.0, 1e-3);  // left-heavy: gains 1.6 and 0.4
    EXPECT_NEAR (balance(), 0.25, 1e-4); // then right-heavy
    perc.reset();
    EXPECT_NEAR (balance(), 4.0, 1e-3); // the sign survived the reset
}

TEST (BassEngine, GateHoldsTheNoteThenItReleases)
{
    const double rate = 44100.0;
    BassEngine bass;
    bass.prepare (rate, 512);
    bass.setMacro (0, 0.0f); // filter closed to 90 Hz: the sub octave carries the pitch
    // The gate is 17640 samples, which is 400 ms at 44.1 kHz, inside a 600 ms render.
    const int gate = 17640;
    const Stereo out = renderNote (bass, 26460, 45, 1.0f, false, gate);
    // Level while the gate is open, then gone within about 30 ms of its end.
    EXPECT_GT (rms (out.left, 4410, gate), 0.05);
    // This window is 60 to 100 ms after the gate ends.
    EXPECT_LT (rms (out.left, gate + 2646, gate + 4410), 1e-4);
    // Note 45 is 110 Hz; its sub an octave below.
    EXPECT_NEAR (test::zeroCrossingHz (out.left, 8820, gate, rate), 55.0, 0.5);
}

TEST (StabEngine, EchoRepeatArrivesADottedEighthLater)
{
    const double rate = 44100.0;
    StabEngine stab;
    stab.prepare (rate, 512);
    stab.setTempo (126.0);
    // At 126 BPM a beat is 60 / 126 s, which is 21000 samples at 44.1 kHz; three quarters of that
    // is 15750.
    EXPECT_EQ (stab.echoDelay(), 15750);
    stab.setMacro (3, 0.0f); // short release, so the dry hit is gone before the echo
    // A 441-sample gate, which is 10 ms.
    const Stereo out = renderNote (stab, 30000, 60, 1.0f, false, 441);
    // The dry hit fades out; silence; the first repeat starts exactly at the delay.
    EXPECT_LT (rms (out.left, 15000, 15750), 1e-5);
    EXPECT_GT (rms (out.left, 15750, 16200), 0.01);
    // Sample 15751 is just inside the first repeat, so its being nonzero pins where the repeat
    // starts.
    EXPECT_NE (out.left[15750 + 1], 0.0f);

    // The slowest tempo at the lowest rate still fits: 9000 samples of a
    // 20004-sample line.
    StabEngine slow;
    slow.prepare (8000.0, 512);
    slow.setTempo (40.0);
    EXPECT_EQ (slow.lineLength(), 20004);
    // At 40 BPM and 8 kHz a beat is 12000 samples; three quarters of that is 9000.
    EXPECT_EQ (slow.echoDelay(), 9000);
}

TEST (StabEngine, NeverPreparedRendersNothing)
{
    StabEngine stab;
    // Trigger and render without prepare must leave the buffers at exact zero.
    stab.trigger (60, 1.0f, false, 1000);
    Stereo out (512);
    stab.render (out.left.data(), out.right.data(), 512);
    EXPECT_EQ (test::peak (out.left) + test::peak (out.right), 0.0f);
}

//==============================================================================
TEST (AcidSound, SameRecipeAndVariantGiveTheSameSoundAndAnyOtherVariantADifferentOne)
{
    // Index 5 is osc2Level and index 7 is drive, which are the two indices the empty-range check
    // below skips.
    const auto fields = [] (const AcidSound& s) {
        return std::vector<float> { s.cutoff, s.resonance, s.envAmount, s.decayMs, s.subLevel, s.osc2Level,
                                    s.osc2Ratio, s.drive, s.fold, s.pulseWidth, s.shape, s.accentSweep };
    };
    for (int recipe = 0; recipe < kNumAcidRecipes; ++recipe)
    {
        const AcidRecipe& r = acidRecipes[recipe];
        const AcidSound a = AcidSound::build (recipe, 1);
        EXPECT_EQ (fields (a), fields (AcidSound::build (recipe, 1)));
        EXPECT_EQ (a.mode, r.mode);
        // Every drawn value lies inside its recipe's range.
        EXPECT_GE (a.cutoff, r.cutoffLow * 0.9999f);
        EXPECT_LE (a.cutoff, r.cutoffHigh * 1.0001f);
        EXPECT_GE (a.resonance, r.resonanceLow);
        EXPECT_LE (a.resonance, r.resonanceHigh);
        EXPECT_GE (a.decayMs, r.decayLow);
        EXPECT_LE (a.decayMs, r.decayHigh);
        EXPECT_LE (a.fold, r.foldMax);
        EXPECT_LE (a.pulseWidth, r.pulseWidthMax);
        EXPECT_TRUE ((a.shape >= 0.0f && a.shape < 0.25f) || (a.shape >= 0.75f && a.shape < 1.0f));

        const std::vector<float> one = fields (a), two = fields (AcidSound::build (recipe, 2));
        for (size_t k = 0; k < one.size(); ++k)
        {
            // When a range's low and high are equal, both variants must draw the same value, so
            // inequality is not expected there.
            const bool rangeIsEmpty = (k == 5 && r.osc2Low == r.osc2High) || (k == 7 && r.driveLow == r.driveHigh);
            if (! rangeIsEmpty)
            {
                EXPECT_NE (one[k], two[k]) << acidRecipes[recipe].name << " value " << k;
            }
        }
    }
}

TEST (AcidEngine, RecipeChangesAreBuiltAtTheNextTriggerAndClamped)
{
    AcidEngine e;
    e.prepare (44100.0, 512);
    e.setRecipe (12, -3);
    // Recipe 12 reads back as 9 and variant -3 as 0u. The build waits until the next trigger, as
    // the pending flag shows.
    EXPECT_EQ (e.recipe(), 9);
    EXPECT_EQ (e.variant(), 0u);
    EXPECT_TRUE (e.rebuildPending());
    e.trigger (48, 1.0f, false, 100);
    EXPECT_FALSE (e.rebuildPending());
    EXPECT_EQ (e.sound().cutoff, AcidSound::build (9, 0).cutoff);
}

TEST (AcidEngine, AccentChargeBuildsUpAndDrainsWithoutAccents)
{
    AcidEngine e;
    e.prepare (44100.0, 512);
    // Three accented triggers read 1.0, then 1.6, then 1.6.
    const float expected[] = { 1.0f, 1.6f, 1.6f };
    for (float amount : expected)
    {
        e.trigger (48, 1.0f, true, 100);
        EXPECT_FLOAT_EQ (e.accentAmount(), amount);
    }
    e.trigger (48, 1.0f, false, 100);
    // An unaccented trigger reads 0, yet some charge survives: the next accent gives 1.6 × 0.5 ×
    // 0.6 + 1.0 = 1.48.
    EXPECT_EQ (e.accentAmount(), 0.0f);
    e.trigger (48, 1.0f, true, 100);
    EXPECT_FLOAT_EQ (e.accentAmount(), 1.6f * 0.5f * 0.6f + 1.0f);
}

TEST (AcidEngine, LegatoNoteGlidesInsteadOfJumping)
{
    const float rate = 48000.0f;
    AcidEngine e;
    e.prepare (rate, 512);
    std::vector<float> l (4800), r (4800);
    // The 48000-sample gate is still open after 4800 samples, which is 100 ms.
    e.trigger (48, 1.0f, false, 48000);
    e.render (l.data(), r.data(), 4800);
    const float envelopeBefore = e.filterEnvelope();
    const float from = e.frequency();

    e.trigger (60, 1.0f, false, 48000); // the gate is still open
    EXPECT_EQ (e.frequency(), from);
    EXPECT_EQ (e.filterEnvelope(), envelopeBefore); // not restarted
    // One time constant (60 ms) later about 63 % of the way is done.
    e.render (l.data(), r.data(), (int) (0.06f * rate));
    const float done = (e.frequency() - from) / (e.targetFrequency() - from);
    EXPECT_NEAR (done, 1.0 - std::exp (-1.0), 0.01);

    // A note after the gate has closed and the level died jumps.
    AcidEngine fresh;
    fresh.prepare (rate, 512);
    // A 10-sample gate followed by a full second of render, so the gate is closed before the next
    // trigger.
    fresh.trigger (48, 1.0f, false, 10);
    std::vector<float> big (48000), big2 (48000);
    fresh.render (big.data(), big2.data(), 48000);
    fresh.trigger (60, 1.0f, false, 100);
    EXPECT_EQ (fresh.frequency(), fresh.targetFrequency());
    EXPECT_EQ (fresh.filterEnvelope(), 1.0f);
}

TEST (AcidEngine, PlaysInTuneAtEverySampleRate)
{
    // The same note measured at two rates gives the same pitch in Hz.
    const auto pitchAt = [] (double rate) {
        AcidEngine e;
        // The recipe is set before prepare, and is then built at the trigger.
        e.setRecipe (0, 3);
        e.prepare (rate, 512);
        for (int m = 0; m < 4; ++m)
            e.setMacro (m, 0.0f); // dark and clean: the fundamental dominates
        std::vector<float> l ((size_t) rate), r ((size_t) rate);
        e.trigger (36, 1.0f, false, (int) rate);
        e.render (l.data(), r.data(), (int) rate);
        // The first quarter second is skipped and the pitch is measured over the rest; the two
        // rates must agree to within 1 %.
        return test::zeroCrossingHz (l, (int) rate / 4, (int) rate, rate);
    };
    const double at44 = pitchAt (44100.0);
    EXPECT_GT (at44, 20.0);
    EXPECT_NEAR (pitchAt (96000.0), at44, at44 * 0.01);
}
