/*
 * Runs the processor with no real host, block by block, and records what it produces.
 * SimulatedPlayHead reports tempo, position and play state in one of several modes. OfflineHost
 * registers itself as the processor's chunk observer and, on request, its stem tap, so
 * chunkEvents, track and echoReturn are called from inside processBlock. render() steps tempo
 * ramps and the kit check between blocks. finish() plays one closing block with the head stopped,
 * then trims the buffers. The write methods turn what was kept into WAV, MIDI, stem and event
 * files; with a sink set, each block's output goes to the sink instead.
 */
#include "lanes/OfflineHost.h"

#include "conductor/Types.h"

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>

namespace grum
{

namespace
{
// Seconds of CPU used by the calling thread alone, with the seconds and nanoseconds fields joined
// into one double.
double threadCpuSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}
} // namespace

juce::Optional<juce::AudioPlayHead::PositionInfo> SimulatedPlayHead::getPosition() const
{
    // With OnlyOnChange the head reports a position only in the block after a seek or tempo
    // change, because advance() clears changed after every block.
    if (reports == Reports::OnlyOnChange && ! changed)
        return {};

    double reportedBpm = tempo;
    // The reported tempo wobbles while the head's own tempo stays exact. The offset is drawn from
    // a generator seeded by the block count, so a given block always gets the same offset: unit
    // 0.75 with jitter 0.5 gives 0.5 × 0.5 = +0.25 bpm.
    if (jitter > 0.0)
        reportedBpm += jitter * (2.0 * Rng (derive (jitterSeed, (std::uint64_t) blocks, 77)).unit() - 1.0);
    double ppq = beat();
    // Rounds the beat to a grid of 1/ppqRound. For example, 1.00052 at 960 gives 960.4992, which
    // rounds to 960, so the beat reported is 1.0.
    if (ppqRound > 0)
        ppq = std::round (ppq * ppqRound) / ppqRound;

    PositionInfo info;
    info.setBpm (reportedBpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setIsPlaying (playing);
    // In this mode no ppq is given, only a frame derived from the beat at the exact tempo. Beat 8
    // at 120 bpm and 48000 Hz gives 8 × 0.5 s × 48000 = 192000.
    if (reports == Reports::SamplesAndTempo)
    {
        // The host's frame since the song's start, as a constant tempo puts it.
        const auto frame = (std::int64_t) std::llround (ppq * 60.0 / tempo * rate);
        info.setTimeInSamples (frame);
        info.setTimeInSeconds ((double) frame / rate);
        return info;
    }
    // The bar start assumes 4/4, so ppq 9.5 gives 8. timeInSamples counts every block since
    // construction, including stopped ones.
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
    info.setTimeInSamples (timeInSamples);
    info.setTimeInSeconds ((double) timeInSamples / rate);
    return info;
}

// Moves the beat anchor outright; changed lets the next getPosition report under OnlyOnChange.
void SimulatedPlayHead::seek (double b) noexcept
{
    anchorBeat = b;
    sinceAnchor = 0;
    changed = true;
}

// Anchors at the current beat() before the new tempo takes effect. changed is set only when the
// tempo really differs, and a change already flagged in this block stays flagged.
void SimulatedPlayHead::setTempo (double bpm) noexcept
{
    anchorBeat = beat();
    sinceAnchor = 0;
    changed = changed || bpm != tempo;
    tempo = bpm;
}

// sinceAnchor grows only while playing, so a stopped head keeps its beat while timeInSamples still
// runs.
void SimulatedPlayHead::advance (int samples) noexcept
{
    timeInSamples += samples;
    if (playing)
        sinceAnchor += samples;
    ++blocks;
    changed = false;
}

//==============================================================================
OfflineHost::OfflineHost (double sampleRate, int blockSize)
    : rate (sampleRate), block (std::max (1, blockSize)), proc (std::make_unique<GrumProcessor>()), head (sampleRate)
{
    // The play head, observer and rate are all in place before prepareToPlay is called.
    proc->setPlayHead (&head);
    proc->setChunkObserver (this);
    proc->setRateAndBufferSizeDetails (rate, block);
    proc->prepareToPlay (rate, block);
    buffer.setSize (2, block);
    // Room for the MIDI of the busiest block, so processBlock never grows it.
    midiBuffer.ensureSize ((size_t) 64 * 1024);
    events.reserve (1 << 16);
    midi.reserve (1 << 16);
}

OfflineHost::~OfflineHost()
{
    // Detaches the tap, observer and play head before releasing resources, because all three point
    // into this object.
    proc->soundRack().setStemTap (nullptr);
    proc->setChunkObserver (nullptr);
    proc->setPlayHead (nullptr);
    proc->releaseResources();
}

juce::String OfflineHost::set (const juce::String& id, float plainValue)
{
    return setParameter (*proc, id, plainValue);
}

juce::String OfflineHost::setParameter (GrumProcessor& processor, const juce::String& id, float plainValue)
{
    // Returns an empty string on success, or a message otherwise. The plain value is checked
    // against the parameter's range, then converted to 0..1 before being set.
    auto* p = processor.parameters().getParameter (id);
    if (p == nullptr)
        return "unknown parameter \"" + id + "\"";
    const auto range = p->getNormalisableRange();
    if (! std::isfinite (plainValue) || plainValue < range.start || plainValue > range.end)
        return id + " takes values from " + juce::String (range.start) + " to " + juce::String (range.end);
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    return {};
}

// The sample is blockStart, plus the chunk's offset in the block, plus the event's offset in the
// chunk, so every event lands on the render's running count.
void OfflineHost::chunkEvents (int offset, int, const Event* e, const std::uint8_t* sources, int count) noexcept
{
    if (! collectEvents)
        return;
    // The vector was reserved; a render longer than its room grows it here,
    // which only the offline host may do.
    for (int i = 0; i < count; ++i)
        events.push_back ({ blockStart + offset + e[i].offset, e[i], sources[i] });
}

void OfflineHost::collectStems (bool on)
{
    stemsOn = on;
    proc->soundRack().setStemTap (on ? this : nullptr);
}

void OfflineHost::appendStem (int stem, const float* left, const float* right, float gain, int n) noexcept
{
    // Only the offline host grows its buffers inside a block.
    auto& b = stems[stem];
    const auto at = stemLength[stem];
    // Grows to at least double the current size plus 4096, keeping what is there. An empty stem
    // receiving 512 samples grows to 4096.
    if (b.getNumSamples() < at + n)
        b.setSize (2, (int) std::max<std::int64_t> (at + n, 2 * (std::int64_t) b.getNumSamples() + 4096), true, true, true);
    for (int i = 0; i < n; ++i)
    {
        b.setSample (0, (int) at + i, left[i] * gain);
        b.setSample (1, (int) at + i, right[i] * gain);
    }
    stemLength[stem] = at + n;
}

void OfflineHost::track (int t, const float* left, const float* right, float level, int n) noexcept
{
    // Tracks outside 0..kNumLanes-1 are dropped. The echo return goes to the stem after the last
    // track.
    if (t >= 0 && t < kNumLanes)
        appendStem (t, left, right, level, n);
}

void OfflineHost::echoReturn (const float* left, const float* right, int n) noexcept
{
    appendStem (kNumLanes, left, right, 1.0f, n);
}

void OfflineHost::renderBlock (int n)
{
    // n is limited to 1..block, and the buffer is resized without reallocating.
    n = juce::jlimit (1, block, n);
    buffer.setSize (2, n, false, false, true);
    midiBuffer.clear();
    // blockStart fixes the position of everything collected during this block. renderTempo follows
    // the head only while playing, so the MIDI file gets the last tempo that was played.
    blockStart = played;
    if (head.isPlaying())
        renderTempo = head.bpm();

    // This thread's CPU time, not the wall clock: on a busy machine another
    // process's turn would otherwise count as ours.
    const double t0 = threadCpuSeconds();
    proc->processBlock (buffer, midiBuffer);
    lastBlock = threadCpuSeconds() - t0;
    cpuSeconds += lastBlock;

    if (collectMidi)
        for (const auto m : midiBuffer)
        {
            PlayedMidi pm;
            pm.sample = blockStart + m.samplePosition;
            // At most three bytes of each message are copied.
            for (int i = 0; i < std::min (3, m.numBytes); ++i)
                pm.bytes[i] = m.data[i];
            midi.push_back (pm);
        }
    // With a sink, this block's MIDI, events, audio and stems are handed over and cleared.
    // Otherwise audio accumulates here, doubling its size when it runs out of room.
    if (sink != nullptr)
        flushToSink (collectAudio);
    else if (collectAudio)
    {
        if (audio.getNumSamples() < played + n)
            audio.setSize (2, (int) std::max<std::int64_t> (played + n, 2 * (std::int64_t) audio.getNumSamples()), true, true, true);
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, (int) played, buffer, ch, 0, n);
    }
    played += n;
    head.advance (n);
}

