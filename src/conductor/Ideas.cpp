/*
 * Holds the message-thread helpers for ideas: the fixed list of captured parameter IDs, the root
 * and style names, the one-line description, and the random draws for a new song, a new seed and a
 * spark. Every draw that must differ from the current value goes through drawOther, which stays
 * uniform over the other values. drawSpark first limits itself to unlocked tracks, then picks one
 * of six kinds and draws only that kind's values.
 */
#include "conductor/Ideas.h"

#include "conductor/Styles.h"

#include <algorithm>
#include <cmath>

namespace grum
{

const std::vector<std::string>& ideaParamIds()
{
    // The list is built on the first call and reused afterwards: six effect IDs, one echo send per
    // track, then eight IDs per lane such as "b1mal" through "b1decay".
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> list = { "kross", "skev", "ekoTid", "ekoFb", "ekoTon", "ekoNiv" };
        for (int t = 0; t < kNumLanes; ++t)
            list.push_back ("eko" + std::to_string (t));
        const char* suffixes[] = { "mal", "spar", "steg", "slag", "rot", "takt", "djup", "decay" };
        for (int lane = 1; lane <= 8; ++lane)
            for (auto* s : suffixes)
                list.push_back ("b" + std::to_string (lane) + s);
        return list;
    }();
    return ids;
}

const char* rootName (int rootIndex) noexcept
{
    static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // An out-of-range index is clamped, so -3 gives "C" and 20 gives "B".
    return names[std::clamp (rootIndex, 0, 11)];
}

std::string styleNameForChoice (int stil, int seed, const char* learnedName)
{
    if (stil >= 1 && stil <= kNumStyles)
        return kStyles[stil - 1].name;
    if (stil == kNumStyles + 1)
        return learnedName != nullptr ? learnedName : kStyles[0].name;
    // For AUTO, the seed is clamped to 1..9999 and the low four bits of derive pick one of the 16
    // rows. The same seed therefore always names the same row.
    const auto s = (std::uint64_t) std::clamp (seed, 1, 9999);
    return kStyles[derive (s, 87, 0) & 15].name;
}

std::string ideaDescription (int current, int count, const std::string& styleName, const std::string& kitName,
                             int rootIndex)
{
    const std::string dot = "  \xc2\xb7  ";
    // The position is shown counting from 1, so current 1 of 3 reads "2/3".
    return "ID\xc3\x89 " + std::to_string (current + 1) + "/" + std::to_string (count) + dot + styleName + dot + "kit "
        + kitName + dot + rootName (rootIndex) + "m";
}

namespace
{
// A uniform draw from lo..hi other than `avoid` (when the range has another value).
int drawOther (int lo, int hi, int avoid, RandomSource& random)
{
    if (hi <= lo)
        return lo;
    // When `avoid` lies outside the range, the whole range is drawn from.
    if (avoid < lo || avoid > hi)
        return lo + random.nextInt (hi - lo + 1);
    const int v = lo + random.nextInt (hi - lo); // one fewer choice, then skip `avoid`
    // Example: lo 0, hi 11, avoid 7. Here v is drawn from 0..10, and values 7..10 shift up to
    // 8..11. The result is never 7, and each of the other eleven values is equally likely.
    return v >= avoid ? v + 1 : v;
}
} // namespace

SongChoice drawNewSong (const SongChoice& now, RandomSource& random)
{
    SongChoice next;
    next.seed = drawOther (1, 9999, now.seed, random);
    next.style = drawOther (1, kNumStyles, now.style, random);
    // A kit left on AUTO stays AUTO and uses no draw, so the root draw takes the next random
    // value.
    next.kit = now.kit == 0 ? 0 : drawOther (1, 44, now.kit, random);
    next.root = drawOther (0, 11, now.root, random);
    return next;
}

int drawNewSeed (int now, RandomSource& random)
{
    return drawOther (1, 9999, now, random);
}

Spark drawSpark (const bool locked[kNumLanes], int kitNow, float chaosNow, float swingNow, RandomSource& random)
{
    Spark spark;
    int free[kNumLanes];
    int freeCount = 0;
    for (int t = 0; t < kNumLanes; ++t)
        if (! locked[t])
            free[freeCount++] = t;
    if (freeCount == 0)
        return spark;

    const SparkKind kinds[] = { SparkKind::Sound, SparkKind::Lane, SparkKind::Echo, SparkKind::Kit, SparkKind::Chaos, SparkKind::Swing };
    // Only the first six kinds can be drawn; Nothing is never picked here.
    spark.kind = kinds[random.nextInt (6)];
    switch (spark.kind)
    {
        case SparkKind::Sound:
            spark.track = free[random.nextInt (freeCount)];
            break;
        case SparkKind::Lane:
            spark.lane = random.nextInt (8);
            break;
        case SparkKind::Echo:
            // A throw worth hearing: a send of 20-70 %.
            spark.track = free[random.nextInt (freeCount)];
            // The value is rounded to two decimals; for example, nextFloat 0.5 gives 0.45.
            spark.value = std::round ((0.2f + 0.5f * random.nextFloat()) * 100.0f) / 100.0f;
            break;
        case SparkKind::Kit:
            spark.kit = drawOther (1, 44, kitNow, random);
            break;
        case SparkKind::Chaos:
        {
            // A clear move of 15-35 points, turned back at the ends.
            const float step = 0.15f + 0.2f * random.nextFloat();
            const bool up = random.nextInt (2) == 0;
            float v = chaosNow + (up ? step : -step);
            if (v > 0.95f || v < 0.05f)
                v = chaosNow + (up ? -step : step);
            spark.value = std::round (std::clamp (v, 0.0f, 1.0f) * 100.0f) / 100.0f;
            break;
        }
        case SparkKind::Swing:
        {
            float v = 0.6f * random.nextFloat();
            if (std::abs (v - swingNow) < 0.1f)
                v = swingNow < 0.3f ? swingNow + 0.2f : swingNow - 0.2f;
            spark.value = std::round (std::clamp (v, 0.0f, 1.0f) * 100.0f) / 100.0f;
            break;
        }
        case SparkKind::Nothing:
            break;
    }
    return spark;
}

} // namespace grum
