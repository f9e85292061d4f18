/*
 * Accumulates the long-term power spectrum of a mono or stereo stream and reports band levels,
 * spectral tilt, the share of power above 8 kHz and the strongest bump in the presence range.
 * process averages left and right and buffers kSegment samples. Each full segment goes through
 * measureSegment: the mean is removed, a Hann window applied, a half-size complex FFT run, and the
 * unpacked bin powers added to power. The last kSegment - kHop samples of each segment are kept
 * for the next one. Power is summed and never divided by segmentCount, so bandDb grows with length
 * while tilt and ratios do not.
 */
#include "sound/BandBalance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace grum
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int kHalf = SpectralBalance::kSegment / 2; // the complex transform's size
constexpr int kFirstBand = -10;                      // 1000 x 2^(-10/3) = 99.2 Hz
constexpr double kAirHz = 8000.0;
constexpr double kPresenceLowHz = 500.0, kPresenceHighHz = 4000.0;

double toDb (double power) noexcept
{
    // Zero power gives minus infinity, which every reader below skips through isfinite or returns
    // as is.
    return power > 0.0 ? 10.0 * std::log10 (power) : -std::numeric_limits<double>::infinity();
}
} // namespace

// A non-positive rate falls back to 48000.
SpectralBalance::SpectralBalance (double sampleRate)
    : rate (sampleRate > 0.0 ? sampleRate : 48000.0),
      input ((size_t) kSegment, 0.0),
      window ((size_t) kSegment),
      cosTable ((size_t) kHalf),
      sinTable ((size_t) kHalf),
      bitReverse ((size_t) kHalf),
      re ((size_t) kHalf),
      im ((size_t) kHalf),
      power ((size_t) kHalf + 1, 0.0)
{
    for (int i = 0; i < kSegment; ++i)
        window[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * kPi * i / kSegment);
    for (int k = 0; k < kHalf; ++k)
    {
        // One table of cosines and sines over kSegment serves both the FFT's twiddles and the
        // unpacking.
        cosTable[(size_t) k] = std::cos (2.0 * kPi * k / kSegment);
        sinTable[(size_t) k] = std::sin (2.0 * kPi * k / kSegment);
    }
    int bits = 0;
    // bits is the smallest count with 2^bits at least kHalf.
    while ((1 << bits) < kHalf)
        ++bits;
    for (int i = 0; i < kHalf; ++i)
    {
        int r = 0;
        // Mirrors the low bits: with bits 3, index 1 (001) becomes 4 (100).
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        bitReverse[(size_t) i] = r;
    }
}

void SpectralBalance::reset() noexcept
{
    std::fill (input.begin(), input.end(), 0.0);
    std::fill (power.begin(), power.end(), 0.0);
    fill = 0;
    segmentCount = 0;
}

void SpectralBalance::process (const float* left, const float* right, int n) noexcept
{
    int done = 0;
    while (done < n)
    {
        // take never overfills a segment; a block longer than one segment loops, measuring more
        // than once.
        const int take = std::min (n - done, kSegment - fill);
        double* to = input.data() + fill;
        // A null right channel means a mono stream.
        if (right != nullptr)
            for (int i = 0; i < take; ++i)
                to[i] = 0.5 * ((double) left[done + i] + (double) right[done + i]);
        else
            for (int i = 0; i < take; ++i)
                to[i] = (double) left[done + i];
        fill += take;
        done += take;
        if (fill == kSegment)
        {
            measureSegment();
            // Half of each segment is the start of the next.
            std::copy (input.begin() + kHop, input.end(), input.begin());
            // The next segment resumes after the kept samples.
            fill = kSegment - kHop;
        }
    }
}

void SpectralBalance::measureSegment() noexcept
{
    // Removing the mean keeps a DC offset from leaking through the window into the lowest bins.
    double mean = 0.0;
    for (double x : input)
        mean += x;
    mean /= kSegment;

    // The real segment as a complex sequence of half the length: even samples
    // in the real part, odd ones in the imaginary part.
    for (int j = 0; j < kHalf; ++j)
    {
        re[(size_t) j] = (input[(size_t) (2 * j)] - mean) * window[(size_t) (2 * j)];
        im[(size_t) j] = (input[(size_t) (2 * j + 1)] - mean) * window[(size_t) (2 * j + 1)];
    }
    fft (re.data(), im.data());

    // Untangle the two interleaved halves into the real signal's spectrum.
    for (int k = 0; k <= kHalf; ++k)
    {
        // At k = kHalf, a wraps to 0, so the Nyquist bin is built from Z[0]; b is the mirrored
        // index.
        const int a = k % kHalf, b = (kHalf - k) % kHalf;
        const double zr = re[(size_t) a], zi = im[(size_t) a];
        const double cr = re[(size_t) b], ci = -im[(size_t) b];
        // The even-sample spectrum is (Z[k] + conj Z[-k]) / 2 and the odd-sample one is (Z[k] -
        // conj Z[-k]) / 2i.
        const double er = 0.5 * (zr + cr), ei = 0.5 * (zi + ci);
        const double orr = 0.5 * (zi - ci), oi = -0.5 * (zr - cr);
        // At k = kHalf the twiddle is e^(-i pi) = -1, which the table does not hold.
        const double c = k < kHalf ? cosTable[(size_t) k] : -1.0;
        const double s = k < kHalf ? sinTable[(size_t) k] : 0.0;
        // This multiplies the odd spectrum by e^(-2 pi i k / kSegment) and adds it to the even
        // one.
        const double xr = er + c * orr + s * oi;
        const double xi = ei + c * oi - s * orr;
        power[(size_t) k] += xr * xr + xi * xi;
    }
    ++segmentCount;
}

