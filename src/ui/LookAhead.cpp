/*
 * Keeps a window of kBars upcoming bars, each with its phase and arc index, computed by a
 * Conductor of its own. It also finds the first bar in the window where a DROPP begins. update
 * either slides the window forward, keeping the bars it still covers, or rebuilds it. The phase of
 * the bar just before the window is kept, so a drop at the window's first bar can be told apart
 * from one already under way.
 */
#include "ui/LookAhead.h"

#include <algorithm>

namespace grum
{

LookAhead::LookAhead() : conductor (std::make_unique<Conductor>())
{
    bars.reserve (kBars);
}

LookAhead::~LookAhead() = default;

std::int64_t LookAhead::barsComputed() const noexcept
{
    return conductor->barsComputed();
}

bool LookAhead::update (const Settings& song, std::int64_t from)
{
    from = std::max<std::int64_t> (from, 0);
    const bool sameSongAsBefore = valid && sameSong (song, last);
    if (sameSongAsBefore && from == start && (int) bars.size() == kBars)
        return false;

    const std::vector<Bar> old = sameSongAsBefore ? bars : std::vector<Bar> {};
    const std::int64_t oldStart = start;

    // A jump forward of exactly kBars still slides: every old bar is erased, but `before` comes
    // from the last old bar instead of another conductor call.
    if (! sameSongAsBefore || from < start || from > start + kBars)
    {
        bars.clear();
        start = from;
        before = from > 0 ? conductor->stateForBar (from - 1, song).phase : Phase::INTRO;
    }
    else
    {
        const auto gone = (size_t) (from - start);
        if (gone > 0)
            before = bars[gone - 1].phase;
        bars.erase (bars.begin(), bars.begin() + (std::ptrdiff_t) std::min (gone, bars.size()));
        start = from;
    }
    last = song;
    valid = true;

    // Only bars after the last one computed: the conductor steps forward.
    while ((int) bars.size() < kBars)
    {
        const auto& s = conductor->stateForBar (start + (std::int64_t) bars.size(), song);
        bars.push_back ({ s.phase, s.arcIndex });
    }

    drop = -1;
    for (int i = 0; i < kBars; ++i)
    {
        const Phase previous = i == 0 ? before : bars[(size_t) i - 1].phase;
        if (bars[(size_t) i].phase == Phase::DROPP && previous != Phase::DROPP)
        {
            drop = i;
            break;
        }
    }
    // The window counts as unchanged only if it starts at the same bar and every bar's phase and
    // arc are equal.
    return ! (oldStart == start && old == bars);
}

} // namespace grum
