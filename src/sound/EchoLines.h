#pragma once

// What the two ping-pong echoes (the dub echo on the mix and the STAB track's
// echo) share besides the filters themselves: their feedback filters run as one
// vector, and a piece of samples written into the two lines at once.

#include "sound/Dsp.h"

#include <algorithm>
#include <cstring>

namespace grum::echo
{

// y0[i] = low0 (high0 (x0[i])) and y1[i] = low1 (high1 (x1[i])), high0/1 taking
// highPass and low0/1 lowPass steps: the two high-passes and the two low-passes
// in the four lanes of one vector, the low-passes one sample behind. Each lane
// takes exactly the steps of Svf::tick, so the bits are those of the four
// filters run one after the other, for about half the instructions of two
// SvfPairs. n > 0; the outputs may not overlap the inputs.
inline void highThenLow (dsp::Svf& high0, dsp::Svf& high1, dsp::Svf& low0, dsp::Svf& low1, const float* x0,
                         const float* x1, float* y0, float* y1, int n) noexcept
{
    using dsp::Float4;
    const Float4 a1 { high0.a1, high1.a1, low0.a1, low1.a1 };
    const Float4 a2 { high0.a2, high1.a2, low0.a2, low1.a2 };
    const Float4 a3 { high0.a3, high1.a3, low0.a3, low1.a3 };
    const Float4 k { high0.k, high1.k, low0.k, low1.k };
    Float4 z1 { high0.z1, high1.z1, low0.z1, low1.z1 };
    Float4 z2 { high0.z2, high1.z2, low0.z2, low1.z2 };
    Float4 band { high0.band, high1.band, low0.band, low1.band };
    Float4 low { high0.low, high1.low, low0.low, low1.low };
    const auto tick = [&] (Float4 x) noexcept {
        const Float4 d = x - z2;
        band = a1 * z1 + a2 * d;
        low = z2 + a2 * z1 + a3 * d;
        z1 = 2.0f * band - z1;
        z2 = 2.0f * low - z2;
    };
    // Keeps lanes `from` .. `from` + 1 of the state as they were in `saved`.
    const auto keep = [&] (const Float4 (&saved)[4], int from) noexcept {
        for (int lane = from; lane < from + 2; ++lane)
        {
            z1[lane] = saved[0][lane];
            z2[lane] = saved[1][lane];
            band[lane] = saved[2][lane];
            low[lane] = saved[3][lane];
        }
    };

    // The first sample through the high-passes alone.
    Float4 x { x0[0], x1[0], 0.0f, 0.0f };
    {
        const Float4 before[4] = { z1, z2, band, low };
        tick (x);
        keep (before, 2);
    }
    Float4 high = x - k * band - low;
    for (int i = 1; i < n; ++i)
    {
        x = Float4 { x0[i], x1[i], high[0], high[1] };
        tick (x);
        y0[i - 1] = low[2];
        y1[i - 1] = low[3];
        high = x - k * band - low;
    }
    // The last sample through the low-passes alone.
    {
        const Float4 before[4] = { z1, z2, band, low };
        tick (Float4 { 0.0f, 0.0f, high[0], high[1] });
        keep (before, 0);
    }
    y0[n - 1] = low[2];
    y1[n - 1] = low[3];

    dsp::Svf* filters[4] = { &high0, &high1, &low0, &low1 };
    for (int lane = 0; lane < 4; ++lane)
    {
        filters[lane]->z1 = z1[lane];
        filters[lane]->z2 = z2[lane];
        filters[lane]->band = band[lane];
        filters[lane]->low = low[lane];
    }
}

// Writes n samples of each side into the two lines of `length` from
// writeIndex on, and keeps quietRun, the count of exact zero pairs in a row
// (at most `length`), as sample-by-sample counting would. n < length.
inline void writeLines (float* lineL, float* lineR, int length, int& writeIndex, int& quietRun, const float* inL,
                        const float* inR, int n) noexcept
{
    int last = n - 1;
    while (last >= 0 && inL[last] == 0.0f && inR[last] == 0.0f)
        --last;
    quietRun = last < 0 ? std::min (quietRun + n, length) : std::min (n - 1 - last, length);
    const int first = std::min (n, length - writeIndex);
    std::memcpy (lineL + writeIndex, inL, sizeof (float) * (std::size_t) first);
    std::memcpy (lineR + writeIndex, inR, sizeof (float) * (std::size_t) first);
    std::memcpy (lineL, inL + first, sizeof (float) * (std::size_t) (n - first));
    std::memcpy (lineR, inR + first, sizeof (float) * (std::size_t) (n - first));
    writeIndex += n;
    if (writeIndex >= length)
        writeIndex -= length;
}

} // namespace grum::echo
