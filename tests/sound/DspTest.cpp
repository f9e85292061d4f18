#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "Measure.h"
#include "sound/Dsp.h"

using namespace grum;
using grum::test::rms;

namespace
{
// Steady-state gain of one filter output for a sine at `hz`.
template <typename Output>
double gainAt (double hz, float cutoff, float damping, float rate, Output output)
{
    dsp::Svf f;
    f.set (cutoff, damping, rate);
    const int n = (int) rate; // one second: the transient is long gone by the second half
    const std::vector<float> x = test::sine (hz, rate, n);
    std::vector<float> y ((size_t) n);
    for (int i = 0; i < n; ++i)
        y[(size_t) i] = output (f, x[(size_t) i]);
    return rms (y, n / 2, n) / rms (x, n / 2, n);
}

const auto lowPass = [] (dsp::Svf& f, float x) { return f.lowPass (x); };
const auto highPass = [] (dsp::Svf& f, float x) { return f.highPass (x); };
const auto bandPass = [] (dsp::Svf& f, float x) { return f.bandPass (x); };
} // namespace

TEST (StateVariableFilter, ResponseAtAndAroundTheCutoff)
{
    // Damping sqrt(2) is a Butterworth response: -3 dB at the cutoff for
    // both low- and high-pass; the band-pass peaks at 1/k there.
    const float rate = 48000.0f;
    EXPECT_NEAR (gainAt (1000.0, 1000.0f, 1.4142136f, rate, lowPass), 0.7071, 0.005);
    EXPECT_NEAR (gainAt (1000.0, 1000.0f, 1.4142136f, rate, highPass), 0.7071, 0.005);
    EXPECT_NEAR (gainAt (2000.0, 2000.0f, 0.5f, rate, bandPass), 2.0, 0.02);

    // Two octaves away a two-pole filter is down about 24 dB.
    EXPECT_LT (gainAt (4000.0, 1000.0f, 1.4142136f, rate, lowPass), 0.07);
    EXPECT_LT (gainAt (250.0, 1000.0f, 1.4142136f, rate, highPass), 0.07);
    EXPECT_NEAR (gainAt (100.0, 1000.0f, 1.4142136f, rate, lowPass), 1.0, 0.01);
}

TEST (StateVariableFilter, CutoffIsKeptBetween15HzAnd045TimesTheRate)
{
    const auto coefficientsFor = [] (float fc, float rate) {
        dsp::Svf f;
        f.set (fc, 1.0f, rate);
        return f.a1;
    };
    // Above the limit: the same filter as at 0.45 x rate (3600 Hz at 8 kHz).
    EXPECT_EQ (coefficientsFor (11500.0f, 8000.0f), coefficientsFor (3600.0f, 8000.0f));
    EXPECT_NE (coefficientsFor (3500.0f, 8000.0f), coefficientsFor (3600.0f, 8000.0f));
    // Below 15 Hz, zero, negative or NaN: exactly 15 Hz.
    for (float low : { 10.0f, 0.0f, -100.0f, std::nanf ("") })
        EXPECT_EQ (coefficientsFor (low, 44100.0f), coefficientsFor (15.0f, 44100.0f)) << low;
}

TEST (Coefficients, DecayFallsSixtyDecibelsInItsTime)
{
    for (float rate : { 8000.0f, 44100.0f, 96000.0f })
        for (float seconds : { 0.004f, 0.22f, 1.2f })
        {
            const float c = dsp::decayCoefficient (seconds, rate);
            float level = 1.0f;
            const int n = (int) std::lround (seconds * rate);
            for (int i = 0; i < n; ++i)
                level *= c;
            // -6.9 nepers over the whole time, for the whole samples of it.
            const double expected = -6.9 * 20.0 / std::log (10.0) * n / (seconds * rate);
            EXPECT_NEAR (20.0 * std::log10 (level), expected, 0.05) << seconds << " s at " << rate;
        }
    // A time shorter than one sample still decays, never grows.
    EXPECT_NEAR (dsp::decayCoefficient (0.0f, 44100.0f), std::exp (-6.9f), 1e-7);

    // Smoothing reaches 1 - 1/e of a step after one time constant.
    const float s = dsp::smoothingCoefficient (0.002f, 48000.0f);
    float level = 0.0f;
    for (int i = 0; i < 96; ++i)
        level += (1.0f - level) * s;
    EXPECT_NEAR (level, 1.0 - std::exp (-1.0), 1e-3);
}

