#pragma once

// Where each block starts on the song clock, from whatever the host says.
//
// Hosts differ in what they tell a plug-in: most give a beat position with
// every block; some give only the time in samples and a tempo (an LV2 host
// that sends no time:beat); some speak only when the transport changes and
// expect the plug-in to keep time in between (LV2 as intended). The rule:
//
//   1. a beat position when the host gives one;
//   2. otherwise the time in samples, turned into beats at the tempo;
//   3. otherwise, when the last block played and the host now says nothing
//      about where it is, the clock runs on from where the last block ended
//      at the last tempo, until the host says otherwise (a new position, or
//      that it has stopped).
//
// The stand-alone clock lives here too: SPELA starts it at beat 0, TEMPO
// drives it.
//
// Plain data, audio thread only, never allocates.

#include <cstdint>

namespace grum
{

// What a host's play head said about one block. Any part may be missing.
struct HostPosition
{
    bool available = false; // the host answered at all
    bool playing = false;
    bool hasBpm = false;
    double bpm = 0.0;
    bool hasBeat = false;
    double beat = 0.0; // quarter notes since the song's start
    bool hasSamples = false;
    std::int64_t samples = 0; // samples since the song's start
};

class HostClock
{
public:
    // Which rule placed the last block.
    enum class Source
    {
        Stopped,
        Beat,
        Samples,
        FreeRunning,
        Standalone
    };

    struct Block
    {
        bool playing = false;
        double startBeat = 0.0; // where the block starts, in quarter notes
        double bpm = 126.0;     // limited to kMinBpm ... kMaxBpm
        Source source = Source::Stopped;
    };

    static constexpr double kMinBpm = 20.0, kMaxBpm = 400.0;

    // Sets the sample rate (44100 for none) and forgets the running clock.
    void prepare (double sampleRate) noexcept;

    // A block of numSamples in a host. tempoParam is the tempo used when the
    // host gives none.
    Block follow (const HostPosition& host, double tempoParam, int numSamples) noexcept;

    // A block of the stand-alone clock: runs while spela is on, from beat 0
    // at each start, at tempoParam.
    Block standalone (bool spela, double tempoParam, int numSamples) noexcept;

    bool running() const noexcept { return wasPlaying; }
    double nextBeat() const noexcept { return endBeat; }

private:
    Block advance (Block b, int numSamples) noexcept;

    double rate = 44100.0;
    bool wasPlaying = false;
    double endBeat = 0.0;   // where the last playing block ended
    double lastBpm = 126.0; // its tempo
    double standaloneBeat = 0.0;
};

} // namespace grum
