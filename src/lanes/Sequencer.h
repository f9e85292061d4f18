#pragma once

// Turns the conductor's bar states into the sample-accurate events of one
// render chunk: the step clock with its continuity across blocks, the
// two-slot bar cache, the per-step chance rolls, swing, micro-timing and the
// STAB delay, and the event table (notes, velocities, gates).
//
// Audio thread only. Fixed-size members, never allocates; nothing here draws
// from an unseeded source, so the same song position gives the same events.

#include <cstdint>

#include "conductor/Conductor.h"
#include "conductor/Types.h"
#include "lanes/ChunkClock.h"

namespace grum
{

class Sequencer
{
public:
    // The note each track plays when it has no pitch of its own (BAS and STAB
    // at the default root G).
    static constexpr int noteForLane (int lane) noexcept
    {
        return lane >= 0 && lane < kNumLanes ? kLaneDefaultNote[lane] : 0;
    }

    // Forgets the step clock and empties both cache slots (prepareToPlay).
    void prepare() noexcept;

    // Empties both cache slots, so the next chunk asks the conductor again.
    void invalidateCache() noexcept;

    // How far a host's position may lie from where the last chunk ended and
    // still continue it, in steps: hosts round their positions (to 1/1920 or
    // 1/960 of a quarter note, up to half that either way) and add
    // floating-point drift. Following each rounded position would move notes
    // by several samples every block.
    static constexpr double kContinuitySteps = 1.0 / 64.0;
    // A move up to this many steps is the host correcting its clock, not a
    // jump: no step is lost or played twice across it (the lanes use the
    // same 0.05 beats).
    static constexpr double kCorrectionSteps = 0.2;
    // A start (or a jump) this close to a step boundary starts on it: a
    // frame in whole samples lies within a sample of the exact place, a beat
    // in ticks of 1/1920 quarter note within a tick (rounded or cut down).
    static constexpr double kBoundarySamples = 1.0 + 1.0e-6;
    static constexpr double kBoundarySteps = 4.0 / 1920.0 * (1.0 + 1.0e-6);

    // Places a playing chunk of n samples whose start the host gives as step
    // position x0 (4 x beats). When x0 continues the previous chunk (within
    // kContinuitySteps) the chunk keeps counting on from it, so a rounding or
    // drifting host neither moves, drops nor doubles a step.
    ChunkClock place (double x0, int n, double stepsPerSample) noexcept;

    // Like place(), but the chunk (at most maxN samples) also ends at the end
    // of its control segment: the next multiple of ChunkClock::kGrid samples
    // from the anchor. The segment and its bar are filled in.
    ChunkClock placeOnGrid (double x0, int maxN, double stepsPerSample) noexcept;

    // Samples counted from the start of playback to the end of the last placed chunk,
    // and whether the step clock is running (a chunk was placed since the
    // last stop()).
    std::int64_t samplesSinceAnchor() const noexcept { return sinceStart; }
    // The song's sample count at the end of the last placed chunk.
    std::int64_t songSampleNow() const noexcept { return songOrigin + sinceStart; }
    bool running() const noexcept { return haveNextStep; }

    // A chunk without scheduling (stopped, or no usable tempo): the next
    // playing chunk starts the step clock afresh from the host's position.
    void stop() noexcept { haveNextStep = false; }

    // Schedules the events of a placed chunk into out (room for kMaxEvents),
    // sorted by offset, and returns their count. Also refreshes the
    // current-bar copy.
    int schedule (const ChunkClock& chunk, const Settings& s, int rootNote, float swing, Event* out) noexcept;

    // The state of bar b through the cache: the conductor is asked only when
    // slot (b & 1) does not hold b.
    const BarState& barState (std::int64_t bar, const Settings& s) noexcept;

    // The bar that holds the last step of the last chunk's window.
    const BarState& currentBar() const noexcept { return current; }

    // While stopped: the current-bar copy becomes the bar the song would
    // play there (bar 0 before anything played) under the settings in force,
    // so a new song or a restored state shows before it plays. The conductor
    // is asked only when the cache no longer holds that bar.
    void showStopped (const Settings& s) noexcept;

    std::int64_t cacheKey (int slot) const noexcept { return cache[slot & 1].bar; }
    std::uint64_t cacheInvalidations() const noexcept { return invalidations; }

    Conductor conductor;

private:
    // Moves the anchor when x0 does not continue the last chunk or the tempo changed.
    void anchorAt (double x0, double stepsPerSample) noexcept;

    BarState cache[2] {};
    BarState current {};
    std::uint64_t invalidations = 0;

    // The step clock: the anchor, and how far the chunks have counted since
    // playback started or jumped (a tempo change moves only the anchor).
    bool haveNextStep = false;
    double anchorStep = 0.0;
    std::int64_t anchorSample = 0;
    double anchorStepsPerSample = 0.0;
    std::int64_t sinceStart = 0;
    std::int64_t songOrigin = 0;
    double playedUntil = -1.0e300; // for the chunk after a correction
    double reached = -1.0e300;     // the furthest step position played since the start or jump
};

} // namespace grum