TEST (Noise, RepeatsFromItsSeedAndStaysInRange)
{
    dsp::Noise a, b;
    double sum = 0.0, squares = 0.0;
    const int n = 100000;
    for (int i = 0; i < n; ++i)
    {
        const float x = a.next();
        ASSERT_EQ (x, b.next());
        ASSERT_GE (x, -1.0f);
        ASSERT_LT (x, 1.0f);
        sum += x;
        squares += (double) x * x;
    }
    EXPECT_NEAR (sum / n, 0.0, 0.01);
    EXPECT_NEAR (squares / n, 1.0 / 3.0, 0.01); // uniform over -1..1
}

TEST (BandLimitedSaw, HasNoStepAtTheWrap)
{
    // A naive saw jumps by 2 at every wrap; the corrected one moves by a
    // fraction of that, on both sides of the wrap.
    const float dt = 0.05f;
    float phase = 0.0f, previous = 0.0f, largestStep = 0.0f;
    for (int i = 0; i < 400; ++i)
    {
        phase = dsp::advance (phase, dt);
        const float y = dsp::saw (phase, dt);
        if (i > 0)
            largestStep = std::fmax (largestStep, std::fabs (y - previous));
        previous = y;
    }
    EXPECT_LT (largestStep, 1.2f);
}

TEST (FastTanh, StaysWithinAFewUlpsEverywhere)
{
    double worst = 0.0;
    for (float x = -12.0f; x <= 12.0f; x += 3e-5f)
    {
        const double exact = std::tanh ((double) x);
        const double ulp = std::fmax (std::fabs (exact), 1e-30) * 5.96e-8;
        worst = std::fmax (worst, std::fabs (dsp::tanh (x) - exact) / ulp);
    }
    EXPECT_LT (worst, 4.0);
    EXPECT_EQ (dsp::tanh (0.0f), 0.0f);
    EXPECT_EQ (dsp::tanh (1e30f), 1.0f);
    EXPECT_EQ (dsp::tanh (-1e30f), -1.0f);
    EXPECT_TRUE (std::isnan (dsp::tanh (std::nanf (""))));
}

// The saturation stages run whole stretches through tanhInPlace, or four
// values at a time through tanh4; every value must come out with the bits
// tanh() gives it alone, whatever the stretch's length and wherever the values
// at or above 0.5 (and the odd NaN or infinity) sit in it.
TEST (FastTanh, InPlaceAndFourAtATimeGiveTheBitsOfEachValueAlone)
{
    std::uint32_t state = 12345u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return (float) (state >> 8) / 16777216.0f;
    };
    for (int n : { 0, 1, 7, 8, 9, 16, 23, 128, 131 })
        for (float spread : { 0.4f, 0.55f, 3.0f })
        {
            std::vector<float> x ((std::size_t) n);
            for (auto& v : x)
                v = (2.0f * next() - 1.0f) * spread;
            if (n > 9)
            {
                x[3] = std::numeric_limits<float>::infinity();
                x[(std::size_t) n - 2] = std::nanf ("");
                x[(std::size_t) n / 2] = 0.5f; // the smallest value left to the second pass, alone in its group
            }
            std::vector<float> y = x;
            dsp::tanhInPlace (y.data(), n);
            for (int i = 0; i < n; ++i)
            {
                const float alone = dsp::tanh (x[(std::size_t) i]);
                EXPECT_EQ (std::memcmp (&alone, &y[(std::size_t) i], sizeof (float)), 0)
                    << "n " << n << " spread " << spread << " at " << i << ": " << x[(std::size_t) i];
            }
            for (int i = 0; i + 4 <= n; i += 4)
            {
                const dsp::Float4 four = dsp::tanh4 (dsp::Float4 { x[(std::size_t) i], x[(std::size_t) i + 1],
                                                                   x[(std::size_t) i + 2], x[(std::size_t) i + 3] });
                for (int k = 0; k < 4; ++k)
                {
                    const float alone = dsp::tanh (x[(std::size_t) (i + k)]);
                    const float lane = four[k];
                    EXPECT_EQ (std::memcmp (&alone, &lane, sizeof (float)), 0)
                        << "tanh4, n " << n << " spread " << spread << " at " << i + k << ": " << x[(std::size_t) (i + k)];
                }
            }
        }
}

