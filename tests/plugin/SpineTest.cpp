// The block loop end to end through processBlock, driven by the offline host
// as a DAW drives it: determinism across host block sizes and sample rates,
// seeks, real-time safety and the live MIDI output's note pairs.

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "lanes/OfflineHost.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
// Two extra lanes so that pitch and a stutter on every track take part.
void moreLanes (grum::OfflineHost& host)
{
    for (auto [id, v] : { std::pair { "b5mal", 2.0f }, { "b5spar", 3.0f }, { "b5slag", 5.0f }, // Ton on PERC
                          { "b6mal", 6.0f },
                          { "b6spar", 6.0f },
                          { "b6djup", -0.6f } }) // Stutter on ALLA
        EXPECT_EQ (host.set (id, v), "");
}

struct Render
{
    std::vector<grum::PlayedEvent> events;
    std::vector<grum::PlayedMidi> midi;
};

using Reports = grum::SimulatedPlayHead::Reports;

Render render (double rate, int block, int startBar, int bars, double bpm = 126.0, bool lanes = true,
               Reports reports = Reports::Beat)
{
    grum::OfflineHost host (rate, block);
    host.playHead().setReports (reports);
    if (lanes)
        moreLanes (host);
    host.collectAudio = false;
    host.playHead().setTempo (bpm);
    host.playHead().seek (startBar * 4.0);
    host.render ((std::int64_t) std::ceil (bars * 240.0 / bpm * rate - 1.0e-6));
    host.finish();
    return { host.events, host.midi };
}

bool same (const grum::PlayedEvent& a, const grum::PlayedEvent& b)
{
    const auto& x = a.event;
    const auto& y = b.event;
    return a.sample == b.sample && a.source == b.source
        && std::tie (x.offset, x.lane, x.note, x.velocity, x.open, x.length) == std::tie (y.offset, y.lane, y.note, y.velocity, y.open, y.length);
}

// The first difference between two event lists, or "" when they are equal.
// Offsets within a chunk differ with the chunking; the absolute sample counts.
std::string firstDifference (const std::vector<grum::PlayedEvent>& a, const std::vector<grum::PlayedEvent>& b)
{
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
    {
        auto x = a[i], y = b[i];
        x.event.offset = y.event.offset = 0;
        if (! same (x, y))
            return "event " + std::to_string (i) + " at sample " + std::to_string (a[i].sample) + " vs " + std::to_string (b[i].sample);
    }
    return a.size() == b.size() ? "" : "counts " + std::to_string (a.size()) + " vs " + std::to_string (b.size());
}

bool sameMidi (const std::vector<grum::PlayedMidi>& a, const std::vector<grum::PlayedMidi>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].sample != b[i].sample || std::memcmp (a[i].bytes, b[i].bytes, 3) != 0)
            return false;
    return true;
}

// Every note-on is ended (same channel and note) before that note starts
// again, and nothing is left sounding. Returns the number of note-ons.
int checkNotePairs (const std::vector<grum::PlayedMidi>& midi)
{
    std::map<std::pair<int, int>, std::int64_t> held; // (channel, note) -> since
    int ons = 0;
    for (const auto& m : midi)
    {
        const int kind = m.bytes[0] & 0xF0;
        const auto key = std::make_pair (m.bytes[0] & 0x0F, (int) m.bytes[1]);
        if (kind == 0x90 && m.bytes[2] > 0)
        {
            ++ons;
            EXPECT_EQ (held.count (key), 0u) << "note " << key.second << " struck while held, at " << m.sample;
            held[key] = m.sample;
        }
        else if (kind == 0x80 || kind == 0x90)
        {
            EXPECT_EQ (held.count (key), 1u) << "note-off without note-on at " << m.sample;
            held.erase (key);
        }
    }
    for (const auto& [key, since] : held)
        ADD_FAILURE() << "note " << key.second << " on channel " << key.first + 1 << " hangs from sample " << since;
    return ons;
}
} // namespace

