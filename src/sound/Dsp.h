#pragma once

// The small signal-processing blocks every engine and effect shares: decay and
// smoothing coefficients, the xorshift noise source, phase accumulators, the
// band-limited saw correction and the state-variable filter. All 32-bit float,
// header-only so the per-sample parts inline into the engines' loops.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace grum::dsp
{

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

// Level multiplier per sample that falls by about 60 dB in `seconds`.
inline float decayCoefficient (float seconds, float sampleRate) noexcept
{
    const float samples = seconds * sampleRate;
    return std::exp (-6.9f / (samples > 1.0f ? samples : 1.0f));
}

// One-pole smoothing step for a time constant of `seconds`:
// level += (target - level) * s.
inline float smoothingCoefficient (float seconds, float sampleRate) noexcept
{
    return 1.0f - std::exp (-1.0f / (seconds * sampleRate));
}

inline float clampf (float x, float lo, float hi) noexcept
{
    return x < lo ? lo : (x > hi ? hi : x);
}

// The phase 0..1 of an oscillator of `increment` per sample that was at 0 at
// song sample 0, computed in double so that a long song does not drift.
inline double phaseAt (std::int64_t songSample, double increment) noexcept
{
    const double cycles = (double) songSample * increment;
    return cycles - std::floor (cycles);
}

// A phase in 0..1 advanced by `increment`, wrapped once.
inline float advance (float phase, float increment) noexcept
{
    phase += increment;
    if (phase >= 1.0f)
        phase -= 1.0f;
    return phase;
}

// Hyperbolic tangent to within a few float ulps, at a fraction of the cost of
// the library's (every engine saturates with it, per sample, and it was most
// of the mix's time). Odd Taylor series below 0.5, where it needs nine terms;
// above, 1 - 2 / (e^2|x| + 1), which has no cancellation there. Large
// arguments give exactly +-1, NaN stays NaN.
// A template so that a vector of four floats takes the very steps of one.
template <typename Real>
inline Real tanhSeries (Real x) noexcept
{
    const Real x2 = x * x;
    Real p {}; // zero, then the first coefficient in every lane
    p += -443861162.0f / 1856156927625.0f;
    p = p * x2 + 6404582.0f / 10854718875.0f;
    p = p * x2 - 929569.0f / 638512875.0f;
    p = p * x2 + 21844.0f / 6081075.0f;
    p = p * x2 - 1382.0f / 155925.0f;
    p = p * x2 + 62.0f / 2835.0f;
    p = p * x2 - 17.0f / 315.0f;
    p = p * x2 + 2.0f / 15.0f;
    p = p * x2 - 1.0f / 3.0f;
    return x + x * x2 * p;
}

inline float tanhExp (float x) noexcept
{
    const float t = 1.0f - 2.0f / (std::exp (2.0f * std::fabs (x)) + 1.0f);
    return std::copysign (t, x);
}

inline float tanh (float x) noexcept
{
    return std::fabs (x) < 0.5f ? tanhSeries (x) : tanhExp (x);
}

using Float4 = float __attribute__ ((vector_size (16)));

// tanh() of four values, the same bits as tanh() of each: the series on the
// whole vector, then the exponential form for the lanes at or above 0.5 (on
// the bits, as tanhInPlace does; a NaN lane takes the exponential form too).
inline Float4 tanh4 (Float4 v) noexcept
{
    using Int4 = std::int32_t __attribute__ ((vector_size (16)));
    const Float4 series = tanhSeries (v);
    Int4 value, result;
    std::memcpy (&value, &v, sizeof (value));
    std::memcpy (&result, &series, sizeof (result));
    const Int4 small = (value & 0x7fffffff) < 0x3f000000;
    result = (result & small) | (value & ~small);
    Float4 y;
    std::memcpy (&y, &result, sizeof (y));
    std::uint64_t words[2];
    std::memcpy (words, &small, sizeof (words));
    if ((words[0] & words[1]) != ~std::uint64_t { 0 })
        for (int k = 0; k < 4; ++k)
            if (! (std::fabs (v[k]) < 0.5f))
                y[k] = tanhExp (v[k]);
    return y;
}

// tanh() of n values in place, the same bits for each, in two passes: the
// series for every value in a loop without branches, which the compiler runs
// four or eight values at a time, then the exponential form for the few at or
// above 0.5 (a series result is always below 0.47, so those are exactly the
// values the first pass left alone).
inline void tanhInPlace (float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // |v| < 0.5 chosen on the bits: a float comparison here would keep
        // the compiler from running the loop on vectors (it may not trap).
        const float v = x[i];
        const float series = tanhSeries (v);
        std::uint32_t value, result;
        std::memcpy (&value, &v, sizeof (value));
        std::memcpy (&result, &series, sizeof (result));
        const std::uint32_t small = (value & 0x7fffffffu) < 0x3f000000u ? 0xffffffffu : 0u;
        result = (result & small) | (value & ~small);
        std::memcpy (x + i, &result, sizeof (result));
    }
    // The second pass looks at eight values at a time through their bits, as
    // two vectors of four (a plain loop of this the compiler would run one
    // value at a time), and visits one by one only the groups that hold a
    // value left for it: most of a mix stays below 0.5.
    using Int4 = std::int32_t __attribute__ ((vector_size (16)));
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        Int4 a, b;
        std::memcpy (&a, x + i, sizeof (a));
        std::memcpy (&b, x + i + 4, sizeof (b));
        const Int4 large = ((a & 0x7fffffff) >= 0x3f000000) | ((b & 0x7fffffff) >= 0x3f000000);
        std::uint64_t words[2];
        std::memcpy (words, &large, sizeof (words));
        if ((words[0] | words[1]) != 0)
            for (int k = i; k < i + 8; ++k)
                if (! (std::fabs (x[k]) < 0.5f))
                    x[k] = tanhExp (x[k]);
    }
    for (; i < n; ++i)
        if (! (std::fabs (x[i]) < 0.5f))
            x[i] = tanhExp (x[i]);
}

