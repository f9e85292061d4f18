// The factory songs keep what they were chosen for: a change to the
// conductor that breaks one (a late drop, a track gone quiet) shows here.

#include <gtest/gtest.h>

#include "conductor/FactorySongs.h"

namespace grum
{

TEST (FactorySongs, EveryTrackMostOfTheSongADropByBar64NoLongThinStretch)
{
    // Song 0 is the start-up song, kept as it always was.
    for (int i = 1; i < kNumFactorySongs; ++i)
    {
        const auto& song = kFactorySongs[i];
        const auto f = figuresOf (song);
        EXPECT_GE (f.firstDrop, 8) << song.name;
        EXPECT_LE (f.firstDrop, 64) << song.name;
        EXPECT_LE (f.longestThin, 8) << song.name;
        int tracks = 0;
        for (int t = 0; t < kNumLanes; ++t)
            if (f.inStyle[t])
            {
                ++tracks;
                EXPECT_GE (f.share[t], 0.6f) << song.name << " " << laneName (t);
            }
        // A style may leave one track out (no chords, no claps); never more,
        // and never the kick, the hats or the bass.
        EXPECT_GE (tracks, 5) << song.name;
        EXPECT_TRUE (f.inStyle[KICK] && f.inStyle[HAT] && f.inStyle[BAS]) << song.name;
    }
}

TEST (FactorySongs, FiguresSeeTheDropAndTheQuietIntro)
{
    // The reference song: its intro opens on KICK and STAB alone, its first
    // DROPP is bars 88-95, where the kick is silent (the conductor's own
    // reference figures).
    const auto f = figuresOf (kFactorySongs[0], 144);
    EXPECT_EQ (f.firstDrop, 88);
    EXPECT_GE (f.longestThin, 1);
    EXPECT_LE (f.share[KICK], 136.0f / 144.0f);
    EXPECT_LT (f.share[PERC], f.share[KICK]);
}

} // namespace grum