TEST (Spine, SameEventsAndMidiForEveryHostBlockSizeAndRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto reference = render (rate, 512, 28, 6);
        ASSERT_GT (reference.events.size(), 200u);
        int retriggers = 0;
        for (const auto& e : reference.events)
            retriggers += e.source;
        EXPECT_GT (retriggers, 20) << rate;
        EXPECT_GT (checkNotePairs (reference.midi), 200) << rate;

        for (int block : { 1, 37, 64, 1200 })
        {
            const auto r = render (rate, block, 28, 6);
            EXPECT_EQ (firstDifference (r.events, reference.events), "") << rate << " Hz, block " << block;
            EXPECT_TRUE (sameMidi (r.midi, reference.midi)) << rate << " Hz, block " << block;
        }
    }
}

TEST (Spine, EveryKindOfHostClockPlaysTheSameSong)
{
    // A beat position with every block; only the time in samples and the
    // tempo; a position only when the transport changes, the clock running on
    // by itself in between. At 120 BPM and 48 kHz the time in samples is exact.
    const auto reference = render (48000.0, 256, 8, 4, 120.0);
    ASSERT_GT (reference.events.size(), 100u);
    EXPECT_EQ (reference.events.front().sample, 0); // the downbeat of bar 8, on the first sample
    for (auto reports : { Reports::SamplesAndTempo, Reports::OnlyOnChange })
    {
        const auto r = render (48000.0, 256, 8, 4, 120.0, true, reports);
        EXPECT_EQ (firstDifference (r.events, reference.events), "") << (int) reports;
        EXPECT_TRUE (sameMidi (r.midi, reference.midi)) << (int) reports;
    }
}

TEST (Spine, AHostGivingOnlyWholeSampleFramesPlaysTheExactSong)
{
    // Some LV2 hosts give no beat, only the frame in whole samples: bar 16 at
    // 126 BPM arrives as frame 1462857 where it lies at 1462857.14. Such a
    // locate must play what the exact beat plays, for any block and tempo,
    // whether the host's frame lies below the exact place or above it.
    constexpr double rate = 48000.0;
    constexpr int bars = 2;
    struct Played
    {
        std::vector<grum::PlayedEvent> events;
        juce::AudioBuffer<float> audio;
    };
    const auto play = [] (int block, double bpm, int startBar, Reports reports) {
        grum::OfflineHost host (rate, block);
        host.playHead().setReports (reports);
        moreLanes (host);
        host.playHead().setTempo (bpm);
        host.playHead().seek (startBar * 4.0);
        host.render ((std::int64_t) std::ceil (bars * 240.0 / bpm * rate - 1.0e-6));
        host.finish();
        return Played { host.events, host.audio };
    };
    for (double bpm : { 93.75, 124.0, 126.0, 133.0 })
        for (int startBar : { 0, 8, 16, 1000 })
        {
            const auto exact = play (512, bpm, startBar, Reports::Beat);
            ASSERT_GT (exact.events.size(), 20u);
            for (int block : { 32, 64, 100, 256, 512, 1000 })
            {
                const auto where = juce::String (bpm).toStdString() + " BPM, bar " + std::to_string (startBar) + ", block " + std::to_string (block);
                const auto framed = play (block, bpm, startBar, Reports::SamplesAndTempo);
                EXPECT_EQ (firstDifference (framed.events, exact.events), "") << where;
                ASSERT_EQ (framed.audio.getNumSamples(), exact.audio.getNumSamples()) << where;
                double signal = 0.0, difference = 0.0;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < exact.audio.getNumSamples(); ++i)
                    {
                        const double x = exact.audio.getSample (ch, i), y = framed.audio.getSample (ch, i);
                        signal += x * x;
                        difference += (x - y) * (x - y);
                    }
                ASSERT_GT (signal, 0.0) << where;
                EXPECT_LE (difference, signal * 1.0e-8) << where << ": " << 10.0 * std::log10 (difference / signal) << " dB";
            }
        }
}