void SpectralBalance::fft (double* xr, double* xi) const noexcept
{
    for (int i = 0; i < kHalf; ++i)
    {
        const int j = bitReverse[(size_t) i];
        // Swapping only when j > i exchanges each pair once.
        if (j > i)
        {
            std::swap (xr[i], xr[j]);
            std::swap (xi[i], xi[j]);
        }
    }
    for (int len = 2; len <= kHalf; len <<= 1)
    {
        const int half = len / 2;
        // Since j < len / 2, j x step stays below kHalf and inside the tables.
        const int step = kSegment / len; // e^(-2 pi i j / len) = table entry j x step
        for (int start = 0; start < kHalf; start += len)
            for (int j = 0; j < half; ++j)
            {
                // The negated sine gives the forward transform's twiddle.
                const double wr = cosTable[(size_t) (j * step)], wi = -sinTable[(size_t) (j * step)];
                const int p = start + j, q = p + half;
                const double vr = xr[q] * wr - xi[q] * wi;
                const double vi = xr[q] * wi + xi[q] * wr;
                xr[q] = xr[p] - vr;
                xi[q] = xi[p] - vi;
                xr[p] += vr;
                xi[p] += vi;
            }
    }
}

bool SpectralBalance::hasSpectrum() const noexcept
{
    return segmentCount > 0;
}

double SpectralBalance::bandCentre (int b) noexcept
{
    // Band 0 is about 99.2 Hz and band 10 is 1000 Hz, with a third of an octave per band.
    return 1000.0 * std::exp2 ((kFirstBand + b) / 3.0);
}

double SpectralBalance::bandDb (int b) const noexcept
{
    if (b < 0 || b >= kBands || ! hasSpectrum())
        return -std::numeric_limits<double>::infinity();
    // The edges lie a sixth of an octave either side; band 10 spans about 890.9 to 1122.5 Hz.
    const double low = bandCentre (b) * std::exp2 (-1.0 / 6.0), high = bandCentre (b) * std::exp2 (1.0 / 6.0);
    // A band reaching above Nyquist counts as silent, so tilt leaves it out.
    if (high > 0.5 * rate)
        return -std::numeric_limits<double>::infinity();
    const double binHz = rate / kSegment;
    double sum = 0.0;
    // Bin 0 (DC) is never counted; the lower edge is inclusive and the upper edge exclusive.
    for (int k = std::max (1, (int) std::ceil (low / binHz)); k <= kHalf && k * binHz < high; ++k)
        sum += power[(size_t) k];
    return toDb (sum);
}

double SpectralBalance::tiltDbPerOctave() const noexcept
{
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    int count = 0;
    for (int b = 0; b < kBands; ++b)
    {
        const double y = bandDb (b);
        if (! std::isfinite (y))
            continue;
        // With x in octaves, the fitted slope comes out in dB per octave.
        const double x = (kFirstBand + b) / 3.0; // log2 of the centre, less log2 (1000)
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        ++count;
    }
    const double d = count * sxx - sx * sx;
    // Fewer than two finite bands gives a tilt of 0.
    return count >= 2 && d > 0.0 ? (count * sxy - sx * sy) / d : 0.0;
}

double SpectralBalance::powerAbove8kDb() const noexcept
{
    if (! hasSpectrum())
        return -std::numeric_limits<double>::infinity();
    const double binHz = rate / kSegment;
    double all = 0.0, air = 0.0;
    for (int k = 1; k <= kHalf; ++k)
    {
        all += power[(size_t) k];
        // The Nyquist bin counts as air; the result is a share in dB, never above 0.
        if (k * binHz >= kAirHz)
            air += power[(size_t) k];
    }
    return all > 0.0 ? toDb (air / all) : -std::numeric_limits<double>::infinity();
}

double SpectralBalance::presencePeakDb (int* band) const noexcept
{
    double worst = -std::numeric_limits<double>::infinity();
    // Starting at 1 and stopping one short of the end gives every band two neighbours.
    for (int b = 1; b + 1 < kBands; ++b)
    {
        const double centre = bandCentre (b);
        // The 1% margins keep the 500 Hz and 4000 Hz bands even when exp2 rounds slightly past the
        // limits.
        if (centre < kPresenceLowHz * 0.99 || centre > kPresenceHighHz * 1.01)
            continue;
        const double here = bandDb (b), below = bandDb (b - 1), above = bandDb (b + 1);
        if (! std::isfinite (here) || ! std::isfinite (below) || ! std::isfinite (above))
            continue;
        // A band 3 dB above both of its neighbours gives a rise of 3.
        const double rise = here - 0.5 * (below + above);
        if (rise > worst)
        {
            worst = rise;
            if (band != nullptr)
                *band = b;
        }
    }
    // With no qualifying band this returns minus infinity and leaves *band unchanged.
    return worst;
}

} // namespace grum