// sin (x) in double for a float x in 0 .. 2 pi, to within 1e-13: a Taylor
// series on -pi/2 .. pi/2 after folding, without branches, so that a loop of
// it runs on vectors.
inline double sinNear (float x) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    double y = pi - (double) x; // sin (x) = sin (pi - x), now in -pi .. pi
    y = y > 0.5 * pi ? pi - y : y;
    y = y < -0.5 * pi ? -pi - y : y;
    const double y2 = y * y;
    double p = 1.0 / 355687428096000.0; // 1/17!
    p = p * y2 - 1.0 / 1307674368000.0; // 1/15!
    p = p * y2 + 1.0 / 6227020800.0;    // 1/13!
    p = p * y2 - 1.0 / 39916800.0;      // 1/11!
    p = p * y2 + 1.0 / 362880.0;        // 1/9!
    p = p * y2 - 1.0 / 5040.0;          // 1/7!
    p = p * y2 + 1.0 / 120.0;           // 1/5!
    p = p * y2 - 1.0 / 6.0;             // 1/3!
    return y + y * y2 * p;
}

// out[i] = 1.0f + depth * std::sin (x[i]) for x in 0 .. 2 pi, the very bits
// of that float expression, at a fraction of the library's cost. The library's
// sin is within two float ulps of sinNear, so its result lies between the
// floats nearest to sinNear -+ that margin; both ends go through the same
// float steps, which never reverse an order, and where they land on the same
// float that is the result. Only the few values that fall on a rounding edge
// ask the library. x and out must not overlap.
inline void onePlusScaledSin (const float* x, float depth, float* out, int n) noexcept
{
    // The series two values at a time, as one vector of doubles (the compiler
    // leaves the plain loop one value at a time); any approximation within
    // the margin settles to the library's bits, so the vector's sines need
    // not match sinNear's. Unsettled values are marked with a NaN, which no
    // settled value can be.
    using Double2 = double __attribute__ ((vector_size (16)));
    using Mask2 = std::int64_t __attribute__ ((vector_size (16)));
    constexpr double pi = 3.14159265358979323846;
    const auto settle = [depth] (double sine) noexcept {
        const double margin = std::fabs (sine) * (1.0 / 4194304.0) + 1.0e-12; // two ulps
        const float low = 1.0f + depth * (float) (sine - margin);
        const float high = 1.0f + depth * (float) (sine + margin);
        return low == high ? low : std::numeric_limits<float>::quiet_NaN();
    };
    const auto select = [] (Mask2 take, Double2 a, Double2 b) noexcept {
        Mask2 bitsA, bitsB;
        std::memcpy (&bitsA, &a, sizeof (a));
        std::memcpy (&bitsB, &b, sizeof (b));
        const Mask2 bits = (bitsA & take) | (bitsB & ~take);
        Double2 result;
        std::memcpy (&result, &bits, sizeof (result));
        return result;
    };
    int i = 0;
    for (; i + 2 <= n; i += 2)
    {
        Double2 y = pi - Double2 { (double) x[i], (double) x[i + 1] };
        y = select (y > 0.5 * pi, pi - y, y);
        y = select (y < -0.5 * pi, -pi - y, y);
        const Double2 y2 = y * y;
        Double2 p = y2 * (1.0 / 355687428096000.0) - 1.0 / 1307674368000.0;
        p = p * y2 + 1.0 / 6227020800.0;
        p = p * y2 - 1.0 / 39916800.0;
        p = p * y2 + 1.0 / 362880.0;
        p = p * y2 - 1.0 / 5040.0;
        p = p * y2 + 1.0 / 120.0;
        p = p * y2 - 1.0 / 6.0;
        const Double2 sine = y + y * y2 * p;
        out[i] = settle (sine[0]);
        out[i + 1] = settle (sine[1]);
    }
    for (; i < n; ++i)
        out[i] = settle (sinNear (x[i]));
    for (i = 0; i < n; ++i)
        if (out[i] != out[i])
            out[i] = 1.0f + depth * std::sin (x[i]);
}