void OfflineHost::flushToSink (bool keepAudio)
{
    for (const auto& m : midi)
        sink->midi (m);
    midi.clear();
    for (const auto& e : events)
        sink->event (e);
    events.clear();
    if (keepAudio)
        sink->audio (buffer.getReadPointer (0), buffer.getReadPointer (1), buffer.getNumSamples());
    for (int s = 0; s < kStems && stemsOn; ++s)
    {
        if (keepAudio && stemLength[s] > 0)
            sink->stem (s, stems[s].getReadPointer (0), stems[s].getReadPointer (1), (int) stemLength[s]);
        stemLength[s] = 0;
    }
}

void OfflineHost::render (std::int64_t samples, double tempoTo)
{
    // The ramp is linear in the samples rendered before each block and changes once per block.
    // From 120 to 140 over 48000 samples, a block starting at 24000 gets 130. A tempoTo of 0 or
    // less leaves the tempo unchanged.
    const double tempoFrom = head.bpm();
    const std::int64_t from = played;
    if (sink == nullptr && collectAudio && audio.getNumSamples() < played + samples)
        audio.setSize (2, (int) (played + samples), true, true, true);
    // The processor's 100 ms kit timer runs on a message thread; here it runs
    // between blocks, every 100 ms of rendered audio.
    const auto timerPeriod = std::max<std::int64_t> (1, (std::int64_t) (rate * 0.1));
    for (std::int64_t left = samples; left > 0; left -= block)
    {
        // followKit runs at the first block and then at the first block start at or past each 100
        // ms mark. At 48000 Hz that mark comes every 4800 samples.
        if (played >= nextKitCheck)
        {
            proc->followKit();
            nextKitCheck = played + timerPeriod;
        }
        if (tempoTo > 0.0)
            head.setTempo (tempoFrom + (tempoTo - tempoFrom) * (double) (played - from) / (double) samples);
        renderBlock ((int) std::min<std::int64_t> (block, left));
    }
}

