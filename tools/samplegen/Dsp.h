/*
 * Provides the fixed 44.1 kHz building blocks that the sample recipes combine: unit conversions,
 * the Buf recording that grows as material is mixed into it, a name-seeded xorshift generator,
 * filters (state-variable, one-pole, four-stage ladder), polyBLEP oscillators, a feedback-delay
 * reverb and whole-buffer effects. Each processor keeps its state in plain fields, so a recipe
 * makes one per channel and feeds it one sample at a time. The buffer helpers (addReverb, addEcho,
 * crush, filterLow, filterHigh) do that themselves and work in place on a Buf, growing it for a
 * tail where they need one.
 */
#pragma once

// The building blocks the sample synthesiser makes every recording from.
// Everything is double precision and seeded: the same build gives the same
// bytes, so a recording only changes when its recipe does.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace samplegen
{

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Rounds to the nearest frame, e.g. 0.05 s gives 2205 frames; every duration in the recipes passes
// through here.
inline int frames (double seconds) { return (int) std::lround (seconds * kRate); }
// Equal-tempered pitch with note 69 at 440 Hz: note 29 gives 440 * 2^(-40/12), about 43.65 Hz.
inline double midiHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }
// Amplitude decibels, so -6 dB gives about 0.501 and -0.5 dB about 0.944.
inline double dbToGain (double db) { return std::pow (10.0, db / 20.0); }
// Level factor per sample that falls 60 dB in t60 seconds.
inline double decayCoef (double t60) { return std::exp (-6.907755 / std::max (t60 * kRate, 1.0)); }

//==============================================================================
// A recording in progress: one or two channels of doubles.
struct Buf
{
    std::vector<double> l, r; // r is empty for a mono recording

    Buf() = default;
    // Both channels start zero-filled; r gets frames only when stereo is asked for, which is how
    // the rest of the code tells mono from stereo.
    explicit Buf (int n, bool stereo = false) : l ((size_t) n, 0.0), r (stereo ? (size_t) n : 0, 0.0) {}

    int size() const { return (int) l.size(); }
    bool stereo() const { return ! r.empty(); }
    void makeStereo()
    {
        // A mono recording becomes stereo by copying l, so its content sits equally on both sides;
        // an already stereo one is left as it is.
        if (r.empty()) r = l;
    }
    void resize (int n)
    {
        // Growing pads with silence and shrinking truncates; r follows l only when the recording
        // is stereo, keeping both the same length.
        l.resize ((size_t) n, 0.0);
        if (stereo()) r.resize ((size_t) n, 0.0);
    }

    // Mixes src in at offset (frames), scaled; a mono source feeds both sides.
    void mix (const Buf& src, int offset, double gain = 1.0, double pan = 0.0)
    {
        // The destination must have an r before any panned or stereo material arrives, or the
        // right side would be lost.
        if (src.stereo() || pan != 0.0)
            makeStereo();
        // The destination only ever grows to fit offset + src.size(), so mixing into an empty Buf
        // at offset 0 simply takes the source's length.
        if (offset + src.size() > size())
            resize (offset + src.size());
        // Pan only cuts the far side and never boosts the near one: pan -0.5 leaves the left at
        // gain and the right at gain * 0.5, and the centre keeps both at full gain.
        const double gl = gain * std::min (1.0, 1.0 - pan), gr = gain * std::min (1.0, 1.0 + pan);
        for (int i = 0; i < src.size(); ++i)
        {
            const double a = src.l[(size_t) i], b = src.stereo() ? src.r[(size_t) i] : a;
            // A destination that stayed mono (mono source, centre pan) takes the plain gain,
            // because gl and gr only apply once there are two sides.
            l[(size_t) (offset + i)] += a * (stereo() ? gl : gain);
            if (stereo())
                r[(size_t) (offset + i)] += b * gr;
        }
    }
    void scale (double g)
    {
        for (auto& v : l) v *= g;
        for (auto& v : r) v *= g;
    }
    template <typename F>
    void apply (F&& f) // f(double) -> double on every sample
    {
        for (auto& v : l) v = f (v);
        for (auto& v : r) v = f (v);
    }
};

