// The plain parts of ideas: the captured IDs, the description line, and the
// draws behind NY IDÉ, LIKNANDE and GNISTA.

#include <gtest/gtest.h>

#include "conductor/Ideas.h"
#include "conductor/Styles.h"

#include <random>
#include <set>

namespace
{
// A seeded stand-in for the platform's generator.
struct Seeded final : grum::RandomSource
{
    std::mt19937 rng;
    explicit Seeded (unsigned s) : rng (s) {}
    // k must be positive; the result lies in 0..k-1.
    int nextInt (int k) override { return (int) (rng() % (unsigned) k); }
    // The top 24 of mt19937's 32 bits are scaled by 2^24, giving a float in [0, 1).
    float nextFloat() override { return (float) (rng() >> 8) / 16777216.0f; }
};

TEST (Ideas, CapturedParametersInOrder)
{
    const auto& ids = grum::ideaParamIds();
    // Entries 12..19 run from b1mal to b1decay, eight per group. Eight such groups end at 12 + 64
    // - 1 = 75, which is b8decay.
    ASSERT_EQ (ids.size(), 76u);
    EXPECT_EQ (ids[0], "kross");
    EXPECT_EQ (ids[5], "ekoNiv");
    EXPECT_EQ (ids[6], "eko0");
    EXPECT_EQ (ids[12], "b1mal");
    EXPECT_EQ (ids[19], "b1decay");
    EXPECT_EQ (ids[75], "b8decay");
}

TEST (Ideas, DescriptionNamesTheLiveStyle)
{
    EXPECT_EQ (grum::ideaDescription (1, 3, "HYPNOS", "Smedjan", 7), "ID\xc3\x89 2/3  \xc2\xb7  HYPNOS  \xc2\xb7  kit Smedjan  \xc2\xb7  Gm");
    // Choice 0 is AUTO, and its name depends on the seed: 126 gives row 6, 1 gives row 12.
    EXPECT_EQ (grum::styleNameForChoice (0, 126, nullptr), "PERLON SKEV"); // AUTO: the row the seed picks
    EXPECT_EQ (grum::styleNameForChoice (0, 1, nullptr), grum::kStyles[12].name);
    EXPECT_EQ (grum::styleNameForChoice (2, 126, nullptr), "HYPNOS");
    // Choice 17 without a learned name falls back to a fixed name; with one, it shows that name.
    EXPECT_EQ (grum::styleNameForChoice (17, 126, nullptr), "LESS IS MORE"); // nothing learned
    EXPECT_EQ (grum::styleNameForChoice (17, 126, "L\xc3\x84RD: LOOP"), "L\xc3\x84RD: LOOP");
    EXPECT_STREQ (grum::rootName (12), "B");
    EXPECT_STREQ (grum::rootName (-3), "C");
}

TEST (Ideas, NewSongsDifferInEveryPartAndSeedsStayInRange)
{
    Seeded random (7);
    // The fields are seed, style, kit and root, starting at the top of each range, 9999, 16, 44
    // and 11, so every draw must move away from the maximum.
    grum::SongChoice now { 9999, 16, 44, 11 };
    for (int i = 0; i < 2000; ++i)
    {
        const auto next = grum::drawNewSong (now, random);
        ASSERT_NE (next.seed, now.seed);
        ASSERT_NE (next.style, now.style);
        ASSERT_NE (next.kit, now.kit);
        ASSERT_NE (next.root, now.root);
        ASSERT_TRUE (next.seed >= 1 && next.seed <= 9999 && next.style >= 1 && next.style <= 16);
        ASSERT_TRUE (next.kit >= 1 && next.kit <= 44 && next.root >= 0 && next.root <= 11);
        now = next;
    }
    // Kit 0 is AUTO, so a new song keeps 0 instead of drawing a kit.
    now.kit = 0; // AUTO stays AUTO: the new style brings its kit
    EXPECT_EQ (grum::drawNewSong (now, random).kit, 0);
    EXPECT_NE (grum::drawNewSeed (1, random), 1);
}

TEST (Ideas, SparksCoverEveryKindAndRespectLocks)
{
    Seeded random (3);
    // Lanes are in the order KICK HAT CLICK PERC BAS STAB, so only index 1, HAT, is unlocked.
    bool locked[grum::kNumLanes] = { true, false, true, true, true, true }; // only HAT free
    std::set<int> kinds;
    for (int i = 0; i < 600; ++i)
    {
        // Judging by the checks, the arguments are the current kit 5, chaos 0.9 and swing 0.1. A
        // spark must land clearly away from each: a different kit, chaos at least 0.14 off, swing
        // at least 0.09 off.
        const auto s = grum::drawSpark (locked, 5, 0.9f, 0.1f, random);
        kinds.insert ((int) s.kind);
        const bool onTrack = s.kind == grum::SparkKind::Sound || s.kind == grum::SparkKind::Echo;
        ASSERT_TRUE (! onTrack || s.track == grum::HAT);
        ASSERT_TRUE (s.kind != grum::SparkKind::Kit || (s.kit != 5 && s.kit >= 1 && s.kit <= 44));
        ASSERT_TRUE (s.kind != grum::SparkKind::Chaos || std::abs (s.value - 0.9f) >= 0.14f) << s.value;
        ASSERT_TRUE (s.kind != grum::SparkKind::Swing || std::abs (s.value - 0.1f) >= 0.09f) << s.value;
    }
    EXPECT_EQ (kinds.size(), 6u);

    for (auto& l : locked)
        l = true;
    // With every lane locked, the result must be Nothing.
    EXPECT_EQ (grum::drawSpark (locked, 5, 0.5f, 0.1f, random).kind, grum::SparkKind::Nothing);
}
} // namespace