TEST (Spine, AHostThatSpeaksOnlyOnChangeStopsAndSeeks)
{
    grum::OfflineHost host (48000.0, 512);
    host.playHead().setReports (Reports::OnlyOnChange);
    host.playHead().setTempo (120.0);
    host.render (48000 * 3 / 2); // three quarters of bar 0
    EXPECT_TRUE (host.processor().isPlaying());
    EXPECT_EQ (host.processor().currentBar().bar, 0);

    host.playHead().seek (4.0 * 20); // reported once, then it runs on from there
    host.render (48000 * 5);         // two bars and a half on
    EXPECT_EQ (host.processor().currentBar().bar, 22);

    host.playHead().setPlaying (false);
    host.events.clear();
    host.render (48000);
    EXPECT_FALSE (host.processor().isPlaying());
    EXPECT_EQ (host.processor().heldMidiNotes(), 0);
    for (const auto& e : host.events)
        EXPECT_NE (e.source, 0) << "a step scheduled while stopped, at " << e.sample;
}

TEST (Spine, EveryNoteOnFollowsItsEvent)
{
    // The live output is the events, one note each (STAB its four-note
    // chord), on their own sample.
    const auto r = render (48000.0, 300, 20, 8);
    std::vector<std::pair<std::int64_t, int>> fromEvents, fromMidi;
    for (const auto& p : r.events)
    {
        const int notes = p.event.lane == grum::STAB ? 4 : 1;
        for (int i = 0; i < notes; ++i)
            fromEvents.emplace_back (p.sample, p.event.lane + 1);
    }
    for (const auto& m : r.midi)
        if ((m.bytes[0] & 0xF0) == 0x90)
            fromMidi.emplace_back (m.sample, (m.bytes[0] & 0x0F) + 1);
    EXPECT_EQ (fromMidi, fromEvents);
    checkNotePairs (r.midi);
}

TEST (Spine, ASeekPlaysEachBarAsTheStraightRenderDoes)
{
    // Rates and tempi at which a bar is a whole number of samples, so the
    // same bar starts on the same sample of both renders.
    struct Case
    {
        double rate, bpm;
        int samplesPerBar;
    };
    for (const Case c : { Case { 48000.0, 120.0, 96000 }, Case { 44100.0, 126.0, 84000 } })
    {
        const auto straight = render (c.rate, 512, 0, 40, c.bpm, false);
        for (int bar : { 1, 9, 23, 31 })
        {
            const auto seek = render (c.rate, 333, bar, 40 - bar, c.bpm, false);
            std::vector<grum::PlayedEvent> expected, got;
            for (auto e : straight.events)
                if (e.source == 0 && e.sample >= (std::int64_t) bar * c.samplesPerBar)
                {
                    e.sample -= (std::int64_t) bar * c.samplesPerBar;
                    expected.push_back (e);
                }
            for (const auto& e : seek.events)
                if (e.source == 0)
                    got.push_back (e);
            ASSERT_GT (expected.size(), 50u);
            EXPECT_EQ (firstDifference (got, expected), "") << c.rate << " Hz, from bar " << bar;
            checkNotePairs (seek.midi);
        }
    }
}

TEST (Spine, ChunksOfAtMost512AndTheStopEdge)
{
    struct Chunks final : grum::ChunkObserver
    {
        std::vector<std::pair<int, int>> seen;
        void chunkEvents (int offset, int n, const grum::Event*, const std::uint8_t*, int) noexcept override { seen.emplace_back (offset, n); }
    } chunks;
    grum::OfflineHost host (48000.0, 1200);
    host.processor().setChunkObserver (&chunks);
    host.renderBlock (1200);
    EXPECT_EQ (chunks.seen, (std::vector<std::pair<int, int>> { { 0, 512 }, { 512, 512 }, { 1024, 176 } }));

    // Stopping ends every held note at the block's first sample; stopping
    // again with nothing held sends nothing.
    host.processor().setChunkObserver (nullptr);
    host.render (48000);
    ASSERT_GT (host.processor().heldMidiNotes(), 0);
    host.midi.clear();
    const auto stopAt = host.position();
    host.playHead().setPlaying (false);
    host.renderBlock (1200);
    ASSERT_FALSE (host.midi.empty());
    for (const auto& m : host.midi)
    {
        EXPECT_EQ (m.sample, stopAt);
        EXPECT_EQ (m.bytes[0] & 0xF0, 0x80);
    }
    EXPECT_EQ (host.processor().heldMidiNotes(), 0);
    host.midi.clear();
    host.renderBlock (1200);
    EXPECT_TRUE (host.midi.empty());
}

