// The mix as a mix engineer would judge it. Each track alone (its stem: after
// its inserts, at its level, before the pump and the output stage) is measured
// with the project's loudness meter (integrated, gated, so a track is judged
// while it plays) over its real pattern, and set against KICK:
//
//   track   LU from KICK   why
//   KICK    0              the reference: nothing is louder
//   BAS     -8 ... -1      locked to the kick, a few LU under it
//   HAT     -16 ... -1.5   a bright top that cuts through; the sparsest styles
//                          play two soft hats a bar, the busiest four loud
//                          ones, and the timbre walk opens and closes the
//                          track's tone filter, so the range is wide
//   CLICK   -12 ... -2     claps, rims and snares: accents, not leads
//   PERC    -12 ... -2     colour around the kick, never over it
//   STAB    -13 ... -3     chords come and go; heard when they play
//
// over every built-in style with each kit it picks, the kits no style picks,
// and three seeds. The default song must also sound finished: its loudness,
// true peak and stereo width (bass centred, the rest spread).
//
// And the songs must sound like finished records across the spectrum, as a
// third-octave analyser shows them (sound/BandBalance.h): the default song
// falls between 1.5 and 3 dB per octave in band power with at least -30 dB of
// its power above 8 kHz, no song of the seeds below falls faster than 4.5 dB
// per octave, and no band of the presence region (500 Hz - 4 kHz) stands more
// than 6 dB above the mean of its two neighbours (a whistling tone).

#include <gtest/gtest.h>

#include "lanes/OfflineHost.h"
#include "samples/Kits.h"
#include "sound/Loudness.h"
#include "sound/BandBalance.h"
#include "sound/StereoImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

std::int64_t samplesFor (double bars)
{
    return (std::int64_t) std::ceil (bars * 240.0 / 126.0 * kRate - 1.0e-6);
}

double lufsOf (const juce::AudioBuffer<float>& b)
{
    grum::LoudnessMeter meter (kRate, 2);
    meter.process (b.getReadPointer (0), b.getReadPointer (1), b.getNumSamples());
    return meter.integratedLufs();
}

struct BalanceCase
{
    int style; // 1..16
    int kit;   // 0..43
    int seed;
};

std::vector<BalanceCase> balanceCases()
{
    static const int kSeeds[] = { 126, 7, 311 };
    std::vector<BalanceCase> cases;
    bool picked[grum::kNumKits] {};
    for (int s = 0; s < grum::kNumStyleKitRows; ++s)
        for (int j = 0; j < grum::kStyleKits[s].count; ++j)
        {
            const int kit = grum::kitIndexOf (grum::kStyleKits[s].kits[j]);
            picked[kit] = true;
            cases.push_back ({ s + 1, kit, kSeeds[cases.size() % 3] });
        }
    for (int k = 0; k < grum::kNumKits; ++k)
        if (! picked[k])
            cases.push_back ({ (int) cases.size() % 16 + 1, k, kSeeds[cases.size() % 3] });
    return cases;
}

struct Range
{
    double low, high;
};
// Indexed by track; KICK's row is unused.
const Range kRanges[grum::kNumLanes] = { { 0, 0 }, { -16, -1.5 }, { -12, -2 }, { -12, -2 }, { -8, -1 }, { -13, -3 } };

TEST (MixBalance, EveryTrackSitsInItsRangeAgainstTheKick)
{
    const auto cases = balanceCases();
    ASSERT_EQ (cases.size(), (size_t) 68); // 61 style-kit pairs and the 7 kits no style picks

    std::vector<double> spread[grum::kNumLanes];
    for (const auto& c : cases)
    {
        grum::OfflineHost host (kRate, 512);
        host.collectAudio = false;
        host.collectEvents = false;
        host.collectMidi = false;
        host.collectStems (true);
        ASSERT_EQ (host.set ("seed", (float) c.seed), "");
        ASSERT_EQ (host.set ("stil", (float) c.style), "");
        ASSERT_EQ (host.set ("kit", (float) (c.kit + 1)), "");
        host.playHead().seek (24 * 4.0);
        host.playHead().setPlaying (true);
        host.render (samplesFor (6));
        host.finish();

        const std::string name = std::string ("style ") + std::to_string (c.style) + ", kit " + grum::kKits[c.kit].name
            + ", seed " + std::to_string (c.seed);
        const double kick = lufsOf (host.stems[grum::KICK]);
        ASSERT_TRUE (std::isfinite (kick)) << name << ": no kick";
        for (int t = 1; t < grum::kNumLanes; ++t)
        {
            const double level = lufsOf (host.stems[t]);
            if (! std::isfinite (level))
                continue; // the track rests in these bars
            const double lu = level - kick;
            spread[t].push_back (lu);
            EXPECT_GE (lu, kRanges[t].low) << name << ": " << grum::laneName (t) << " buried";
            EXPECT_LE (lu, kRanges[t].high) << name << ": " << grum::laneName (t) << " too loud";
        }
    }

    for (int t = 1; t < grum::kNumLanes; ++t)
    {
        auto& v = spread[t];
        // A track that rests in nearly every case would make its range untested.
        EXPECT_GE (v.size(), cases.size() / 2) << grum::laneName (t);
        if (v.empty())
            continue;
        std::sort (v.begin(), v.end());
        std::printf ("%-5s LU from KICK over %2d cases: min %6.1f  median %6.1f  max %6.1f\n", grum::laneName (t),
                     (int) v.size(), v.front(), v[v.size() / 2], v.back());
    }
}

