#pragma once

// A host without a DAW: drives GrumProcessor through prepareToPlay and
// processBlock block by block with a simulated play head (playing, tempo,
// beat position), as a DAW does, and collects what comes out — audio, the
// live MIDI output and every chunk's events after the lanes. The `grum
// render` command, the processor tests and the benchmarks all run on it.
//
// Message thread (or any single thread): it is the host, so it owns the
// audio thread's calls too.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "PluginProcessor.h"
#include "lanes/ChunkObserver.h"
#include "sound/Rack.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace grum
{

// The transport a DAW would report: position in beats counted from an anchor
// in samples, so a long render never drifts; seeking or a new tempo moves the
// anchor. What it reports can be made to look like the hosts GRUM meets: a
// beat position (most DAWs), only the time in samples and the tempo (an LV2
// host that sends no time:beat), or a position only when the transport
// changes (LV2 as intended); positions rounded to 1/N quarter note and a
// tempo that is off by a seeded amount in every block.
class SimulatedPlayHead final : public juce::AudioPlayHead
{
public:
    enum class Reports
    {
        Beat,
        SamplesAndTempo,
        OnlyOnChange
    };

    explicit SimulatedPlayHead (double sampleRate) : rate (sampleRate) {}

    juce::Optional<PositionInfo> getPosition() const override;

    void seek (double beat) noexcept;    // jump to a beat position
    void setTempo (double bpm) noexcept; // from the current position on
    void setPlaying (bool on) noexcept
    {
        playing = on;
        changed = true;
    }
    void advance (int samples) noexcept; // after a block

    void setReports (Reports r) noexcept
    {
        reports = r;
        changed = true;
    }
    // Positions rounded to 1/perQuarter quarter note (0: exact).
    void setPpqRounding (int perQuarter) noexcept { ppqRound = perQuarter; }
    // Each block's reported tempo off by up to +-bpm, drawn from seed and block.
    void setBpmJitter (double bpm, std::uint64_t seed = 1) noexcept
    {
        jitter = bpm;
        jitterSeed = seed;
    }

    double beat() const noexcept { return anchorBeat + (double) sinceAnchor / rate * tempo / 60.0; }
    double bpm() const noexcept { return tempo; }
    bool isPlaying() const noexcept { return playing; }

private:
    double rate;
    double tempo = 126.0;
    double anchorBeat = 0.0;
    std::int64_t sinceAnchor = 0;
    std::int64_t timeInSamples = 0;
    std::int64_t blocks = 0;
    bool playing = true;
    bool changed = true; // since the last block: reported under OnlyOnChange
    Reports reports = Reports::Beat;
    int ppqRound = 0;
    double jitter = 0.0;
    std::uint64_t jitterSeed = 1;
};

struct PlayedEvent
{
    std::int64_t sample = 0; // from the start of the render
    Event event {};
    int source = 0; // 0 scheduled, 1 stutter retrigger
};

struct PlayedMidi
{
    std::int64_t sample = 0; // from the start of the render
    std::uint8_t bytes[3] {};
};

// Takes what a render produces block by block, so that a render of any
// length holds no more than one block (the command line's file writers and
// meters). Called after each block, never inside processBlock.
class RenderSink
{
public:
    virtual ~RenderSink() = default;
    // The mix of a kept block (not the closing block of finish()).
    virtual void audio (const float* left, const float* right, int n) = 0;
    // Each stem's samples of a kept block, with stems collected.
    virtual void stem (int stem, const float* left, const float* right, int n) = 0;
    virtual void midi (const PlayedMidi& m) = 0;
    virtual void event (const PlayedEvent& e) = 0;
};

class OfflineHost final : private ChunkObserver, private StemTap
{
public:
    OfflineHost (double sampleRate, int blockSize);
    ~OfflineHost() override;

    GrumProcessor& processor() noexcept { return *proc; }
    SimulatedPlayHead& playHead() noexcept { return head; }
    double sampleRate() const noexcept { return rate; }
    int blockSize() const noexcept { return block; }

    // Sets a parameter by ID to a plain value (a choice's index, 0/1 for a
    // switch). Returns "" or the reason it could not.
    juce::String set (const juce::String& id, float plainValue);
    // The same for any processor, as a host would set it (message thread).
    static juce::String setParameter (GrumProcessor& processor, const juce::String& id, float plainValue);

    // Hands the processor a MIDI buffer with no room reserved from now on,
    // as some hosts do.
    void useUnreservedMidiBuffer() { midiBuffer = juce::MidiBuffer(); }

    // What to collect. Collecting events happens inside processBlock, so a
    // real-time measurement turns it off.
    bool collectAudio = true;
    bool collectEvents = true;
    bool collectMidi = true;
    // Stems: each track after its inserts and hosted effect at its level, and
    // the echo's return (stems[0..5], stems[6]). Set before rendering.
    void collectStems (bool on);
    static constexpr int kStems = kNumLanes + 1;
    juce::AudioBuffer<float> stems[kStems];

    // With a sink, every block's audio, stems, MIDI and events go to it as
    // they are made and are not kept here (audio, stems, midi and events
    // stay empty); the collect flags still say what is made. Null: keep all.
    void setSink (RenderSink* s) noexcept { sink = s; }

    // Plays one host block of n samples (1 ... the block size given) at the
    // play head's position and moves the play head on.
    void renderBlock (int n);

    // Plays `samples` in blocks of the block size. Between blocks, every 100
    // ms of audio, it does what the processor's timer does on a host's
    // message thread: applies the kit that should be in force. With tempoTo
    // above 0 the tempo moves linearly from the play head's to tempoTo
    // across the render, set anew for every block as a DAW's automation does.
    void render (std::int64_t samples, double tempoTo = 0.0);

    // Stops the transport and plays one more block, whose note-offs end
    // everything still held at the render's end; its audio is not kept.
    void finish();

    // Samples the processor has been asked for (blocks after finish() excluded).
    std::int64_t position() const noexcept { return played; }

    // CPU time spent inside processBlock, in seconds: in all, and in the last block.
    double processSeconds() const noexcept { return cpuSeconds; }
    double lastBlockSeconds() const noexcept { return lastBlock; }

    // The last block's output: its first n samples, as renderBlock(n) left
    // them (a long render can be measured block by block without keeping it).
    const juce::AudioBuffer<float>& blockAudio() const noexcept { return buffer; }

    juce::AudioBuffer<float> audio; // 2 channels, position() samples
    std::vector<PlayedEvent> events;
    std::vector<PlayedMidi> midi;

    // Writes what was collected. Each returns "" or the reason it failed.
    juce::String writeWav (const juce::File& file, int bitsPerSample = 24) const;
    juce::String writeMidiFile (const juce::File& file) const; // 960 ticks per quarter, with the tempo
    juce::String writeEvents (const juce::File& file) const;   // one tab-separated line per event
    // One 24-bit WAV per stem into a folder: 1_KICK.wav ... 6_STAB.wav, 7_EKO.wav.
    juce::String writeStems (const juce::File& folder) const;

private:
    void chunkEvents (int offset, int n, const Event* e, const std::uint8_t* sources, int count) noexcept override;
    void track (int track, const float* left, const float* right, float level, int n) noexcept override;
    void echoReturn (const float* left, const float* right, int n) noexcept override;
    void appendStem (int stem, const float* left, const float* right, float gain, int n) noexcept;
    // Hands the sink what the block just played made, and forgets it.
    void flushToSink (bool keepAudio);
    bool stemsOn = false;
    std::int64_t stemLength[kStems] {};
    RenderSink* sink = nullptr;

    double rate;
    int block;
    std::unique_ptr<GrumProcessor> proc;
    SimulatedPlayHead head;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midiBuffer;
    std::int64_t played = 0;
    std::int64_t blockStart = 0;
    double cpuSeconds = 0.0;
    double lastBlock = 0.0;
    double renderTempo = 126.0; // the tempo the MIDI file carries
    std::int64_t nextKitCheck = 0;
};

} // namespace grum