TEST (Spine, NothingHangsWhenMidiIsSwitchedRechannelledOrReprepared)
{
    grum::OfflineHost host (44100.0, 256);
    auto play = [&host] (double seconds) { host.render ((std::int64_t) (seconds * 44100.0)); };
    play (8.0);
    EXPECT_EQ (host.set ("kanaler", 0.0f), ""); // GM: the drums move to channel 10
    play (3.0);
    EXPECT_EQ (host.set ("midiUt", 0.0f), "");
    play (2.0);
    EXPECT_EQ (host.processor().heldMidiNotes(), 0);
    const auto quiet = host.midi.size();
    play (2.0);
    EXPECT_EQ (host.midi.size(), quiet); // MIDI out off sends nothing
    EXPECT_EQ (host.set ("midiUt", 1.0f), "");
    play (3.0);
    for (int i = 0; i < 1000 && host.processor().heldMidiNotes() == 0; ++i)
        host.renderBlock (256);
    ASSERT_GT (host.processor().heldMidiNotes(), 0);
    host.processor().prepareToPlay (44100.0, 256); // the host re-prepares mid-song
    play (2.0);
    host.finish();
    checkNotePairs (host.midi);

    bool drumsOn10 = false;
    for (const auto& m : host.midi)
        drumsOn10 = drumsOn10 || (m.bytes[0] == 0x99 && m.bytes[1] == 36);
    EXPECT_TRUE (drumsOn10);
}

TEST (Spine, ProcessBlockNeverAllocates)
{
    grum::OfflineHost host (48000.0, 480);
    host.collectAudio = host.collectEvents = host.collectMidi = false;
    moreLanes (host);
    host.render (48000); // the first bars, outside the count

    std::size_t allocations = 0;
    int blocks = 0;
    auto counted = [&] (int count) {
        for (int i = 0; i < count; ++i, ++blocks)
        {
            grum::test::AllocationScope scope;
            host.renderBlock (480);
            allocations += scope.count();
        }
    };
    counted (400); // play
    host.playHead().setPlaying (false);
    counted (20); // stop
    host.playHead().setPlaying (true);
    host.playHead().seek (4.0 * 300); // seek far: the conductor replays
    counted (100);
    host.playHead().setTempo (171.3); // tempo change
    counted (100);
    host.processor().requestPin(); // pin, unpin, clear
    counted (50);
    host.processor().requestUnpin();
    host.processor().requestClearPins();
    counted (50);
    for (auto [id, v] : { std::pair { "b1mal", 11.0f }, { "b2takt", 8.0f }, { "b7mal", 6.0f }, { "seed", 77.0f }, { "kanaler", 0.0f }, { "midiUt", 0.0f } })
    {
        EXPECT_EQ (host.set (id, v), ""); // lane and song changes
        counted (40);
    }
    EXPECT_EQ (allocations, 0u) << "over " << blocks << " blocks";
}

TEST (Spine, LiveMidiNeedsNoRoomFromTheHost)
{
    // A host that reserves nothing in its MIDI buffer gets the same output,
    // from the first block on, and nothing is allocated for it.
    auto play = [] (bool reserved, std::size_t& allocations) {
        grum::OfflineHost host (48000.0, 2048);
        moreLanes (host);
        host.collectAudio = host.collectEvents = false;
        if (! reserved)
            host.useUnreservedMidiBuffer();
        host.playHead().seek (4.0 * 30);
        allocations = 0;
        for (int i = 0; i < 200; ++i)
        {
            grum::test::AllocationScope scope;
            host.renderBlock (2048);
            allocations += scope.count();
        }
        return host.midi;
    };
    std::size_t withRoom = 0, withoutRoom = 0;
    const auto expected = play (true, withRoom);
    const auto got = play (false, withoutRoom);
    EXPECT_GT (expected.size(), 1000u);
    EXPECT_TRUE (sameMidi (got, expected));
    EXPECT_EQ (withoutRoom, 0u);
    EXPECT_EQ (withRoom, 0u);
}

