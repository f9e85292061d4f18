#include "midi/SongExport.h"

#include "lanes/LaneStage.h"
#include "lanes/MidiOut.h"
#include "lanes/Sequencer.h"
#include "midi/Smf.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace grum
{

namespace
{
// Collects one track's live MIDI messages at their sample on the song clock.
struct TrackSink final : MidiSink
{
    smf::TrackOut* track = nullptr;
    std::int64_t chunkStart = 0;
    double ticksPerSample = 0.0;
    std::int64_t notes = 0;

    void send (int sample, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) noexcept override
    {
        // The same conversion as the renderer's MIDI file: a message's tick is
        // its sample's time rounded to the nearest tick.
        const auto tick = (std::int64_t) std::round ((double) (chunkStart + sample) * ticksPerSample);
        track->channel (tick, status, d1, d2);
        if ((status & 0xF0) == 0x90)
            ++notes;
    }
};
} // namespace

std::string sectionMarker (Phase phase, int arcIndex)
{
    return std::string (phaseName (phase)) + " \xc2\xb7 b\xc3\xa5ge " + std::to_string (arcIndex + 1);
}

SongExport exportSong (const SongSetup& setup, std::int64_t bars, const std::string& header)
{
    SongExport result;
    bars = std::max<std::int64_t> (bars, 0);
    const double bpm = std::clamp (std::isfinite (setup.bpm) ? setup.bpm : 126.0, 20.0, 400.0);
    const double rate = setup.sampleRate > 0.0 ? setup.sampleRate : 48000.0;
    constexpr int tpq = SongExport::kTicksPerQuarter;

    std::vector<smf::TrackOut> tracks (1 + kNumLanes);
    auto& conductorTrack = tracks[0];
    conductorTrack.meta (0, 0x03, "GRUM");
    conductorTrack.tempo (0, bpm);
    conductorTrack.timeSignature (0, 4, 4);
    if (! header.empty())
        conductorTrack.meta (0, 0x01, header);
    for (int t = 0; t < kNumLanes; ++t)
        tracks[(size_t) t + 1].meta (0, 0x03, laneName (t));

    // The big pieces live on the heap: the conductor and its cache are large.
    auto sequencer = std::make_unique<Sequencer>();
    auto lanes = std::make_unique<LaneStage>();
    // One live-MIDI tracker per track, so that every note-off lands in its
    // instrument's track. Per track or per channel is the same thing except
    // when two drum tracks share channel 10 and a key (then live MIDI ends
    // one with the other); the tracks never play the same key.
    MidiOut outs[kNumLanes];
    TrackSink sinks[kNumLanes];
    const double ticksPerSample = bpm / 60.0 * tpq / rate;
    for (int t = 0; t < kNumLanes; ++t)
    {
        sinks[t].track = &tracks[(size_t) t + 1];
        sinks[t].ticksPerSample = ticksPerSample;
    }

    sequencer->prepare();
    lanes->prepare (rate);
    lanes->banor.notesOnly = true;
    for (int b = 0; b < kNumBanor; ++b)
        lanes->banor.lane[b] = setup.lanes[b];

    const Settings& s = setup.settings;
    const double stepsPerSample = (bpm / 60.0) * 4.0 / rate;
    // As the renderer counts its length: the samples that hold the bars.
    const auto total = (std::int64_t) std::ceil ((double) bars * 4.0 * 60.0 / bpm * rate - 1.0e-6);

    Event events[kMaxEvents];
    std::uint8_t sources[kMaxEvents];
    Event mine[kMaxEvents];

    // The markers come from the bar states the sequencer computes anyway.
    std::int64_t markedBar = -1;
    Phase lastPhase = Phase::INTRO;
    int lastArc = -1;
    std::int64_t lastArcStart = -1;
    auto mark = [&] (std::int64_t bar) {
        while (markedBar < bar && markedBar + 1 < bars)
        {
            const std::int64_t b = ++markedBar;
            const BarState& st = sequencer->barState (b, s);
            const auto& c = sequencer->conductor;
            const Section* arc = st.arcIndex == 0 ? c.arc0 : c.arcN;
            const int count = std::clamp (st.arcIndex == 0 ? c.arc0Count : c.arcNCount, 0, kMaxSections);
            bool starts = b == 0 || st.phase != lastPhase || st.arcIndex != lastArc || st.arcStart != lastArcStart;
            for (int k = 0; ! starts && k < count; ++k)
                starts = arc[k].start == b - st.arcStart;
            if (starts)
            {
                conductorTrack.meta (b * 4 * tpq, 0x06, sectionMarker (st.phase, st.arcIndex));
                ++result.markers;
            }
            lastPhase = st.phase;
            lastArc = st.arcIndex;
            lastArcStart = st.arcStart;
        }
    };

    std::int64_t at = 0;
    while (at < total)
    {
        const double x0 = (double) at * stepsPerSample;
        const int maxN = (int) std::min<std::int64_t> (Banor::kChunk, total - at);
        const ChunkClock chunk = sequencer->placeOnGrid (x0, maxN, stepsPerSample);
        int count = sequencer->schedule (chunk, s, setup.rootNote, setup.swing, events);
        const BarState& bar = sequencer->barState (chunk.segmentBar, s);
        count = lanes->apply (chunk, true, bpm, bar, events, sources, count);

        for (int t = 0; t < kNumLanes; ++t)
        {
            int n = 0;
            for (int i = 0; i < count; ++i)
                if (events[i].lane == t)
                    mine[n++] = events[i];
            sinks[t].chunkStart = at;
            outs[t].chunk (mine, n, chunk.n, setup.midiLayout, sinks[t]);
        }
        mark (std::min<std::int64_t> ((std::int64_t) std::floor (chunk.endStep() / 16.0), bars - 1));
        at += chunk.n;
    }
    mark (bars - 1);

    // What still sounds ends where the song ends.
    for (int t = 0; t < kNumLanes; ++t)
    {
        sinks[t].chunkStart = total;
        outs[t].endAll (sinks[t], 0);
        result.notes += sinks[t].notes;
    }

    const auto endTick = (std::int64_t) std::round ((double) total * ticksPerSample);
    result.bytes = smf::write (tpq, tracks, endTick);
    return result;
}

} // namespace grum
