/*
 * Measures how a factory song plays with every other control at its default. A fresh conductor is
 * asked for bars 0, 1, 2 and so on in turn, so each call steps forward exactly one bar. For each
 * bar the code counts the tracks that sound, notes the first DROPP bar, and tracks runs of thin
 * bars. Per-track counts are then turned into shares of the bars played.
 */
#include "FactorySongs.h"

#include "Conductor.h"

#include <memory>

namespace grum
{

// Seeds picked per style from the first 150 (DIMMA: 150-700) by the figures
// below, then by ear; keys spread over the circle.
// clang-format off
const FactorySong kFactorySongs[kNumFactorySongs] = {
    // name                                 seed stil kit rot  svang  settings
    { "GRUM 126 (start)",                    126,  0,  0,  7, 0.15f, {} },
    { "Tomrum (LESS IS MORE)",                27,  1,  0,  9, 0.15f, {} },
    { "Nattskift (HYPNOS)",                   10,  2,  0,  5, 0.15f, {} },
    { "Ryck (SPASTIK)",                       42,  3,  0,  2, 0.15f, {} },
    { "Rakt fram (MINIMAL NATION)",           80,  4,  0,  0, 0.15f, {} },
    { "Verkstad (PURPOSE MAKER)",             85,  5,  0,  4, 0.15f, {} },
    { "Kanalen (DUBKANALEN)",                117,  6,  0,  7, 0.15f, { { "ekoFb", 0.7f } } },
    { "Snedsteg (PERLON SKEV)",               15,  7,  0, 10, 0.15f, {} },
    { "Fasvandring (FASF\xc3\x96RSKJUTNING)",  30,  8,  0,  1, 0.15f, {} },
    { "Rundg\xc3\xa5ng (SVENSK LOOP)",        137,  9,  0,  6, 0.15f, {} },
    { "Valsverket (INDUSTRI)",               124, 10,  0,  3, 0.15f, { { "kross", 0.12f } } },
    { "Tappat greppet (LOSING CONTROL)",      70, 11,  0,  8, 0.15f, { { "skev", 0.3f } } },
    { "Dimbank (DIMMA)",                     609, 12,  0, 11, 0.15f, { { "ekoNiv", 0.85f } } },
    { "Betong (BERGHAIN DUB)",                33, 13,  0,  9, 0.15f, { { "ekoTid", 5.0f } } },
    { "Gjuteri (BIRMINGHAM)",                 45, 14,  0,  4, 0.15f, {} },
    { "N\xc3\xa5l och sp\xc3\xa5r (SKIVSPELARE)", 102, 15,  0,  2, 0.15f, {} },
    { "Syra (ACID MINIMAL)",                  68, 16,  0,  9, 0.15f, {} },
};
// clang-format on

SongFigures figuresOf (const FactorySong& song, int bars)
{
    Settings s; // every other control at its default, as a new instance has it
    s.seed = song.seed;
    // The song's STIL value is shifted down by one, so AUTO (0) becomes -1 and row 1 becomes 0.
    s.style = song.stil - 1;
    SongFigures f;
    f.bars = bars;
    auto conductor = std::make_unique<Conductor>();
    int thin = 0, counted[kNumLanes] {};
    for (int bar = 0; bar < bars; ++bar)
    {
        const BarState& state = conductor->stateForBar (bar, s);
        int sounding = 0;
        for (int t = 0; t < kNumLanes; ++t)
        {
            bool any = false;
            // A track counts only if it is gated on in this bar and its pattern has at least one
            // step switched on within its current length.
            for (int i = 0; i < lengthOf (state.lanes[t]); ++i)
                any = any || state.lanes[t].steps[i].on;
            if (state.laneOn[t] && any)
            {
                ++counted[t];
                ++sounding;
            }
        }
        if (state.phase == Phase::DROPP && f.firstDrop < 0)
            f.firstDrop = bar;
        // The run grows by one for each bar with fewer than three tracks sounding and resets on
        // any fuller bar. For example, sounding counts 2, 2, 3 give runs 1, 2, 0, and the longest
        // run is 2.
        thin = sounding < 3 ? thin + 1 : 0;
        f.longestThin = thin > f.longestThin ? thin : f.longestThin;
    }
    for (int t = 0; t < kNumLanes; ++t)
    {
        // Dividing by at least 1 keeps a zero-bar request at share 0 rather than a division by
        // zero.
        f.share[t] = (float) counted[t] / (float) (bars > 0 ? bars : 1);
        f.inStyle[t] = counted[t] > 0;
    }
    return f;
}

} // namespace grum