TEST (Spine, PinRequestsWaitForTheLockAndChangeTheSong)
{
    grum::OfflineHost host (48000.0, 512);
    host.render (48000 * 4);
    auto& p = host.processor();
    const auto invalidations = p.barCacheInvalidations();

    p.requestPin();
    host.renderBlock (512);
    EXPECT_EQ (p.pinList().count(), 1);
    EXPECT_EQ (p.pinList().pins()[0].bar, p.currentBar().bar + 1);
    EXPECT_EQ (p.barCacheInvalidations(), invalidations + 1); // a new pin is a new song

    // The editor's side holds the lock (saving the state): the request waits.
    p.pinList().lock();
    p.requestUnpin();
    host.renderBlock (512);
    EXPECT_EQ (p.pinList().count(), 1);
    p.pinList().unlock();
    host.renderBlock (512);
    EXPECT_EQ (p.pinList().count(), 0);
}

TEST (Spine, StandaloneClockStartsAtStepZero)
{
    // The stand-alone wrapper's processor follows SPELA and TEMPO, not a play head.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    {
        grum::OfflineHost host (48000.0, 500);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (host.processor().wrapperType, juce::AudioProcessor::wrapperType_Standalone);
        host.playHead().seek (4.0 * 37); // ignored: no play head counts
        EXPECT_EQ (host.set ("tempo", 120.0f), "");
        host.render (10000);
        EXPECT_TRUE (host.events.empty()); // SPELA off

        for (int pass = 0; pass < 2; ++pass)
        {
            EXPECT_EQ (host.set ("spela", 1.0f), "");
            host.events.clear();
            const auto start = host.position();
            host.render (6000 * 15); // most of a bar at 120 BPM
            ASSERT_FALSE (host.events.empty());
            EXPECT_EQ (host.events.front().sample, start);          // step 0 ...
            EXPECT_EQ (host.events.front().event.lane, grum::KICK); // ... is the first kick
            EXPECT_EQ (host.processor().currentBar().bar, 0);
            EXPECT_EQ (host.set ("spela", 0.0f), "");
            host.render (1000);
            EXPECT_EQ (host.processor().heldMidiNotes(), 0);
        }
    }
}

TEST (Spine, RenderFilesReadBack)
{
    grum::OfflineHost host (44100.0, 512);
    host.playHead().setTempo (120.0);
    host.playHead().seek (4.0 * 16);
    host.render (44100 * 4); // two bars at 120 BPM
    host.finish();
    const auto dir = juce::File::createTempFile ("grum-render");
    ASSERT_TRUE (dir.createDirectory());
    const auto wav = dir.getChildFile ("a.wav"), mid = dir.getChildFile ("a.mid"), tsv = dir.getChildFile ("a.tsv");
    EXPECT_EQ (host.writeWav (wav), "");
    EXPECT_EQ (host.writeMidiFile (mid), "");
    EXPECT_EQ (host.writeEvents (tsv), "");

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->lengthInSamples, 44100 * 4);

    juce::MidiFile file;
    juce::FileInputStream in (mid);
    ASSERT_TRUE (file.readFrom (in));
    EXPECT_EQ (file.getTimeFormat(), 960);
    ASSERT_EQ (file.getNumTracks(), 1);
    juce::MidiMessageSequence tempos;
    file.findAllTempoEvents (tempos);
    ASSERT_EQ (tempos.getNumEvents(), 1);
    EXPECT_NEAR (tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.5, 1e-9);
    int ons = 0, offs = 0;
    const auto& track = *file.getTrack (0);
    for (const auto* e : track)
    {
        ons += e->message.isNoteOn() ? 1 : 0;
        offs += e->message.isNoteOff() ? 1 : 0;
        if (e->message.isNoteOnOrOff())
        {
            EXPECT_GE (e->message.getTimeStamp(), 0.0);
            EXPECT_LE (e->message.getTimeStamp(), 8 * 960.0); // two bars of quarters
        }
    }
    int expected = 0;
    for (const auto& m : host.midi)
        expected += (m.bytes[0] & 0xF0) == 0x90 ? 1 : 0;
    EXPECT_GT (ons, 50);
    EXPECT_EQ (ons, expected);
    EXPECT_EQ (offs, ons);

    juce::StringArray lines;
    tsv.readLines (lines);
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), (int) host.events.size());
    EXPECT_EQ (juce::StringArray::fromTokens (lines[0], "\t", "").size(), 7);
    dir.deleteRecursively();
}

