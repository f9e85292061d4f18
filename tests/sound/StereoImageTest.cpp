// The stereo image meter on signals whose width is known by construction.

#include <gtest/gtest.h>

#include "sound/StereoImage.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kTwoPi = 6.283185307179586;

struct Signal
{
    std::vector<float> l, r;
};

// Low tone a (Hz) and high noise b, each sent to the right side with its own sign.
Signal make (double lowHz, float lowRight, float noiseRight, bool independentNoise)
{
    Signal s;
    std::uint64_t x = 88172645463325252ull, y = 1234567ull;
    auto next = [] (std::uint64_t& st) {
        st ^= st << 13;
        st ^= st >> 7;
        st ^= st << 17;
        return (float) ((double) (st >> 11) / 9007199254740992.0 * 2.0 - 1.0);
    };
    for (int i = 0; i < (int) kRate; ++i)
    {
        const float tone = (float) std::sin (kTwoPi * lowHz * i / kRate);
        const float n1 = 0.3f * next (x);
        const float n2 = independentNoise ? 0.3f * next (y) : n1;
        s.l.push_back (tone + n1);
        s.r.push_back (lowRight * tone + noiseRight * n2);
    }
    return s;
}

TEST (StereoImage, ReadsWidthAndBassPhase)
{
    struct Case
    {
        const char* what;
        float lowRight, noiseRight;
        bool independent;
        double sideMinDb, sideMaxDb, lowSideMaxDb, lowCorrMin, lowCorrMax;
    };
    const Case cases[] = {
        { "mono", 1.0f, 1.0f, false, -200.0, -100.0, -100.0, 0.999, 1.001 },
        // Tone power 0.5 in the middle; two unrelated noises of power 0.03 give side
        // 0.015 against mid 0.515: -15.3 dB.
        { "wide top, centred bass", 1.0f, 1.0f, true, -16.0, -14.5, -30.0, 0.99, 1.001 },
        { "bass out of phase", -1.0f, 1.0f, false, 11.5, 13.0, 100.0, -1.001, -0.99 }, // 0.5 against 0.03
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto s = make (60.0, c.lowRight, c.noiseRight, c.independent);
        grum::StereoImage image (kRate);
        // In uneven chunks: the result does not depend on how it is fed.
        for (int at = 0, n = 1; at < (int) s.l.size(); at += n, n = n * 3 % 1021 + 1)
            image.process (s.l.data() + at, s.r.data() + at, std::min (n, (int) s.l.size() - at));
        const double side = image.sideToMidDb();
        if (std::isfinite (side))
        {
            EXPECT_GE (side, c.sideMinDb);
            EXPECT_LE (side, c.sideMaxDb);
        }
        else
            EXPECT_LT (side, 0.0) << "mono reads -infinity";
        const double low = image.lowSideToMidDb();
        EXPECT_TRUE (! std::isfinite (low) || low <= c.lowSideMaxDb) << low;
        if (c.lowRight > 0.0f)
        {
            // White side noise keeps 120 / 24000 of its power below 120 Hz: -38.4 dB.
            EXPECT_LT (image.lowSideToWholeMidDb(), -35.0);
        }
        EXPECT_GE (image.lowCorrelation(), c.lowCorrMin);
        EXPECT_LE (image.lowCorrelation(), c.lowCorrMax);
    }
}

} // namespace
