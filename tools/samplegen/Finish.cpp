#include "Finish.h"

namespace samplegen
{

double loudestWindowDb (const Buf& b)
{
    const int w = frames (0.05), hop = frames (0.01), n = b.size();
    double best = 0;
    for (int s = 0; s < std::max (1, n - w + 1); s += hop)
    {
        double sum = 0;
        int cnt = 0;
        for (int i = s; i < std::min (n, s + w); ++i)
        {
            sum += b.l[(size_t) i] * b.l[(size_t) i];
            ++cnt;
            if (b.stereo())
            {
                sum += b.r[(size_t) i] * b.r[(size_t) i];
                ++cnt;
            }
        }
        best = std::max (best, sum / std::max (cnt, 1));
    }
    return 10.0 * std::log10 (std::max (best, 1e-20));
}

namespace
{
double peakOf (const Buf& b)
{
    double p = 0;
    for (double v : b.l) p = std::max (p, std::fabs (v));
    for (double v : b.r) p = std::max (p, std::fabs (v));
    return p;
}

void level (Buf& b, double targetDb)
{
    // Never closer than 0.5 dB to full scale, so the 16-bit file cannot clip.
    const double ceiling = dbToGain (-0.5);
    double g = dbToGain (targetDb - loudestWindowDb (b));
    const double p = peakOf (b);
    if (p * g > ceiling) g = ceiling / p;
    b.scale (g);
}
} // namespace

void widen (Buf& b, double amount, double lowHz)
{
    if (amount <= 0.0 || b.size() == 0) return;
    if (b.stereo())
    {
        double mid = 0, side = 0;
        for (int i = 0; i < b.size(); ++i)
        {
            const double m = b.l[(size_t) i] + b.r[(size_t) i], s = b.l[(size_t) i] - b.r[(size_t) i];
            mid += m * m;
            side += s * s;
        }
        if (side > 0.1 * mid) return;
    }
    b.makeStereo();
    // Room for the diffuse copy to ring out; the finish trims what is silent.
    b.resize (b.size() + frames (0.2));
    // Mutually prime delays from 3 to 11 ms: dense enough that the copy is
    // heard as space, not as an echo or a comb.
    static const double kDelays[4] = { 0.0031, 0.0053, 0.0079, 0.0109 };
    std::vector<double> s ((size_t) b.size());
    for (int i = 0; i < b.size(); ++i) s[(size_t) i] = 0.5 * (b.l[(size_t) i] + b.r[(size_t) i]);
    for (double d : kDelays)
    {
        const int n = frames (d);
        const double g = 0.6;
        std::vector<double> line ((size_t) n, 0.0);
        size_t at = 0;
        for (auto& x : s)
        {
            const double delayed = line[at];
            const double v = x + g * delayed;
            line[at] = v;
            at = (at + 1) % (size_t) n;
            x = delayed - g * v;
        }
    }
    Svf hp1, hp2;
    hp1.set (lowHz, 0.707);
    hp2.set (lowHz, 0.707);
    for (int i = 0; i < b.size(); ++i)
    {
        const double side = amount * hp2.hp (hp1.hp (s[(size_t) i]));
        b.l[(size_t) i] += side;
        b.r[(size_t) i] -= side;
    }
}

void centreLows (Buf& b, double hz)
{
    if (! b.stereo()) return;
    // Eighth order: a drone a fifth under the corner still leaves the side.
    Svf hp[4];
    for (auto& f : hp) f.set (hz, 0.707);
    for (int i = 0; i < b.size(); ++i)
    {
        const double m = 0.5 * (b.l[(size_t) i] + b.r[(size_t) i]);
        double s = 0.5 * (b.l[(size_t) i] - b.r[(size_t) i]);
        for (auto& f : hp) s = f.hp (s);
        b.l[(size_t) i] = m + s;
        b.r[(size_t) i] = m - s;
    }
}

void tameCrest (Buf& b, double drive)
{
    if (drive <= 1.0) return;
    const double p = peakOf (b);
    if (p <= 0) return;
    b.apply ([p, drive] (double x) { return std::tanh (drive * x / p) / std::tanh (drive) * p; });
}

void addAir (Buf& b, double amount, double hz, Rand& rng)
{
    if (amount <= 0) return;
    // The envelope: an instant rise, a 40 ms fall, taken from both sides.
    const double fall = std::exp (-1.0 / (0.04 * kRate));
    for (int ch = 0; ch < (b.stereo() ? 2 : 1); ++ch)
    {
        auto& v = ch == 0 ? b.l : b.r;
        Svf h1, h2;
        h1.set (hz, 0.54);
        h2.set (hz, 1.31);
        double env = 0;
        for (size_t i = 0; i < v.size(); ++i)
        {
            env = std::max (std::fabs (v[i]), env * fall);
            v[i] += amount * env * h2.hp (h1.hp (rng.bi()));
        }
    }
}

void finishOneShot (Buf& b, double targetDb, double maxSeconds)
{
    // A gentle 10 Hz high-pass first, so the level measure sees no offset.
    filterHigh (b, 10.0, 0.6);
    const double p = peakOf (b);
    if (p <= 0) return;
    int last = 0;
    for (int i = 0; i < b.size(); ++i)
        if (std::fabs (b.l[(size_t) i]) > p * 0.0005 || (b.stereo() && std::fabs (b.r[(size_t) i]) > p * 0.0005))
            last = i;
    const int maxN = frames (maxSeconds);
    int fade = frames (0.03);
    int n = last + fade;
    if (n > std::min (b.size(), maxN))
    {
        // Cut short by its length limit: a longer fade, heard as a designed ending.
        n = std::min (b.size(), maxN);
        fade = std::min (frames (0.4), n / 3);
    }
    b.resize (n);
    for (int i = 0; i < fade; ++i)
    {
        const double x = (double) (i + 1) / fade; // 1 / fade ... 1
        const double g = 0.5 + 0.5 * std::cos (kPi * x);
        b.l[(size_t) (n - fade + i)] *= g;
        if (b.stereo()) b.r[(size_t) (n - fade + i)] *= g;
    }
    // What offset remains goes out under a Hann window, so the ends stay at zero.
    for (int ch = 0; ch < (b.stereo() ? 2 : 1); ++ch)
    {
        auto& v = ch == 0 ? b.l : b.r;
        double mean = 0, wsum = 0;
        for (double x : v) mean += x;
        for (int i = 0; i < n; ++i) wsum += 0.5 - 0.5 * std::cos (kTwoPi * i / n);
        mean /= n;
        const double k = mean * n / std::max (wsum, 1e-9);
        for (int i = 0; i < n; ++i) v[(size_t) i] -= k * (0.5 - 0.5 * std::cos (kTwoPi * i / n));
    }
    level (b, targetDb);
}

void finishLoop (Buf& b, int n, double targetDb)
{
    // Anything ringing past the end belongs to the start: the loop repeats.
    for (int i = n; i < b.size(); ++i)
    {
        b.l[(size_t) (i % n)] += b.l[(size_t) i];
        if (b.stereo()) b.r[(size_t) (i % n)] += b.r[(size_t) i];
    }
    b.resize (n);
    for (int ch = 0; ch < (b.stereo() ? 2 : 1); ++ch)
    {
        auto& v = ch == 0 ? b.l : b.r;
        // High-pass around the loop twice, keeping the settled second pass.
        Svf f;
        f.set (10.0, 0.6);
        for (int i = 0; i < n; ++i) f.hp (v[(size_t) i]);
        for (int i = 0; i < n; ++i) v[(size_t) i] = f.hp (v[(size_t) i]);
        double mean = 0;
        for (double x : v) mean += x;
        mean /= n;
        for (double& x : v) x -= mean;
    }
    level (b, targetDb);
}

std::vector<std::int32_t> toPcm16 (const Buf& b)
{
    const int ch = b.stereo() ? 2 : 1;
    std::vector<std::int32_t> out ((size_t) (b.size() * ch));
    for (int i = 0; i < b.size(); ++i)
        for (int c = 0; c < ch; ++c)
        {
            const double v = (c == 0 ? b.l : b.r)[(size_t) i];
            out[(size_t) (i * ch + c)] = (std::int32_t) std::clamp (std::lround (v * 32767.0), -32767l, 32767l);
        }
    return out;
}

} // namespace samplegen
