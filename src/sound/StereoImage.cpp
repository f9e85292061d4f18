/*
 * Accumulates running energy sums for mid, side, each channel and the channel product, once over
 * the full band and once through a two-stage low-pass on each channel. process() only adds to
 * these sums, and reset() clears them together with the filter memories. The read-outs turn the
 * sums into figures through ratioDb and correlationOf, which map zero energy to an infinity or to
 * 1.
 */
#include "sound/StereoImage.h"

#include <cmath>
#include <limits>

namespace grum
{

StereoImage::StereoImage (double sampleRate, double lowHz)
{
    // A second-order Butterworth low-pass by the bilinear transform, twice.
    const double k = std::tan (3.14159265358979323846 * lowHz / sampleRate);
    const double q = 0.7071067811865476;
    const double a0 = 1.0 + k / q + k * k;
    Stage s;
    s.b0 = k * k / a0;
    s.b1 = 2.0 * s.b0;
    s.b2 = s.b0;
    s.a1 = 2.0 * (k * k - 1.0) / a0;
    s.a2 = (1.0 - k / q + k * k) / a0;
    for (auto& channel : lowPass)
        for (auto& stage : channel)
            stage = s;
}

void StereoImage::process (const float* left, const float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const double l = left[i], r = right[i];
        // 0.25·(l+r)² is M² with M = (L+R)/2, so mid and side use the scale of the header's
        // definitions.
        mid += 0.25 * (l + r) * (l + r);
        side += 0.25 * (l - r) * (l - r);
        ll += l * l;
        rr += r * r;
        lr += l * r;

        // Each channel runs its two stages in series. Every Stage keeps its own history, so the
        // [channel][stage] indices must not be shared or swapped.
        const double lowL = lowPass[0][1].process (lowPass[0][0].process (l));
        const double lowR = lowPass[1][1].process (lowPass[1][0].process (r));
        lowMid += 0.25 * (lowL + lowR) * (lowL + lowR);
        lowSide += 0.25 * (lowL - lowR) * (lowL - lowR);
        lowLl += lowL * lowL;
        lowRr += lowR * lowR;
        lowLr += lowL * lowR;
    }
}

void StereoImage::reset() noexcept
{
    for (auto& channel : lowPass)
        for (auto& stage : channel)
            stage.x1 = stage.x2 = stage.y1 = stage.y2 = 0.0;
    mid = side = ll = rr = lr = 0.0;
    lowMid = lowSide = lowLl = lowRr = lowLr = 0.0;
}

double StereoImage::ratioDb (double num, double den) noexcept
{
    if (num <= 0.0)
        return -std::numeric_limits<double>::infinity();
    if (den <= 0.0)
        return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10 (num / den);
}

double StereoImage::correlationOf (double a, double b, double ab) noexcept
{
    // Silence on either side has no phase relation: call it mono.
    if (a <= 0.0 || b <= 0.0)
        return 1.0;
    return ab / std::sqrt (a * b);
}

} // namespace grum