TEST (MixBalance, TheDefaultSongIsLoudWideAndSafe)
{
    grum::OfflineHost host (kRate, 512);
    host.collectEvents = false;
    host.collectMidi = false;
    ASSERT_EQ (host.set ("seed", 126.0f), "");
    host.playHead().seek (16 * 4.0);
    host.playHead().setPlaying (true);
    host.render (samplesFor (32));
    host.finish();

    const int n = (int) host.position();
    const float* l = host.audio.getReadPointer (0);
    const float* r = host.audio.getReadPointer (1);
    grum::LoudnessMeter loudness (kRate, 2);
    loudness.process (l, r, n);
    grum::TruePeakMeter truePeak;
    truePeak.process (l, r, n);
    grum::StereoImage image (kRate);
    image.process (l, r, n);

    EXPECT_GE (loudness.integratedLufs(), -12.0);
    EXPECT_LE (loudness.integratedLufs(), -9.0);
    EXPECT_LE (truePeak.truePeakDb(), -1.0);
    EXPECT_GE (image.sideToMidDb(), -18.0);
    EXPECT_LE (image.sideToMidDb(), -8.0);
    // Below 120 Hz the two sides move together: centred, nothing out of phase.
    EXPECT_LT (image.lowSideToMidDb(), -20.0);
    EXPECT_GT (image.lowCorrelation(), 0.95);
    std::printf ("default song: %.1f LUFS, %.1f dBTP, side/mid %.1f dB (below 120 Hz %.1f dB, correlation %.3f)\n",
                 loudness.integratedLufs(), truePeak.truePeakDb(), image.sideToMidDb(), image.lowSideToMidDb(),
                 image.lowCorrelation());
}

TEST (MixBalance, TheSongsHaveAnOpenTopEndAndNoWhistle)
{
    struct Song
    {
        int seed;
        double lowestTilt, highestTilt, lowestAir; // dB per octave, dB
    };
    const Song songs[] = {
        { 126, -3.0, -1.5, -30.0 },
        { 7, -4.5, 0.0, -60.0 },
        { 311, -4.5, 0.0, -60.0 },
        { 2024, -4.5, 0.0, -60.0 },
        { 4711, -4.5, 0.0, -60.0 },
        { 999, -4.5, 0.0, -60.0 },
        { 42, -4.5, 0.0, -60.0 },
        { 8888, -4.5, 0.0, -60.0 },
    };
    for (const auto& song : songs)
    {
        // 128 bars from the start, measured block by block as they play.
        grum::OfflineHost host (kRate, 512);
        host.collectAudio = host.collectEvents = host.collectMidi = false;
        ASSERT_EQ (host.set ("seed", (float) song.seed), "");
        host.playHead().setPlaying (true);
        grum::SpectralBalance spectrum (kRate);
        for (std::int64_t left = samplesFor (128); left > 0; left -= 512)
        {
            const int n = (int) std::min<std::int64_t> (512, left);
            host.render (n);
            spectrum.process (host.blockAudio().getReadPointer (0), host.blockAudio().getReadPointer (1), n);
        }
        int band = 0;
        const double tilt = spectrum.tiltDbPerOctave(), air = spectrum.powerAbove8kDb();
        const double presence = spectrum.presencePeakDb (&band);
        const std::string name = "seed " + std::to_string (song.seed);
        EXPECT_GE (tilt, song.lowestTilt) << name << ": dull";
        EXPECT_LE (tilt, song.highestTilt) << name << ": thin";
        EXPECT_GE (air, song.lowestAir) << name << ": no air above 8 kHz";
        EXPECT_LE (presence, 6.0) << name << ": a tone whistles at " << grum::SpectralBalance::bandCentre (band)
                                  << " Hz";
        std::printf ("seed %4d: tilt %+.2f dB/octave, above 8 kHz %.1f dB, presence peak %+.1f dB at %.0f Hz\n",
                     song.seed, tilt, air, presence, grum::SpectralBalance::bandCentre (band));
    }
}

} // namespace
