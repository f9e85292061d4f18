#pragma once

// The factory songs: finished songs a producer meets first, in a host's
// preset browser as the plug-in's programs. Each is an idea (seed, style,
// kit, root, groove and a few effect settings over the defaults); choosing
// one adds it as a new idea, so the arrow goes back to what was playing.
//
// Chosen by ear and by figure (figuresOf, `grum songs`): with the default
// controls every track the style has sounds in at least 60 % of the first
// 128 bars, the first drop (the breakdown, where kick and bass fall silent)
// lands by bar 64, and no stretch of more than eight bars thins out to fewer
// than three tracks.

#include <cstdint>

#include "Types.h"

namespace grum
{

struct FactorySong
{
    const char* name;  // what the host lists
    std::int32_t seed; // "seed"
    std::int32_t stil; // "stil": 0 AUTO (the seed's style), 1-16 the style rows
    std::int32_t kit;  // "kit": 0 AUTO (the style's kit) or 1-44
    std::int32_t rot;  // "rot": 0 C ... 11 B
    float svang;       // "svang"
    // Effect settings away from their defaults, as parameter ID and plain
    // value; an empty ID ends the list.
    struct Setting
    {
        const char* id;
        float value;
    } settings[4];
};

// The first is the song GRUM starts with (program 0, what plays before a
// program is chosen); one song per style follows.
constexpr int kNumFactorySongs = 17;
extern const FactorySong kFactorySongs[kNumFactorySongs];

// What a song does in its first bars, as the conductor plays it with the
// other controls at their defaults.
struct SongFigures
{
    int bars = 0;
    float share[kNumLanes] {};   // of the bars in which each track sounds
    bool inStyle[kNumLanes] {};  // the track sounds at all (a style may have none)
    std::int64_t firstDrop = -1; // the first DROPP bar, -1 for none
    int longestThin = 0;         // the longest run of bars with fewer than three tracks sounding
};
SongFigures figuresOf (const FactorySong& song, int bars = 128);

} // namespace grum