void OfflineHost::finish()
{
    // The closing block lets the processor send its note-offs. Its audio is not kept and played is
    // set back, so the render's length is unchanged; with a sink, flushToSink(false) passes on its
    // MIDI and events but no audio.
    head.setPlaying (false);
    const bool keepAudio = collectAudio;
    collectAudio = false;
    const auto end = played;
    renderBlock (block);
    played = end; // the closing block only ends notes
    collectAudio = keepAudio;
    if (sink != nullptr)
        return; // the sink had every kept block; the closing block gave it its MIDI
    // The stem tap may have appended the closing block's audio, so each stem is cut back to at
    // most played.
    audio.setSize (2, (int) played, true, false, true);
    if (stemsOn)
        for (int s = 0; s < kStems; ++s)
        {
            stemLength[s] = std::min (stemLength[s], played);
            stems[s].setSize (2, (int) stemLength[s], true, false, true);
        }
}

//==============================================================================
juce::String OfflineHost::writeWav (const juce::File& file, int bitsPerSample) const
{
    // Deleted first because JUCE's FileOutputStream writes at the end of an existing file.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return "cannot write " + file.getFullPathName();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, bitsPerSample, {}, 0));
    if (writer == nullptr)
        return "cannot write a " + juce::String (bitsPerSample) + "-bit WAV file";
    (void) stream.release(); // the writer owns it now
    if (! writer->writeFromAudioSampleBuffer (audio, 0, (int) played))
        return "cannot write " + file.getFullPathName();
    return {};
}