namespace
{
// A host whose clock is not the plain one: a tempo ramp set anew every
// block, a reported tempo that jitters, positions rounded to 1/N quarter.
struct HostCase
{
    const char* what;
    double tempoTo = 0.0;
    double jitter = 0.0;
    int round = 0;
};

struct ClockedRender
{
    std::vector<grum::PlayedEvent> events;
    juce::AudioBuffer<float> audio;
    std::vector<std::tuple<std::int64_t, double, double>> blocks; // first sample, true beat, true tempo
    std::int64_t samples = 0;
};

ClockedRender renderClocked (int block, const HostCase& c, bool audio = false)
{
    constexpr double rate = 48000.0, bpm = 126.0;
    grum::OfflineHost host (rate, block);
    // Lane 6 stutters KICK on every sixteenth, twice (depth 0); the PERC
    // stutter of lane 3 is off, so every retrigger belongs to lane 6.
    for (auto [id, v] : { std::pair { "b3mal", 0.0f }, { "b6mal", 6.0f }, { "b6spar", 0.0f }, { "b6steg", 1.0f }, { "b6slag", 1.0f }, { "b6takt", 1.0f }, { "b6djup", 0.0f } })
        EXPECT_EQ (host.set (id, v), "");
    host.collectAudio = audio;
    host.playHead().setTempo (bpm);
    host.playHead().seek (4.0 * 12);
    host.playHead().setBpmJitter (c.jitter, 5);
    host.playHead().setPpqRounding (c.round);

    ClockedRender r;
    r.samples = (std::int64_t) (4 * 240.0 / bpm * rate);
    for (std::int64_t at = 0; at < r.samples; at += block)
    {
        if (c.tempoTo > 0.0)
            host.playHead().setTempo (bpm + (c.tempoTo - bpm) * (double) at / (double) r.samples);
        r.blocks.emplace_back (at, host.playHead().beat(), host.playHead().bpm());
        host.renderBlock ((int) std::min<std::int64_t> (block, r.samples - at));
    }
    r.events = host.events;
    if (audio)
        r.audio = host.audio;
    return r;
}

// The sample at which the host's true clock reaches beat b.
std::int64_t trueSample (const ClockedRender& r, double b)
{
    auto it = std::upper_bound (r.blocks.begin(), r.blocks.end(), b,
                                [] (double x, const auto& blk) { return x < std::get<1> (blk); });
    const auto& [first, beat, bpm] = *std::prev (it);
    return first + (std::int64_t) std::ceil ((b - beat) * 60.0 / bpm * 48000.0 - 1.0e-6);
}
} // namespace

TEST (Spine, RampsJitterAndRoundingNeitherMoveNorLoseAStepOrALaneHit)
{
    const HostCase cases[] = {
        { "plain" },
        { "ramp to 131 BPM", 131.0 },
        { "jitter 1e-9 BPM", 0.0, 1.0e-9 },
        { "jitter 0.002 BPM", 0.0, 0.002 },
        { "rounded to 1/960", 0.0, 0.0, 960 },
        { "rounded to 1/1920", 0.0, 0.0, 1920 },
    };
    for (int block : { 32, 64, 100, 256, 1000 })
    {
        const auto plain = renderClocked (block, cases[0]);
        for (const auto& c : cases)
        {
            const auto r = renderClocked (block, c);
            const auto where = std::string (c.what) + ", block " + std::to_string (block);

            // Every sixteenth of the render stutters KICK exactly once, its
            // first repeat within a sample of the host's true clock.
            std::vector<std::int64_t> retriggers;
            for (const auto& e : r.events)
                if (e.source == 1)
                    retriggers.push_back (e.sample);
            const double endBeat = std::get<1> (r.blocks.back()) + 0.5; // well inside the last block's reach
            int boundaries = 0, found = 0;
            for (double b = 48.0; b < endBeat - 1.0; b += 0.25, ++boundaries)
            {
                const auto at = trueSample (r, b);
                found += (int) std::count_if (retriggers.begin(), retriggers.end(),
                                              [at] (std::int64_t s) { return std::abs (s - at) <= 1; });
            }
            EXPECT_GT (boundaries, 60) << where;
            EXPECT_EQ (found, boundaries) << where;

            // The song's own events: under jitter and rounding, those of the
            // plain clock, each within a sample.
            if (c.tempoTo > 0.0)
                continue;
            std::vector<grum::PlayedEvent> a, b;
            for (const auto& e : r.events)
                if (e.source == 0)
                    a.push_back (e);
            for (const auto& e : plain.events)
                if (e.source == 0)
                    b.push_back (e);
            ASSERT_EQ (a.size(), b.size()) << where;
            for (size_t i = 0; i < a.size(); ++i)
            {
                EXPECT_LE (std::abs (a[i].sample - b[i].sample), 1) << where << ", event " << i;
                EXPECT_EQ (a[i].event.note, b[i].event.note) << where << ", event " << i;
            }
        }
    }
}

