#pragma once

// What is coming: the phase of each of the next bars and where the arcs turn,
// from a conductor of its own. The conductor is a pure function of the song's
// settings and the bar, so the editor can read the future without touching
// the audio thread's conductor. Plain C++, message thread only.

#include "conductor/Conductor.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace grum
{

class LookAhead
{
public:
    static constexpr int kBars = 64;

    struct Bar
    {
        Phase phase = Phase::INTRO;
        std::int32_t arcIndex = 0;
        bool operator== (const Bar& o) const noexcept { return phase == o.phase && arcIndex == o.arcIndex; }
    };

    LookAhead();
    ~LookAhead();

    // Brings the window [max(from, 0), +kBars) up to date. Bars already known
    // are kept while the song stays the same, so a playing song steps the
    // conductor one bar at a time; a new song or a jump back starts again.
    // Returns true when the window's contents changed.
    bool update (const Settings& song, std::int64_t from);

    std::int64_t first() const noexcept { return start; }
    const Bar& bar (int i) const noexcept { return bars[(size_t) i]; } // i in 0 .. kBars - 1
    // Bars from the window's start to the first DROPP that begins in it
    // (the window's first bar counts only when the bar before it was not a
    // DROPP too), or -1 when none does.
    int nextDrop() const noexcept { return drop; }

    // Bars the conductor computed since construction (for tests).
    std::int64_t barsComputed() const noexcept;

private:
    std::unique_ptr<Conductor> conductor;
    Settings last {};
    bool valid = false;
    std::int64_t start = 0;
    std::vector<Bar> bars;       // from `start`, at most kBars + 1 (one before)
    Phase before = Phase::INTRO; // the phase of bar start - 1
    int drop = -1;
};

} // namespace grum