//==============================================================================
// xorshift64*; every recording seeds its own from its name.
struct Rand
{
    std::uint64_t s;
    // The seed is scrambled before use so that neighbouring seeds start far apart; a state of zero
    // would stay zero under the shifts, so it is replaced by 1, and the first output is thrown
    // away.
    explicit Rand (std::uint64_t seed) : s (seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull)
    {
        if (s == 0) s = 1;
        next();
    }
    // Seeding from the recording's name means the same name always gives the same sequence of
    // numbers, whatever order the recordings are built in.
    explicit Rand (const std::string& name) : Rand (hash (name)) {}

    static std::uint64_t hash (const std::string& t)
    {
        std::uint64_t h = 1469598103934665603ull; // FNV-1a
        for (unsigned char c : t)
        {
            h ^= c;
            h *= 1099511628211ull;
        }
        return h;
    }
    // Three xorshift steps on the state, then a multiply on the value returned; the state itself
    // is never multiplied.
    std::uint64_t next()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 0x2545F4914F6CDD1Dull;
    }
    // The top 53 bits divided by 2^53, so the result lies in [0, 1) and never reaches 1.
    double unit() { return (double) (next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double bi() { return 2.0 * unit() - 1.0; }                                     // [-1, 1)
    // Uniform in [a, b); with a > b it runs downward from a and never reaches b.
    double range (double a, double b) { return a + (b - a) * unit(); }
};

//==============================================================================
// Trapezoidal state-variable filter; q is resonance as 1/damping.
struct Svf
{
    // g is the prewarped tan coefficient, k the damping (1/q), a1 to a3 the solved coefficients
    // and z1, z2 the two integrator states; low, band and high keep the last outputs of tick.
    double g = 0, k = 1, a1 = 0, a2 = 0, a3 = 0, z1 = 0, z2 = 0;
    double low = 0, band = 0, high = 0;

    void set (double fc, double q)
    {
        // The clamp between 5 Hz and 0.49 of the rate keeps tan well below its pole at the Nyquist
        // frequency.
        fc = std::clamp (fc, 5.0, 0.49 * kRate);
        g = std::tan (kPi * fc / kRate);
        // Damping is the inverse of q, and q is floored at 0.05 so k never exceeds 20: q 0.707
        // gives k about 1.414.
        k = 1.0 / std::max (q, 0.05);
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // One step computes all three outputs together and updates the state; lp, bp and hp just pick
    // one of them, so each filter instance should serve a single signal.
    double tick (double x)
    {
        const double v3 = x - z2;
        band = a1 * z1 + a2 * v3;
        low = z2 + a2 * z1 + a3 * v3;
        // Trapezoidal integrator update: each state moves to twice its new output minus its old
        // value.
        z1 = 2.0 * band - z1;
        z2 = 2.0 * low - z2;
        high = x - k * band - low;
        return low;
    }
    double lp (double x)
    {
        tick (x);
        return low;
    }
    double bp (double x)
    {
        tick (x);
        return band;
    }
    double hp (double x)
    {
        tick (x);
        return high;
    }
};

struct OnePole // low-pass
{
    double a = 0, z = 0;
    // The coefficient is 1 - exp(-2 pi fc / rate): 2500 Hz gives about 0.30, so z closes 30 % of
    // the gap to the input every sample.
    void set (double fc) { a = 1.0 - std::exp (-kTwoPi * std::clamp (fc, 1.0, 0.49 * kRate) / kRate); }
    double tick (double x)
    {
        z += a * (x - z);
        return z;
    }
};

// Four one-pole stages with resonance feedback and soft saturation: the
// squelchy low-pass the acid and bass recipes need.
struct Ladder
{
    double s[4] {}, g = 0, res = 0;
    void set (double fc, double resonance)
    {
        // The same one-pole coefficient as OnePole, applied to all four stages, with the cutoff
        // clamped between 10 Hz and 0.45 of the rate.
        g = 1.0 - std::exp (-kTwoPi * std::clamp (fc, 10.0, 0.45 * kRate) / kRate);
        res = resonance;
    }
    double tick (double x)
    {
        // Resonance feeds the last stage back, negated, scaled by 4 * res, and tanh bounds the
        // stage input, so a high res squeals without the level running away.
        const double in = std::tanh (x - 4.0 * res * s[3]);
        s[0] += g * (in - s[0]);
        s[1] += g * (s[0] - s[1]);
        s[2] += g * (s[1] - s[2]);
        s[3] += g * (s[2] - s[3]);
        // Negative feedback lowers the passband (about 1 / (1 + 4 res) at DC before tanh), and the
        // factor 1 + 1.5 res wins part of that level back.
        return s[3] * (1.0 + 1.5 * res);
    }
};

// Band-limited-enough oscillators: polyBLEP saw and pulse.
inline double blep (double t, double dt)
{
    // Within one sample after the wrap, the polynomial 2t - t^2 - 1 runs from -1 up to 0.
    if (t < dt)
    {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    // Within one sample before the wrap, the polynomial runs from 0 up to 1; everywhere else the
    // correction is zero.
    if (t > 1.0 - dt)
    {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}
struct Osc
{
    double phase = 0;
    double saw (double hz)
    {
        const double dt = hz / kRate;
        // Subtracting the residual pulls both sides of the saw's jump toward zero: just before the
        // wrap 1 - 1, just after it -1 - (-1).
        double v = 2.0 * phase - 1.0 - blep (phase, dt);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
    double pulse (double hz, double width = 0.5)
    {
        const double dt = hz / kRate;
        // t2 is the phase measured from the falling edge at phase == width, so the second residual
        // smooths that edge as the first smooths the rising one.
        double t2 = phase + (1.0 - width);
        if (t2 >= 1.0) t2 -= 1.0;
        double v = (phase < width ? 1.0 : -1.0) + blep (phase, dt) - blep (t2, dt);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
    double sine (double hz)
    {
        const double v = std::sin (kTwoPi * phase);
        phase += hz / kRate;
        // Subtracting floor keeps the phase in [0, 1) even when one step is larger than a whole
        // cycle.
        if (phase >= 1.0) phase -= std::floor (phase);
        return v;
    }
    double tri (double hz)
    {
        // The phase maps to the triangle as 0 to -1, 0.5 to +1 and back to -1 at 1.
        const double v = 1.0 - 4.0 * std::fabs (phase - 0.5);
        phase += hz / kRate;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
};

//==============================================================================
// A stereo feedback-delay network: eight lines, Householder mixing, damped.
struct Reverb
{
    // Eight delay lines with a read/write index each, a damping low-pass state per line, the
    // per-pass feedback gain fb and the damping coefficient lpA.
    std::vector<double> line[8];
    size_t pos[8] {};
    double damp[8] {}, fb = 0.8, lpA = 0.3;

    Reverb (double sizeSeconds, double t60, double brightness)
    {
        static const double kLen[8] = { 1.0, 1.137, 1.283, 1.411, 1.559, 1.693, 1.831, 1.973 };
        double mean = 0;
        for (int i = 0; i < 8; ++i)
        {
            // Each line is half of sizeSeconds times its ratio, never under 8 frames: size 0.3
            // gives 6615 frames for the first line.
            line[i].assign ((size_t) std::max (8, frames (sizeSeconds * kLen[i] * 0.5)), 0.0);
            mean += (double) line[i].size();
        }
        mean /= 8.0;
        // fb is chosen so that the mean loop loses 60 dB in t60 seconds: size 0.3 gives a mean of
        // about 9829 frames (0.223 s), and t60 3.0 gives fb = 10^(-0.223), about 0.60.
        fb = std::pow (10.0, -3.0 * mean / kRate / std::max (t60, 0.05));
        // Brightness is the damping coefficient: 1 leaves the feedback path undamped, and the
        // floor of 0.05 keeps some high end ringing.
        lpA = std::clamp (brightness, 0.05, 1.0);
    }
    void process (double inL, double inR, double& outL, double& outR)
    {
        double v[8], sum = 0;
        for (int i = 0; i < 8; ++i)
        {
            v[i] = line[i][pos[i]];
            sum += v[i];
        }
        // 0.25 is 2/N for N = 8; subtracting it from every line is an orthogonal mix, so it moves
        // energy between the lines without adding any.
        sum *= 0.25; // Householder: v - 2/N * sum
        outL = v[0] + v[2] + v[4] + v[6];
        outR = v[1] + v[3] + v[5] + v[7];
        for (int i = 0; i < 8; ++i)
        {
            // Even lines take the left input and odd lines the right, each scaled by 0.35, on top
            // of the mixed and fed-back line output.
            double x = (v[i] - sum) * fb + ((i & 1) ? inR : inL) * 0.35;
            damp[i] += lpA * (x - damp[i]);
            line[i][pos[i]] = damp[i];
            if (++pos[i] >= line[i].size()) pos[i] = 0;
        }
        outL *= 0.35;
        outR *= 0.35;
    }
};

// Adds a reverb to b (made stereo), extending it by tail seconds.
inline void addReverb (Buf& b, double size, double t60, double bright, double wet, double tail)
{
    // Stereo first, then silence appended, so the reverb rings out into the tail frames; the dry
    // signal stays and the wet signal is added on top.
    b.makeStereo();
    b.resize (b.size() + frames (tail));
    Reverb rv (size, t60, bright);
    for (int i = 0; i < b.size(); ++i)
    {
        double ol, orr;
        rv.process (b.l[(size_t) i], b.r[(size_t) i], ol, orr);
        b.l[(size_t) i] += wet * ol;
        b.r[(size_t) i] += wet * orr;
    }
}

// A tempo echo, ping-pong between the sides, darkening as it repeats.
inline void addEcho (Buf& b, double delaySeconds, double feedback, double wet, double tail, double tone = 2500.0)
{
    b.makeStereo();
    b.resize (b.size() + frames (tail));
    // The delay in whole frames; a delay that rounds to 0 frames leaves the lines with nothing to
    // index.
    const size_t d = (size_t) frames (delaySeconds);
    std::vector<double> lineL (d, 0.0), lineR (d, 0.0);
    OnePole fl, fr;
    fl.set (tone);
    fr.set (tone);
    Svf hl, hr;
    hl.set (200.0, 0.7);
    hr.set (200.0, 0.7);
    size_t w = 0;
    for (int i = 0; i < b.size(); ++i)
    {
        const double tl = lineL[w], tr = lineR[w];
        const double in = 0.5 * (b.l[(size_t) i] + b.r[(size_t) i]);
        // Ping-pong: left takes the new input plus the filtered right tap, and right only the
        // filtered left tap, so the echoes land left at d, right at 2d, left again at 3d, each
        // pass high-passed at 200 Hz and then low-passed at tone.
        lineL[w] = in + feedback * fl.tick (hl.hp (tr));
        lineR[w] = feedback * fr.tick (hr.hp (tl));
        if (++w >= d) w = 0;
        b.l[(size_t) i] += wet * tl;
        b.r[(size_t) i] += wet * tr;
    }
}

// Dividing by tanh(drive) puts full scale at full scale: x = 1 comes out as 1 for any drive.
inline double softClip (double x, double drive) { return std::tanh (x * drive) / std::tanh (drive); }
inline double hardClip (double x, double level) { return std::clamp (x, -level, level) / level; }
// bits 8 gives q = 128 and steps of 1/128 across -1 to 1.
inline double quantise (double x, int bits)
{
    const double q = std::pow (2.0, bits - 1);
    return std::round (x * q) / q;
}

// Sample-and-hold rate reduction by an integer factor, then bit reduction.
inline void crush (Buf& b, int hold, int bits)
{
    auto one = [&] (std::vector<double>& ch) {
        double held = 0;
        for (size_t i = 0; i < ch.size(); ++i)
        {
            // hold 3 keeps every third sample and repeats it twice; hold 1 or less leaves the rate
            // alone, and bits 0 or less skips quantising.
            if (hold <= 1 || i % (size_t) hold == 0) held = ch[i];
            ch[i] = bits > 0 ? quantise (held, bits) : held;
        }
    };
    one (b.l);
    if (b.stereo()) one (b.r);
}

inline void filterLow (Buf& b, double fc, double q = 0.707)
{
    // Each channel gets its own filter, so the state of one side never bleeds into the other.
    Svf f;
    f.set (fc, q);
    for (auto& v : b.l) v = f.lp (v);
    if (b.stereo())
    {
        Svf g;
        g.set (fc, q);
        for (auto& v : b.r) v = g.lp (v);
    }
}
inline void filterHigh (Buf& b, double fc, double q = 0.707)
{
    Svf f;
    f.set (fc, q);
    for (auto& v : b.l) v = f.hp (v);
    if (b.stereo())
    {
        Svf g;
        g.set (fc, q);
        for (auto& v : b.r) v = g.hp (v);
    }
}

} // namespace samplegen