TEST (Spine, AHostThatRoundsItsPositionExportsThePlainRender)
{
    const auto plain = renderClocked (1024, HostCase { "plain" }, true);
    const auto rounded = renderClocked (1024, HostCase { "1/1920", 0.0, 0.0, 1920 }, true);
    ASSERT_EQ (plain.audio.getNumSamples(), rounded.audio.getNumSamples());
    float peak = 0.0f, difference = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < plain.audio.getNumSamples(); ++i)
        {
            peak = std::max (peak, std::abs (plain.audio.getSample (ch, i)));
            difference = std::max (difference, std::abs (plain.audio.getSample (ch, i) - rounded.audio.getSample (ch, i)));
        }
    ASSERT_GT (peak, 0.1f);
    EXPECT_LT (20.0 * std::log10 (std::max (difference, 1.0e-12f) / peak), -80.0);
}

namespace
{
// The loudest difference between two stretches of audio, in dB below the
// first's peak.
double differenceDb (const juce::AudioBuffer<float>& a, int fromA, const juce::AudioBuffer<float>& b, int fromB, int length)
{
    float peak = 0.0f, difference = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const float x = a.getSample (ch, fromA + i), y = b.getSample (ch, fromB + i);
            peak = std::max (peak, std::abs (x));
            difference = std::max (difference, std::abs (x - y));
        }
    EXPECT_GT (peak, 0.1f);
    return 20.0 * std::log10 (std::max (difference, 1.0e-12f) / std::max (peak, 1.0e-12f));
}
} // namespace

TEST (Spine, PlayingFromABarSoundsAsTheStraightRenderOnceTailsHaveDied)
{
    // 120 BPM at 48 kHz: a bar is 96000 samples, so a bar starts on the same
    // sample of every render. Every lane and the skew are in use.
    constexpr int bar = 96000;
    auto host = [] (int block) {
        auto h = std::make_unique<grum::OfflineHost> (48000.0, block);
        moreLanes (*h);
        EXPECT_EQ (h->set ("skev", 0.6f), "");
        h->collectEvents = h->collectMidi = false;
        h->playHead().setTempo (120.0);
        return h;
    };
    auto straight = host (512);
    straight->render (14 * bar);

    // From bar 6, in a new instance: four bars on, what is heard is the straight render's.
    auto fromSix = host (300);
    fromSix->playHead().seek (4.0 * 6);
    fromSix->render (8 * bar);
    EXPECT_LT (differenceDb (straight->audio, 10 * bar, fromSix->audio, 4 * bar, 4 * bar), -80.0);

    // The same instance again, after idling for 3 s and after playing on
    // elsewhere: a start from bar 6 is a start from bar 6.
    for (int pass = 0; pass < 2; ++pass)
    {
        fromSix->playHead().setPlaying (false);
        fromSix->render (3 * 48000);
        fromSix->playHead().setPlaying (true);
        fromSix->playHead().seek (4.0 * 6);
        const auto at = (int) fromSix->position();
        fromSix->render (8 * bar);
        EXPECT_LT (differenceDb (straight->audio, 10 * bar, fromSix->audio, at + 4 * bar, 4 * bar), -80.0) << "pass " << pass;
    }
}
