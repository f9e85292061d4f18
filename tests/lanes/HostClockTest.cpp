/*
 * Checks how HostClock turns each block's host position into a start beat, tempo, playing flag and
 * source. Every test calls prepare with the sample rate first. follow also takes the TEMPO
 * parameter and the block length in samples, and uses that length to run the clock on when the
 * host falls silent.
 */
#include <gtest/gtest.h>

#include "lanes/HostClock.h"

namespace
{
using grum::HostClock;
using grum::HostPosition;
using Source = HostClock::Source;

constexpr double kRate = 48000.0;

// A playing host that reports only a beat and a tempo, so follow must place the block from the
// beat.
HostPosition beatAt (double beat, double bpm)
{
    HostPosition p;
    p.available = p.playing = p.hasBeat = p.hasBpm = true;
    p.beat = beat;
    p.bpm = bpm;
    return p;
}

// A playing host that reports only a sample position and a tempo; the clock turns samples into
// beats at that tempo and kRate.
HostPosition samplesAt (std::int64_t samples, double bpm)
{
    HostPosition p;
    p.available = p.playing = p.hasSamples = p.hasBpm = true;
    p.samples = samples;
    p.bpm = bpm;
    return p;
}
} // namespace

TEST (HostClock, EachKindOfHostPlacesTheBlock)
{
    struct Case
    {
        const char* what;
        HostPosition host;
        bool playing;
        double startBeat, bpm;
        Source source;
    };
    HostPosition stopped = beatAt (8.0, 130.0);
    stopped.playing = false;
    HostPosition both = beatAt (3.5, 120.0); // a beat position wins over samples
    both.hasSamples = true;
    both.samples = 96000;
    HostPosition noTempo = samplesAt (48000, 0.0); // samples at the TEMPO parameter's 150
    noTempo.hasBpm = false;
    HostPosition nowhere; // playing, but not where
    nowhere.available = nowhere.playing = true;
    HostPosition wild = beatAt (1.0, 1000.0);

    // Worked numbers: 96000 samples at 120 BPM and 48000 Hz is 2 s, so beat 4; 48000 samples at
    // the parameter's 150 BPM is beat 2.5; the host's 1000 BPM is held to 400; a stopped host
    // keeps its own 130 BPM, while one that never played takes the parameter.
    const Case cases[] = {
        { "beat", beatAt (17.25, 126.0), true, 17.25, 126.0, Source::Beat },
        { "beat and samples", both, true, 3.5, 120.0, Source::Beat },
        { "samples with tempo", samplesAt (96000, 120.0), true, 4.0, 120.0, Source::Samples },
        { "samples, tempo parameter", noTempo, true, 2.5, 150.0, Source::Samples },
        { "stopped", stopped, false, 0.0, 130.0, Source::Stopped },
        { "silent, never played", HostPosition {}, false, 0.0, 150.0, Source::Stopped },
        { "playing nowhere, never played", nowhere, false, 0.0, 150.0, Source::Stopped },
        { "tempo limited", wild, true, 1.0, 400.0, Source::Beat },
    };
    for (const auto& c : cases)
    {
        // A fresh clock for each case, so no earlier block can leave it running freely.
        HostClock clock;
        clock.prepare (kRate);
        const auto b = clock.follow (c.host, 150.0, 512);
        EXPECT_EQ (b.playing, c.playing) << c.what;
        EXPECT_DOUBLE_EQ (b.startBeat, c.startBeat) << c.what;
        EXPECT_DOUBLE_EQ (b.bpm, c.bpm) << c.what;
        EXPECT_EQ (b.source, c.source) << c.what;
    }
}

TEST (HostClock, RunsOnThroughSilenceUntilTheHostSpeaksAgain)
{
    HostClock clock;
    clock.prepare (kRate);
    // 120 BPM: 24000 samples a beat, so a block of 6000 is a quarter beat.
    auto b = clock.follow (beatAt (10.0, 120.0), 126.0, 6000);
    ASSERT_TRUE (b.playing);

    // The first block began at beat 10, so the first silent one starts a quarter beat later.
    double expected = 10.25;
    for (int i = 0; i < 5; ++i, expected += 0.25)
    {
        b = clock.follow (HostPosition {}, 126.0, 6000); // an LV2 host between transport messages
        EXPECT_TRUE (b.playing);
        EXPECT_EQ (b.source, Source::FreeRunning);
        EXPECT_DOUBLE_EQ (b.startBeat, expected);
        EXPECT_DOUBLE_EQ (b.bpm, 120.0); // the last tempo, not the parameter
    }

    // Playing with no position: runs on at the tempo the host now gives.
    HostPosition faster;
    faster.available = faster.playing = faster.hasBpm = true;
    faster.bpm = 240.0;
    // At 240 BPM the 6000-sample block is half a beat, so the next block is due 0.5 beats on; the
    // start still comes from the running count.
    b = clock.follow (faster, 126.0, 6000);
    EXPECT_EQ (b.source, Source::FreeRunning);
    EXPECT_DOUBLE_EQ (b.startBeat, expected);
    EXPECT_DOUBLE_EQ (clock.nextBeat(), expected + 0.5);

    // A new position takes over at once; a stop ends the running.
    b = clock.follow (samplesAt (48000 * 3, 120.0), 126.0, 6000);
    // 144000 samples at 120 BPM is 3 s, so beat 6, which replaces the free-running count.
    EXPECT_DOUBLE_EQ (b.startBeat, 6.0);
    HostPosition stop = beatAt (6.25, 120.0);
    stop.playing = false;
    EXPECT_FALSE (clock.follow (stop, 126.0, 6000).playing);
    // Once stopped, silence no longer counts as playing.
    EXPECT_FALSE (clock.follow (HostPosition {}, 126.0, 6000).playing);

    // prepare() forgets the running clock.
    clock.follow (beatAt (0.0, 120.0), 126.0, 512);
    clock.prepare (kRate);
    EXPECT_FALSE (clock.follow (HostPosition {}, 126.0, 512).playing);
}

TEST (HostClock, StandaloneStartsAtBeatZeroEveryTime)
{
    HostClock clock;
    clock.prepare (kRate);
    EXPECT_FALSE (clock.standalone (false, 120.0, 512).playing);
    for (int pass = 0; pass < 2; ++pass)
    {
        // At 120 BPM a 12000-sample block is half a beat, so the second block of each run starts
        // at 0.5.
        auto b = clock.standalone (true, 120.0, 12000);
        EXPECT_TRUE (b.playing);
        EXPECT_DOUBLE_EQ (b.startBeat, 0.0);
        b = clock.standalone (true, 120.0, 12000);
        EXPECT_DOUBLE_EQ (b.startBeat, 0.5);
        EXPECT_FALSE (clock.standalone (false, 120.0, 512).playing);
    }
}
