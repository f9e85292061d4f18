// Standard MIDI Files: the writer's bytes, the reader on the shapes real
// files take (format 0 and 1, running status, tempo maps, SMPTE time, odd
// resolutions, damage), and a style learned from loops the tests write.

#include <gtest/gtest.h>

#include "conductor/Conductor.h"
#include "midi/Smf.h"
#include "midi/StyleLearner.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

void put32 (Bytes& b, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back ((std::uint8_t) (v >> s));
}

// A file from raw track bodies, as other programs write them.
Bytes rawFile (int format, std::uint16_t division, const std::vector<Bytes>& tracks)
{
    Bytes b = { 'M', 'T', 'h', 'd' };
    put32 (b, 6);
    b.insert (b.end(), { 0, (std::uint8_t) format, 0, (std::uint8_t) tracks.size(), (std::uint8_t) (division >> 8), (std::uint8_t) division });
    for (const auto& t : tracks)
    {
        b.insert (b.end(), { 'M', 'T', 'r', 'k' });
        put32 (b, (std::uint32_t) t.size());
        b.insert (b.end(), t.begin(), t.end());
    }
    return b;
}

// Four-on-the-floor on channel 10 for `bars` bars at `tpq`, in running
// status with note-offs as note-ons of velocity 0, and a tempo of 128.
Bytes fourOnTheFloor (int bars, int tpq)
{
    Bytes t = { 0x00, 0xFF, 0x51, 0x03, 0x07, 0x27, 0x0E }; // 468750 us: 128 BPM
    const int beat = tpq;
    for (int i = 0; i < bars * 4; ++i)
    {
        const int gap = i == 0 ? 0 : beat - beat / 4;
        // delta as a variable-length number
        if (gap >= 128)
            t.push_back ((std::uint8_t) (0x80 | (gap >> 7)));
        t.push_back ((std::uint8_t) (gap & 0x7F));
        if (i == 0)
            t.push_back (0x99);
        t.insert (t.end(), { 36, 100 });
        const int len = beat / 4;
        if (len >= 128)
            t.push_back ((std::uint8_t) (0x80 | (len >> 7)));
        t.push_back ((std::uint8_t) (len & 0x7F));
        t.insert (t.end(), { 36, 0 });
    }
    t.insert (t.end(), { 0x00, 0xFF, 0x2F, 0x00 });
    return rawFile (0, (std::uint16_t) tpq, { t });
}

grum::smf::FileContents readBytes (const Bytes& b)
{
    grum::smf::FileContents c;
    EXPECT_EQ (grum::smf::read (b.data(), b.size(), c), "");
    return c;
}

TEST (MidiFiles, WriterAndReaderAgree)
{
    std::vector<grum::smf::TrackOut> tracks (2);
    tracks[0].meta (0, 0x03, "GRUM");
    tracks[0].tempo (0, 126.0);
    tracks[0].meta (3840, 0x06, "DROPP \xc2\xb7 b\xc3\xa5ge 2");
    tracks[1].meta (0, 0x03, "BAS");
    tracks[1].channel (960, 0x94, 43, 100);
    tracks[1].channel (960 + 200000, 0x84, 43, 0); // a delta that needs three bytes
    const auto bytes = grum::smf::write (960, tracks, 300000);

    ASSERT_GE (bytes.size(), 14u);
    EXPECT_EQ (std::memcmp (bytes.data(), "MThd\0\0\0\x06\0\x01\0\x02\x03\xC0", 14), 0); // format 1, 2 tracks, 960
    const auto c = readBytes (bytes);
    EXPECT_EQ (c.trackCount, 2);
    EXPECT_EQ (c.trackNames[1], "BAS");
    EXPECT_EQ (c.bpm, 126.0);
    ASSERT_EQ (c.notes.size(), 1u);
    EXPECT_EQ (c.notes[0].channel, 5);
    EXPECT_EQ (c.notes[0].beat, 1.0);
    EXPECT_NEAR (c.notes[0].lengthBeats, 200000.0 / 960.0, 1e-9);
    EXPECT_NEAR (c.lengthBeats, 300000.0 / 960.0, 1e-9);
}

TEST (MidiFiles, ReaderTakesRealFilesAndRefusesDamage)
{
    // Running status, note-on 0 as note-off, any resolution: the same beats.
    for (int tpq : { 96, 480, 1000 })
    {
        const auto c = readBytes (fourOnTheFloor (2, tpq));
        ASSERT_EQ (c.notes.size(), 8u) << tpq;
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR (c.notes[(size_t) i].beat, i, 1e-9) << tpq;
        EXPECT_EQ (c.bpm, 128.0);
    }

    // SMPTE time: 25 fps x 40 ticks = 1000 ticks a second, read at 120 BPM.
    Bytes t = { 0x00, 0x90, 60, 90, 0x83, 0x74, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00 }; // 500 ticks long
    const auto smpte = readBytes (rawFile (0, (std::uint16_t) ((256 - 25) << 8 | 40), { t }));
    ASSERT_EQ (smpte.notes.size(), 1u);
    EXPECT_NEAR (smpte.notes[0].lengthBeats, 1.0, 1e-9);

    // A tempo map: the tempo that lasts longest is the hint.
    Bytes map = { 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // 120
                  0x60, 0xFF, 0x51, 0x03, 0x06, 0x8A, 0x1B, // 140 from beat 1
                  0x00, 0x90, 40, 80, 0x83, 0x00, 0x80, 40, 0, 0x00, 0xFF, 0x2F, 0x00 };
    EXPECT_EQ (readBytes (rawFile (0, 96, { map })).bpm, 140.0);

    // Damage: never a read past the end, always a clear refusal or what was readable.
    const auto good = fourOnTheFloor (1, 96);
    grum::smf::FileContents c;
    EXPECT_NE (grum::smf::read (good.data(), 10, c), "");
    Bytes notMidi (64, 'x');
    EXPECT_NE (grum::smf::read (notMidi.data(), notMidi.size(), c), "");
    Bytes noDivision = good;
    noDivision[12] = noDivision[13] = 0;
    EXPECT_NE (grum::smf::read (noDivision.data(), noDivision.size(), c), "");
    for (std::size_t cutAt = 14; cutAt < good.size(); ++cutAt)
        grum::smf::read (good.data(), cutAt, c); // cut anywhere: the sanitizers watch
    Bytes claimsTooMuch = good;
    claimsTooMuch[21] = 0x7F; // a track length beyond the file
    EXPECT_EQ (grum::smf::read (claimsTooMuch.data(), claimsTooMuch.size(), c), "");
    EXPECT_EQ (c.notes.size(), 4u);
}

