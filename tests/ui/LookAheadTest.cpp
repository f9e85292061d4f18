// The look-ahead band: the next 64 bars as the audio thread's conductor will
// play them, computed by stepping a conductor of its own forward.

#include <gtest/gtest.h>

#include "ui/LookAhead.h"

namespace
{
grum::Settings song (int seed, bool endless = true)
{
    grum::Settings s;
    s.seed = seed;
    s.endless = endless;
    s.songBars = 64;
    s.phraseBars = 4;
    return s;
}

// The bars from a conductor that replays from bar 0, as the audio thread's
// does after a jump.
void expectWindowMatchesConductor (const grum::LookAhead& ahead, const grum::Settings& s)
{
    grum::Conductor reference;
    for (int i = 0; i < grum::LookAhead::kBars; ++i)
    {
        const auto& state = reference.stateForBar (ahead.first() + i, s);
        ASSERT_EQ (ahead.bar (i).phase, state.phase) << "bar " << ahead.first() + i;
        ASSERT_EQ (ahead.bar (i).arcIndex, state.arcIndex) << "bar " << ahead.first() + i;
    }
    int drop = -1;
    for (int i = 0; i < grum::LookAhead::kBars && drop < 0; ++i)
    {
        const auto before = ahead.first() + i == 0 ? grum::Phase::INTRO : reference.stateForBar (ahead.first() + i - 1, s).phase;
        if (reference.stateForBar (ahead.first() + i, s).phase == grum::Phase::DROPP && before != grum::Phase::DROPP)
            drop = i;
    }
    EXPECT_EQ (ahead.nextDrop(), drop);
}

TEST (LookAhead, ShowsTheBarsTheConductorWillPlayWhereverTheSongIs)
{
    struct Case
    {
        int seed;
        bool endless;
        std::int64_t from;
    };
    const Case cases[] = { { 126, true, 0 }, { 126, true, 37 }, { 9, false, 150 }, { 4242, true, 300 }, { 77, true, -5 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "seed " << c.seed << " from " << c.from);
        grum::LookAhead ahead;
        EXPECT_TRUE (ahead.update (song (c.seed, c.endless), c.from));
        EXPECT_EQ (ahead.first(), std::max<std::int64_t> (c.from, 0));
        expectWindowMatchesConductor (ahead, song (c.seed, c.endless));
    }
}

TEST (LookAhead, FindsTheNextDropOfTheDefaultSong)
{
    // The default song (seed 126, 128-bar arcs, 8-bar phrases) drops at bar
    // 88, 48 bars after bar 40.
    grum::LookAhead ahead;
    const grum::Settings defaults;
    ahead.update (defaults, 40);
    ASSERT_EQ (ahead.nextDrop(), 48);
    EXPECT_EQ (ahead.bar (48).phase, grum::Phase::DROPP);
    EXPECT_NE (ahead.bar (47).phase, grum::Phase::DROPP);
    expectWindowMatchesConductor (ahead, defaults);
}

TEST (LookAhead, StepsForwardOneBarAtATimeAndRecomputesOnlyForANewSong)
{
    grum::LookAhead ahead;
    const auto s = song (126);
    ahead.update (s, 10);
    const auto computed = ahead.barsComputed();

    EXPECT_FALSE (ahead.update (s, 10)); // nothing moved: nothing to do
    EXPECT_EQ (ahead.barsComputed(), computed);

    EXPECT_TRUE (ahead.update (s, 11)); // the playhead moved one bar
    EXPECT_EQ (ahead.barsComputed(), computed + 1);
    expectWindowMatchesConductor (ahead, s);

    auto chaotic = s;
    chaotic.chaos = 0.9f; // not a new song: arcs stay
    ahead.update (chaotic, 11);
    EXPECT_EQ (ahead.barsComputed(), computed + 1);

    const auto other = song (127);
    EXPECT_TRUE (ahead.update (other, 11)); // a new song: everything again
    EXPECT_GT (ahead.barsComputed(), computed + 1 + 64);
    expectWindowMatchesConductor (ahead, other);

    ahead.update (other, 3); // a jump back
    expectWindowMatchesConductor (ahead, other);
}
} // namespace
