/*
 * Turns each block's play-head report into a start beat, a tempo and a source, following the beat,
 * then samples, then free-running. A separate stand-alone clock is driven by SPELA and TEMPO.
 * Every path ends in advance(), which records whether the block played and where it ended; that
 * state lets the next block run on when the host goes quiet. prepare() must run before any block,
 * because it sets the rate used in every conversion.
 */
#include "lanes/HostClock.h"

#include <algorithm>
#include <cmath>

namespace grum
{

namespace
{
double limitBpm (double bpm) noexcept
{
    // A non-finite tempo falls back to 126; a finite one is clamped into 20 ... 400.
    return std::isfinite (bpm) ? std::clamp (bpm, HostClock::kMinBpm, HostClock::kMaxBpm) : 126.0;
}
} // namespace

void HostClock::prepare (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    // Cleared so that the first block after prepare can neither free-run nor continue the
    // stand-alone count.
    wasPlaying = false;
    endBeat = 0.0;
    standaloneBeat = 0.0;
}

HostClock::Block HostClock::advance (Block b, int numSamples) noexcept
{
    wasPlaying = b.playing;
    if (b.playing)
    {
        // For example, startBeat 8 with 44100 samples at 44100 Hz and 120 bpm gives 8 + 1 * 2 =
        // 10.
        endBeat = b.startBeat + (double) std::max (0, numSamples) / rate * b.bpm / 60.0;
        lastBpm = b.bpm;
    }
    return b;
}

HostClock::Block HostClock::follow (const HostPosition& host, double tempoParam, int numSamples) noexcept
{
    Block b;
    if (! host.available)
    {
        // Silence from a host that was playing: keep time ourselves.
        if (wasPlaying)
        {
            b.playing = true;
            b.startBeat = endBeat;
            // lastBpm was stored from an already limited b.bpm.
            b.bpm = lastBpm;
            b.source = Source::FreeRunning;
        }
        else
            b.bpm = limitBpm (tempoParam);
        return advance (b, numSamples);
    }

    const bool hostBpm = host.hasBpm && std::isfinite (host.bpm) && host.bpm > 0.0;
    b.bpm = limitBpm (hostBpm ? host.bpm : tempoParam);

    if (! host.playing)
        return advance (b, numSamples);

    b.playing = true;
    if (host.hasBeat && std::isfinite (host.beat))
    {
        b.startBeat = host.beat;
        b.source = Source::Beat;
    }
    else if (host.hasSamples)
    {
        // For example, 88200 samples at 44100 Hz and 120 bpm is 2 seconds, which is 4 beats.
        b.startBeat = (double) host.samples / rate * b.bpm / 60.0;
        b.source = Source::Samples;
    }
    else if (wasPlaying)
    {
        // Playing, but not where: run on, at the tempo the host now gives.
        b.startBeat = endBeat;
        b.source = Source::FreeRunning;
    }
    else
        b.playing = false; // nothing to start from
    return advance (b, numSamples);
}

HostClock::Block HostClock::standalone (bool spela, double tempoParam, int numSamples) noexcept
{
    Block b;
    b.bpm = limitBpm (tempoParam);
    if (spela)
    {
        // wasPlaying is shared with follow(), so any stopped block, whichever path produced it,
        // restarts this count at 0.
        if (! wasPlaying)
            standaloneBeat = 0.0; // the first step played is step 0
        b.playing = true;
        b.startBeat = standaloneBeat;
        b.source = Source::Standalone;
        // The unlimited tempo, as the parameter gives it.
        standaloneBeat += (double) std::max (0, numSamples) / rate * tempoParam / 60.0;
    }
    return advance (b, numSamples);
}

} // namespace grum