TEST (MidiFiles, LanesByNameDrumKeyAndChannel)
{
    struct Case
    {
        const char* track;
        int channel;
        int note;
        int lane;
    };
    const Case cases[] = {
        { "Kick", 1, 60, grum::KICK },
        { "BD 909", 3, 60, grum::KICK },
        { "Bass Drum", 2, 30, grum::KICK },
        { "Open HH", 1, 60, grum::HAT },
        { "Clap", 1, 60, grum::CLICK },
        { "Congas", 1, 60, grum::PERC },
        { "Acid Bass", 1, 60, grum::BAS },
        { "Chords", 1, 40, grum::STAB },
        { "ABDUCTION", 10, 36, grum::KICK },
        { "", 10, 36, grum::KICK },
        { "", 10, 38, grum::CLICK },
        { "", 10, 46, grum::HAT },
        { "", 10, 63, grum::PERC },
        { "", 4, 80, grum::PERC },
        { "", 5, 43, grum::BAS },
        { "", 12, 40, grum::BAS },
        { "", 12, 72, grum::STAB },
    };
    for (const auto& c : cases)
        EXPECT_EQ (grum::laneForNote (c.track, c.channel, c.note), c.lane) << c.track << " " << c.channel << " " << c.note;
}

TEST (MidiFiles, LearnsAFourOnTheFloorLoop)
{
    const auto c = readBytes (fourOnTheFloor (4, 480));
    const auto r = grum::learnStyle ({ c }, { "/loops/floor.mid" });
    ASSERT_TRUE (r.ok);
    EXPECT_STREQ (r.style.patternText[grum::KICK], "x...x...x...x...");
    EXPECT_STREQ (r.style.fillMaskText[grum::KICK], "");
    EXPECT_STREQ (r.style.patternText[grum::HAT], "");
    EXPECT_STREQ (r.style.name, "L\xc3\x84RD: FLOOR");
    EXPECT_EQ (r.style.def.bpm, 128);
    EXPECT_EQ (r.style.def.laneWeights[grum::KICK], 0.0f);
    EXPECT_GT (r.style.def.laneWeights[grum::HAT], 0.0f); // mutation always has a lane to visit

    // The conductor plays it: the learned kick on every beat.
    grum::LaneGenome g;
    grum::Conductor::parse (g, r.style.patternText[grum::KICK]);
    EXPECT_EQ (g.length, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (g.steps[i].on, i % 4 == 0) << i;
}

TEST (MidiFiles, LearnsBassIntervalsSwingAndNothingFromNothing)
{
    // A bass on channel 5 (where the export puts BAS) at 96 ticks a quarter: root D (38), the fifth and
    // the octave, every odd sixteenth a third of a step late.
    Bytes t;
    const int notes[4] = { 38, 45, 50, 38 };
    // Steps 2, 6, 10 and 15, written as absolute events, then as deltas.
    std::vector<std::pair<int, Bytes>> events;
    for (int bar = 0; bar < 2; ++bar)
        for (int i = 0; i < 4; ++i)
        {
            const int step = i < 3 ? i * 4 + 2 : 15;
            const int at = bar * 384 + step * 24 + ((step & 1) != 0 ? 6 : 0);
            events.push_back ({ at, { 0x94, (std::uint8_t) notes[i], 100 } });
            events.push_back ({ at + 12, { 0x84, (std::uint8_t) notes[i], 0 } });
        }
    std::stable_sort (events.begin(), events.end(), [] (auto& a, auto& b) { return a.first < b.first; });
    int now = 0;
    for (auto& [at, bytes] : events)
    {
        const int d = at - now;
        if (d >= 128)
            t.push_back ((std::uint8_t) (0x80 | (d >> 7)));
        t.push_back ((std::uint8_t) (d & 0x7F));
        t.insert (t.end(), bytes.begin(), bytes.end());
        now = at;
    }
    t.insert (t.end(), { 0x00, 0xFF, 0x2F, 0x00 });

    const auto r = grum::learnStyle ({ readBytes (rawFile (0, 96, { t })) }, { "bass.mid" });
    ASSERT_TRUE (r.ok);
    EXPECT_STREQ (r.style.patternText[grum::BAS], "..x...5...o....x");
    EXPECT_EQ (r.style.def.notes[0], 0);
    EXPECT_NEAR (r.style.def.swing, 1.0f, 1e-6f); // a quarter step late: full swing

    // Files without notes teach nothing.
    const auto empty = grum::learnStyle ({ readBytes (rawFile (1, 96, { { 0x00, 0xFF, 0x2F, 0x00 } })) }, { "e.mid" });
    EXPECT_FALSE (empty.ok);
    const auto missing = grum::learnStyleFromFiles ({ "/nonexistent/loop.mid" });
    EXPECT_FALSE (missing.ok);
    EXPECT_EQ (missing.problems.size(), 1u);
}
} // namespace