// Sets every infinite or NaN value of x to 0 and leaves the rest alone. On
// the bits (all exponent bits set), which lets the compiler run the loop on
// vectors; a float test would keep it one value at a time.
inline void zeroNonFinite (float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, x + i, sizeof (bits));
        bits &= (bits & 0x7f800000u) == 0x7f800000u ? 0u : 0xffffffffu;
        std::memcpy (x + i, &bits, sizeof (bits));
    }
}

// Rounds to the nearest integer, halves away from zero (the crushers' grid).
inline float nearest (float x) noexcept { return std::round (x); }

//==============================================================================
// 32-bit xorshift. One per engine, seeded once and never reseeded, so every
// engine's noise is the same sequence on every run.
struct Noise
{
    std::uint32_t state = 0x1234567u;

    // A state of its own for every song sample (never 0, which would stick).
    void seed (std::int64_t songSample, std::uint32_t salt) noexcept
    {
        std::uint64_t z = (std::uint64_t) songSample * 0x9E3779B97F4A7C15ull + salt;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        state = (std::uint32_t) (z ^ (z >> 31)) | 1u;
    }

    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) (std::int32_t) state * (1.0f / 2147483648.0f);
    }
};

//==============================================================================
// Correction that takes the step out of a naive saw at the wrap, for a phase p
// advancing by dt per sample.
inline float blep (float p, float dt) noexcept
{
    if (p < dt)
    {
        const float t = p / dt;
        return t + t - t * t - 1.0f;
    }
    if (p > 1.0f - dt)
    {
        const float t = (p - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// Band-limited saw of an already advanced and wrapped phase.
inline float saw (float p, float dt) noexcept
{
    return 2.0f * p - 1.0f - blep (p, dt);
}

//==============================================================================
// Trapezoidal (zero-delay) state-variable filter. Coefficients are set at the
// points each user states; the per-sample step is a handful of multiplies.
struct Svf
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 1.0f;
    float z1 = 0.0f, z2 = 0.0f;
    float band = 0.0f, low = 0.0f;

    // The cutoff is kept within 15 Hz .. 0.45 * sampleRate; anything below
    // 15 Hz (a NaN included) becomes exactly 15 Hz.
    static float clampCutoff (float fc, float sampleRate) noexcept
    {
        if (! (fc >= 15.0f))
            fc = 15.0f;
        const float top = 0.45f * sampleRate;
        return fc > top ? top : fc;
    }

    void set (float fc, float damping, float sampleRate) noexcept
    {
        fc = clampCutoff (fc, sampleRate);
        const float g = std::tan (kPi * fc / sampleRate);
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + damping));
        a2 = g * a1;
        a3 = g * a2;
    }

    void copyCoefficients (const Svf& other) noexcept
    {
        a1 = other.a1;
        a2 = other.a2;
        a3 = other.a3;
        k = other.k;
    }

    void clear() noexcept { z1 = z2 = band = low = 0.0f; }

    // Runs one sample; afterwards `band` and `low` hold this sample's outputs.
    void tick (float x) noexcept
    {
        const float d = x - z2;
        band = a1 * z1 + a2 * d;
        low = z2 + a2 * z1 + a3 * d;
        z1 = 2.0f * band - z1;
        z2 = 2.0f * low - z2;
    }

    float lowPass (float x) noexcept
    {
        tick (x);
        return low;
    }
    float bandPass (float x) noexcept
    {
        tick (x);
        return band;
    }
    float highPass (float x) noexcept
    {
        tick (x);
        return x - k * band - low;
    }

    bool silent() const noexcept { return z1 == 0.0f && z2 == 0.0f; }
};