// The dub echo's drift: onePlusScaledSin must give exactly the bits of the
// float expression it replaces, for every angle a phase of 0 .. 1 can make,
// rounding edges and the folds at the quarter turns included.
TEST (FastSin, OnePlusScaledSinHasTheBitsOfTheLibrarysExpression)
{
    constexpr int kCount = 1 << 20;
    std::vector<float> x (kCount), out (kCount);
    std::uint32_t state = 99u;
    for (int i = 0; i < kCount; ++i)
    {
        state = state * 1664525u + 1013904223u;
        x[(std::size_t) i] = dsp::kTwoPi * ((float) (state >> 8) / 16777216.0f);
    }
    // Around 0, the quarter turns and the top of the range, one float step at a time.
    int at = 0;
    for (float centre : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        float p = centre;
        for (int k = 0; k < 64; ++k)
            p = std::nextafter (p, -1.0f);
        for (int k = 0; k < 128; ++k, p = std::nextafter (p, 2.0f))
            if (p >= 0.0f && p < 1.0f)
                x[(std::size_t) at++] = dsp::kTwoPi * p;
    }
    for (float depth : { 0.003f, 0.5f, -1.0f })
    {
        dsp::onePlusScaledSin (x.data(), depth, out.data(), kCount);
        int wrong = 0;
        for (int i = 0; i < kCount; ++i)
        {
            const float expected = 1.0f + depth * std::sin (x[(std::size_t) i]);
            if (std::memcmp (&expected, &out[(std::size_t) i], sizeof (float)) != 0 && ++wrong <= 3)
                ADD_FAILURE() << "depth " << depth << " x " << x[(std::size_t) i] << ": " << out[(std::size_t) i] << " instead of " << expected;
        }
        EXPECT_EQ (wrong, 0) << "depth " << depth;
    }
}

TEST (ZeroNonFinite, ZeroesInfinitiesAndNaNsAndKeepsEveryFiniteBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float in[] = { 0.25f, -inf, inf, std::nanf (""), -std::nanf (""), big, -big, tiny, -0.0f, 0.0f, -3.5f };
    const bool kept[] = { true, false, false, false, false, true, true, true, true, true, true };
    constexpr int n = (int) (sizeof (in) / sizeof (in[0]));
    float x[n];
    std::memcpy (x, in, sizeof (in));
    dsp::zeroNonFinite (x, n);
    for (int i = 0; i < n; ++i)
    {
        const float expected = kept[i] ? in[i] : 0.0f;
        EXPECT_EQ (std::memcmp (&x[i], &expected, sizeof (float)), 0) << i << ": " << x[i];
    }
}

// The echoes and the sample engine run their left and right filters as one
// SvfPair: the outputs and the state left behind must be the bits of the two
// filters run one after the other, high-pass into low-pass as the echoes chain
// them, with different signals and starting states on the two sides.
TEST (SvfPair, GivesTheBitsOfTwoFiltersRunApart)
{
    dsp::Svf highL, highR, lowL, lowR;
    highL.set (280.0f, 1.4285714f, 48000.0f);
    lowL.set (2800.0f, 1.25f, 48000.0f);
    highR.copyCoefficients (highL);
    lowR.copyCoefficients (lowL);
    dsp::Svf pairHighL = highL, pairHighR = highR, pairLowL = lowL, pairLowR = lowR;

    dsp::Noise noise;
    for (int round = 0; round < 3; ++round) // the state carries over from one pair to the next
    {
        dsp::SvfPair high (pairHighL, pairHighR), low (pairLowL, pairLowR);
        for (int i = 0; i < 4000; ++i)
        {
            const float l = noise.next(), r = i % 97 == 0 ? 1.0f : 0.25f * noise.next();
            const float expectedL = lowL.lowPass (highL.highPass (l));
            const float expectedR = lowR.lowPass (highR.highPass (r));
            const auto y = low.lowPass (high.highPass (dsp::SvfPair::of (l, r)));
            const float gotL = y[0], gotR = y[1];
            ASSERT_EQ (std::memcmp (&gotL, &expectedL, sizeof (float)), 0) << "left, round " << round << " sample " << i;
            ASSERT_EQ (std::memcmp (&gotR, &expectedR, sizeof (float)), 0) << "right, round " << round << " sample " << i;
        }
    }
    for (const auto& [pair, apart] : { std::pair { &pairHighL, &highL }, std::pair { &pairHighR, &highR },
                                       std::pair { &pairLowL, &lowL }, std::pair { &pairLowR, &lowR } })
    {
        EXPECT_EQ (pair->z1, apart->z1);
        EXPECT_EQ (pair->z2, apart->z2);
        EXPECT_EQ (pair->band, apart->band);
        EXPECT_EQ (pair->low, apart->low);
    }
    EXPECT_NE (lowL.z1, lowR.z1); // the two sides did differ
}
