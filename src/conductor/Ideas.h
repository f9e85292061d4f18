#pragma once

// Ideas: snapshots of what makes a song recognisable (seed, style, kit, root,
// swing, the six track sources, the effects and the eight lanes), kept in a
// list the producer steps through. This file holds the plain parts: the
// record, the description line, and the draws behind NY IDÉ, LIKNANDE and
// GNISTA. The processor owns the list and applies ideas to its parameters.
//
// Message thread only; allocates.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "conductor/Types.h"
#include "lanes/BanaRecipe.h"

namespace grum
{

struct Idea
{
    std::int32_t seed = 126; // plain values of "seed", "stil", "kit", "rot"
    std::int32_t style = 0;
    std::int32_t kit = 0;
    std::int32_t root = 7;
    float swing = 0.15f; // "svang"
    std::array<std::string, kNumLanes> sources;
    std::vector<std::pair<std::string, float>> params; // in capture order
    // The pins the idea had: they come back with it, so trying a new idea
    // and stepping back loses none. A new song starts with none.
    std::vector<Pin> pins;
};

// The 76 parameter IDs an idea captures, in order: the effects, the six echo
// sends, then lane by lane its eight parameters.
const std::vector<std::string>& ideaParamIds();

// "C" ... "B" for a ROT index (limited to 0-11).
const char* rootName (int rootIndex) noexcept;

// The style a STIL value plays: 1-16 a row, 0 (AUTO) the row the seed
// picks, 17 the learned style's name (row 0's when none is learned).
std::string styleNameForChoice (int stil, int seed, const char* learnedName);

// "IDÉ 2/3  ·  HYPNOS  ·  kit Smedjan  ·  Gm" (current counts from 0).
std::string ideaDescription (int current, int count, const std::string& styleName, const std::string& kitName,
                             int rootIndex);

//==============================================================================
// NY IDÉ: a completely new song. Seed 1-9999, a style 1-16, a root 0-11, each
// different from the current one; the kit a concrete kit 1-44 other than the
// current, or AUTO when it was AUTO (the new style then brings its own kit).
struct SongChoice
{
    int seed = 126;
    int style = 0; // STIL value
    int kit = 0;   // KIT value
    int root = 7;  // ROT index
};
SongChoice drawNewSong (const SongChoice& now, RandomSource& random);

// LIKNANDE: a new seed 1-9999 other than the current one.
int drawNewSeed (int now, RandomSource& random);

//==============================================================================
// GNISTA: one surprising change while the song plays.
enum class SparkKind
{
    Sound,
    Lane,
    Echo,
    Kit,
    Chaos,
    Swing,
    Nothing
};

struct Spark
{
    SparkKind kind = SparkKind::Nothing;
    int track = -1;     // Sound, Echo
    int lane = -1;      // Lane: 0-7
    int kit = 0;        // Kit: KIT value 1-44
    float value = 0.0f; // Echo: the send; Chaos, Swing: the new value
};

// Locked tracks keep their sound and echo; with every track locked the
// performance is frozen and nothing changes.
Spark drawSpark (const bool locked[kNumLanes], int kitNow, float chaosNow, float swingNow, RandomSource& random);

} // namespace grum