//==============================================================================
// Two filters with the same coefficients run as one: a left and a right
// filter in the two low lanes of a vector, each lane taking exactly the steps
// of Svf::tick, so the bits are those of the two filters run one after the
// other, for half the instructions. Takes the state on construction and
// gives it back (with band and low) on destruction.
class SvfPair
{
public:
    using Float4 = dsp::Float4;

    SvfPair (Svf& leftFilter, Svf& rightFilter) noexcept : left (leftFilter), right (rightFilter)
    {
        a1 = Float4 { left.a1, right.a1, 0.0f, 0.0f };
        a2 = Float4 { left.a2, right.a2, 0.0f, 0.0f };
        a3 = Float4 { left.a3, right.a3, 0.0f, 0.0f };
        k = Float4 { left.k, right.k, 0.0f, 0.0f };
        z1 = Float4 { left.z1, right.z1, 0.0f, 0.0f };
        z2 = Float4 { left.z2, right.z2, 0.0f, 0.0f };
        band = Float4 { left.band, right.band, 0.0f, 0.0f };
        low = Float4 { left.low, right.low, 0.0f, 0.0f };
    }

    ~SvfPair()
    {
        left.z1 = z1[0];
        right.z1 = z1[1];
        left.z2 = z2[0];
        right.z2 = z2[1];
        left.band = band[0];
        right.band = band[1];
        left.low = low[0];
        right.low = low[1];
    }

    SvfPair (const SvfPair&) = delete;
    SvfPair& operator= (const SvfPair&) = delete;

    static Float4 of (float l, float r) noexcept { return Float4 { l, r, 0.0f, 0.0f }; }

    // New coefficients for both sides (those of `from`), the state kept.
    void setCoefficients (const Svf& from) noexcept
    {
        a1 = Float4 { from.a1, from.a1, 0.0f, 0.0f };
        a2 = Float4 { from.a2, from.a2, 0.0f, 0.0f };
        a3 = Float4 { from.a3, from.a3, 0.0f, 0.0f };
        k = Float4 { from.k, from.k, 0.0f, 0.0f };
    }

    void tick (Float4 x) noexcept
    {
        const Float4 d = x - z2;
        band = a1 * z1 + a2 * d;
        low = z2 + a2 * z1 + a3 * d;
        z1 = 2.0f * band - z1;
        z2 = 2.0f * low - z2;
    }

    Float4 lowPass (Float4 x) noexcept
    {
        tick (x);
        return low;
    }

    Float4 highPass (Float4 x) noexcept
    {
        tick (x);
        return x - k * band - low;
    }

private:
    Svf& left;
    Svf& right;
    Float4 a1, a2, a3, k, z1, z2, band, low;
};

} // namespace grum::dsp