juce::String OfflineHost::writeMidiFile (const juce::File& file) const
{
    // A sample becomes ticks as seconds × bpm/60 × 960. At 48000 Hz and 120 bpm, sample 24000 is
    // 0.5 s, 1 beat, 960 ticks. The single tempo event is 60,000,000/120 = 500000 µs per quarter
    // note.
    constexpr int kTicks = 960;
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60000000.0 / renderTempo)), 0.0);
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    for (const auto& m : midi)
    {
        const double ticks = std::round ((double) m.sample / rate * renderTempo / 60.0 * kTicks);
        track.addEvent (juce::MidiMessage (m.bytes[0], m.bytes[1], m.bytes[2]), ticks);
    }
    // The end of track falls at the render's length, or later if an event lies beyond it.
    const double end = std::round ((double) played / rate * renderTempo / 60.0 * kTicks);
    track.addEvent (juce::MidiMessage::endOfTrack(), std::max (end, track.getEndTime()));

    juce::MidiFile out;
    out.setTicksPerQuarterNote (kTicks);
    out.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    // Written as a type-1 MIDI file with its one track.
    if (! stream.openedOk() || ! out.writeTo (stream, 1))
        return "cannot write " + file.getFullPathName();
    return {};
}

juce::String OfflineHost::writeStems (const juce::File& folder) const
{
    if (! folder.isDirectory() && ! folder.createDirectory())
        return "cannot make the folder " + folder.getFullPathName();
    juce::WavAudioFormat wav;
    for (int s = 0; s < kStems; ++s)
    {
        // Files are numbered from 1, with the track's name or EKO for the echo stem, and are
        // always 24-bit.
        const juce::String name = juce::String (s + 1) + "_" + (s < kNumLanes ? juce::String (laneName (s)) : juce::String ("EKO")) + ".wav";
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (! stream->openedOk())
            return "cannot write " + file.getFullPathName();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
        if (writer == nullptr)
            return "cannot write " + file.getFullPathName();
        (void) stream.release(); // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (stems[s], 0, stems[s].getNumSamples()))
            return "cannot write " + file.getFullPathName();
    }
    return {};
}

juce::String OfflineHost::writeEvents (const juce::File& file) const
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (! stream.openedOk())
        return "cannot write " + file.getFullPathName();
    // Each event becomes one tab-separated line of sample, lane, note, velocity, open, length and
    // source.
    char line[160];
    for (const auto& p : events)
    {
        const auto& e = p.event;
        std::snprintf (line, sizeof line, "%lld\t%d\t%d\t%.6f\t%d\t%d\t%d\n", (long long) p.sample, (int) e.lane,
                       (int) e.note, (double) e.velocity, e.open ? 1 : 0, (int) e.length, p.source);
        stream.writeText (line, false, false, nullptr);
    }
    stream.flush();
    // Success is judged from the stream's status after flushing.
    return stream.getStatus().wasOk() ? juce::String() : "cannot write " + file.getFullPathName();
}

} // namespace grum
