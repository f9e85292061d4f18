/*
 * Renders each drum and instrument voice as a Buf, sample by sample at kRate, from a parameter
 * struct and the caller's Rand. Every generator follows the same shape: size the buffer from
 * p.len, run oscillators, noise and filters in a per-sample loop that writes the left channel (and
 * the right one when the buffer is stereo), then apply optional post stages such as crush,
 * widening, reverb, chorus or high-pass, each gated by its parameter being above zero. noiseSweep,
 * envelope and reversed are helpers for building and shaping such buffers further.
 */
#include "Voices.h"

namespace samplegen
{

Buf kick (const KickP& p, Rand& rng)
{
    const int n = frames (p.len);
    Buf b (n);
    double phase = 0, phase2 = 0;
    Svf clickF;
    clickF.set (p.clickHz, 0.9);
    const double c = decayCoef (p.decay);
    double env = 1.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / kRate;
        const double f = p.f1 + (p.f0 - p.f1) * std::exp (-t / p.tau);
        phase += f / kRate;
        // Wrapping keeps phase in [0,1), so sin stays precise however long the sample runs.
        phase -= std::floor (phase);
        // A second partial at 1.57 times the fundamental; it is heard only when p.tom > 0 and
        // fades with an 80 ms time constant.
        phase2 += 1.57 * f / kRate;
        phase2 -= std::floor (phase2);
        double s = std::sin (kTwoPi * phase);
        if (p.tom > 0) s += p.tom * std::sin (kTwoPi * phase2) * std::exp (-t / 0.08);
        if (t >= p.hold) env *= c;
        const double clickEnv = std::exp (-t / 0.0012);
        const double cl = p.click * (clickF.bp (rng.bi()) * 2.0 + 0.5 * std::sin (kTwoPi * p.clickHz * 0.5 * t)) * clickEnv;
        double y = s * env + cl;
        if (p.drive > 0) y = softClip (y, p.drive);
        // The clipped signal is scaled by min(1, env·4 + 0.05): it is untouched while env ≥
        // 0.2375, then sinks toward 5% as the body dies away.
        if (p.clip > 0) y = hardClip (y, p.clip) * std::min (1.0, env * 4.0 + 0.05) / std::min (1.0, 1.0);
        b.l[(size_t) i] = y;
    }
    if (p.rumble > 0)
    {
        // The kick fed into a short dark room and overdriven: the rumble under techno kicks.
        Buf wet = b;
        // The wet path sums the reverb's two outputs, low-passes twice with the same corner for a
        // steeper slope, drives by 3 into softClip and ducks. duck is 0 at the hit and about 0.63
        // at 70 ms, so the rumble swells in behind the transient.
        Reverb rv (0.09, p.rumbleT, 0.5);
        Svf lp1, lp2;
        lp1.set (p.rumbleHz, 0.8);
        lp2.set (p.rumbleHz, 0.8);
        for (int i = 0; i < n; ++i)
        {
            double ol, orr;
            // The same mono sample feeds both reverb inputs.
            rv.process (b.l[(size_t) i], b.l[(size_t) i], ol, orr);
            const double t = i / kRate;
            const double duck = 1.0 - std::exp (-t / 0.07);
            wet.l[(size_t) i] = softClip (lp2.lp (lp1.lp (ol + orr)) * 3.0, 2.0) * duck;
        }
        // wet is a copy of b, so it is the same length, and it is blended back in at p.rumble.
        b.mix (wet, 0, p.rumble);
    }
    if (p.bits > 0 || p.sh > 1) crush (b, p.sh, p.bits);
    return b;
}

Buf hat (const HatP& p, Rand& rng)
{
    const int n = frames (p.len);
    Buf b (n);
    static const double kF[6] = { 205.3, 304.4, 369.6, 522.7, 540.0, 800.0 };
    double ph[6];
    // Random start phases, so the six squares do not all flip together on the first sample.
    for (auto& v : ph) v = rng.unit();
    Svf bp, hp;
    bp.set (p.bp, p.bpQ);
    hp.set (p.hp, 0.7);
    static const double kBell[5] = { 1.0, 1.393, 1.687, 2.214, 2.871 };
    const double c = decayCoef (p.decay), cb = decayCoef (p.bellDecay);
    double env = 1.0, benv = 1.0, tapeLp = 0;
    OnePole tape;
    tape.set (7500);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / kRate;
        double metal = 0;
        for (int k = 0; k < 6; ++k)
        {
            ph[k] += p.tone * kF[k] / kRate;
            if (ph[k] >= 1) ph[k] -= 1;
            // Each square contributes ±1, and the division by 6 keeps metal within [-1, 1];
            // p.noise = 1 gives pure noise, 0 pure metal.
            metal += ph[k] < 0.5 ? 1.0 : -1.0;
        }
        metal /= 6.0;
        const double x = rng.bi() * p.noise + (1.0 - p.noise) * metal;
        double y = hp.hp (2.0 * bp.bp (x));
        // A linear fade-in over p.attack seconds; an attack of zero means the hit starts at full
        // level.
        const double att = p.attack > 0 ? std::min (1.0, t / p.attack) : 1.0;
        y *= env * att;
        env *= c;
        if (p.bell > 0)
        {
            double bell = 0;
            // Five sine partials at the kBell ratios, each offset in phase by k and weighted 1/(1
            // + 0.5k), so the first has weight 1 and the fifth 1/3.
            for (int k = 0; k < 5; ++k) bell += std::sin (kTwoPi * p.bellHz * kBell[k] * t + k) / (1.0 + k * 0.5);
            y += p.bell * bell * 0.25 * benv * att;
            benv *= cb;
        }
        if (p.drive > 0) y = softClip (y * 2.0, p.drive) * 0.5;
        if (p.tape > 0)
        {
            // Tape: tanh with gain 1 + 3·tape (tape 0.5 gives 2.5), then a one-pole set to 7500
            // Hz.
            tapeLp = tape.tick (std::tanh (y * (1.0 + 3.0 * p.tape)));
            y = tapeLp;
        }
        b.l[(size_t) i] = y;
    }
    if (p.air > 0)
    {
        // The air burst starts at p.air times the hat's peak so far, so it follows the hit's
        // level. It is noise high-passed twice, faded in over 2 ms and multiplied by ca each
        // sample.
        double peak = 0;
        for (double v : b.l) peak = std::max (peak, std::fabs (v));
        Svf h1, h2;
        h1.set (p.airHz, 0.7);
        h2.set (p.airHz, 0.7);
        const double ca = decayCoef (p.airDecay);
        double e = p.air * peak;
        for (int i = 0; i < n; ++i)
        {
            const double t = i / kRate;
            const double att = std::min (1.0, t / 0.002);
            b.l[(size_t) i] += h2.hp (h1.hp (rng.bi())) * e * att;
            e *= ca;
        }
    }
    if (p.bits > 0 || p.sh > 1) crush (b, p.sh, p.bits);
    if (p.width > 0)
    {
        // A few milliseconds of offset between the sides: width without phasey mono.
        b.makeStereo();
        // Width 1 delays the right side by 0.7 ms. The loop runs backwards so each source sample
        // is read before it is overwritten, and the first d samples are cleared.
        const int d = frames (0.0007 * p.width);
        for (int i = n - 1; i >= d; --i) b.r[(size_t) i] = b.r[(size_t) (i - d)];
        for (int i = 0; i < d; ++i) b.r[(size_t) i] = 0;
    }
    if (p.verb > 0) addReverb (b, 0.12, p.verbT, 0.45, p.verb, p.verbT * 0.9);
    return b;
}

// Overlapping noise grains start p.spacing apart. The first grain is at full level and later ones
// at a random 0.55 to 0.75. Each grain rises with time constant p.attack and falls to e^-6.9 ≈
// 0.001 (-60 dB) p.decay seconds after it starts. All grains add into the left channel, and the
// band- and high-pass run once over the sum.
Buf shaker (const ShakeP& p, Rand& rng)
{
    const int n = frames (p.len);
    Buf b (n);
    Svf bp, hp;
    bp.set (p.hz, p.q);
    hp.set (p.hp, 0.7);
    for (int g = 0; g < p.grains; ++g)
    {
        // A grain that would start beyond the buffer's end leaves its inner loop empty.
        const int start = frames (g * p.spacing);
        const double level = g == 0 ? 1.0 : 0.55 + 0.2 * rng.unit();
        for (int i = start; i < n; ++i)
        {
            const double t = (i - start) / kRate;
            const double e = (1.0 - std::exp (-t / p.attack)) * std::exp (-t / (p.decay / 6.9));
            double x = rng.bi();
            if (p.jingle > 0)
                x = x * (1.0 - p.jingle) + p.jingle * std::sin (kTwoPi * 6200.0 * t) * std::sin (kTwoPi * 9100.0 * t + g);
            b.l[(size_t) i] += x * e * level;
        }
    }
    for (auto& v : b.l) v = hp.hp (bp.bp (v) * 2.0);
    return b;
}

// Left and right noise run through separate band-passes 4% apart in centre frequency, so the two
// sides never match exactly.
Buf clap (const ClapP& p, Rand& rng)
{
    const int n = frames (p.len);
    Buf b (n, true);
    Svf fl, fr, hl, hr;
    fl.set (p.hz, p.q);
    fr.set (p.hz * 1.04, p.q);
    hl.set (p.hp, 0.7);
    hr.set (p.hp, 0.7);
    // The tail begins at the last burst's unshifted time: 4 bursts 10 ms apart give 30 ms. Odd
    // bursts land 15% late, so burst 3 actually fires at 34.5 ms.
    const double tailStart = (p.bursts - 1) * p.spacing;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / kRate;
        double e = 0;
        for (int k = 0; k < p.bursts; ++k)
        {
            const double tk = t - k * p.spacing * (1.0 + 0.15 * (k % 2));
            // Each burst is a 3.2 ms exponential lasting up to 1.4 spacings. Bursts combine by max
            // rather than sum, so overlaps do not stack. The last burst is at full level and the
            // earlier ones at 0.8.
            if (tk >= 0 && tk < p.spacing * 1.4) e = std::max (e, std::exp (-tk / 0.0032) * (k == p.bursts - 1 ? 1.0 : 0.8));
        }
        if (t >= tailStart)
        {
            double tail = std::exp (-(t - tailStart) / (p.tail / 6.9));
            // Once the tail has run p.gate seconds, an extra 4 ms decay cuts it off.
            if (p.gate > 0 && t - tailStart > p.gate) tail *= std::exp (-(t - tailStart - p.gate) / 0.004);
            e = std::max (e, tail);
        }
        // With width 0 the right channel gets the left's noise, and with width 1 independent
        // noise.
        const double nl = rng.bi(), nr = p.width * rng.bi() + (1.0 - p.width) * nl;
        b.l[(size_t) i] = hl.hp (fl.bp (nl)) * e * 2.5;
        b.r[(size_t) i] = hr.hp (fr.bp (nr)) * e * 2.5;
    }
    if (p.drive > 0) b.apply ([&] (double v) { return softClip (v, p.drive); });
    if (p.bits > 0) crush (b, 1, p.bits);
    if (p.verb > 0) addReverb (b, 0.2, p.verbT, 0.5, p.verb, p.verbT);
    return b;
}

// Two body sines share a pitch bend that starts at 1 + p.bend (0.5 gives 1.5 times) and relaxes
// over 10 ms. Body and noise each reach -60 dB at their own decay time, because exp(-t/(d/6.9)) =
// e^-6.9 when t = d. The noise is high-passed, then low-passed.
Buf snare (const SnareP& p, Rand& rng)
{
    const int n = frames (p.len);
    Buf b (n);
    double ph1 = 0, ph2 = 0;
    Svf hp, lp;
    hp.set (p.noiseHp, 0.7);
    lp.set (p.noiseLp, 0.7);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / kRate;
        const double bend = 1.0 + p.bend * std::exp (-t / 0.01);
        ph1 += p.body * bend / kRate;
        ph2 += p.body2 * bend / kRate;
        const double bodyEnv = std::exp (-t / (p.bodyDecay / 6.9));
        const double body = (std::sin (kTwoPi * ph1) + 0.6 * std::sin (kTwoPi * ph2)) * bodyEnv * p.bodyAmt;
        const double nz = lp.lp (hp.hp (rng.bi())) * std::exp (-t / (p.noiseDecay / 6.9)) * p.noiseAmt * 1.8;
        double y = body + nz;
        if (p.drive > 0) y = softClip (y, p.drive);
        b.l[(size_t) i] = y;
    }
    if (p.bits > 0 || p.sh > 1) crush (b, p.sh, p.bits);
    if (p.verb > 0) addReverb (b, 0.15, p.verbT, 0.5, p.verb, p.verbT);
    return b;
}

// Sums sine modes at hz·ratio, each with its own amplitude and a per-sample decay factor taken
// from its t60. Band-passed noise decaying with exTau excites the sum.
Buf modal (const ModalP& p, Rand& rng)
{
    const int n = frames (p.len);
    Buf b (n);
    std::vector<double> ph (p.modes.size(), 0.0), env (p.modes.size(), 1.0), coef;
    for (const auto& m : p.modes) coef.push_back (decayCoef (m.t60));
    Svf ex;
    ex.set (p.exHz, p.exQ);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / kRate;
        // Pitch in octaves: bend 1 starts an octave up and glides down with bendTau, while slide
        // moves toward slide octaves with slideTau.
        const double bend = std::pow (2.0, p.bend * std::exp (-t / p.bendTau) + p.slide * (1.0 - std::exp (-t / p.slideTau)));
        const double att = p.attack > 0 ? std::min (1.0, t / p.attack) : 1.0;
        double y = 0;
        for (size_t k = 0; k < p.modes.size(); ++k)
        {
            ph[k] += p.hz * p.modes[k].ratio * bend / kRate;
            ph[k] -= std::floor (ph[k]);
            y += std::sin (kTwoPi * ph[k]) * p.modes[k].amp * env[k];
            env[k] *= coef[k];
        }
        // The exciter is added after the attack ramp, so it is never faded in.
        y = y * att + p.exAmt * ex.bp (rng.bi()) * 3.0 * std::exp (-t / p.exTau);
        if (p.drive > 0) y = softClip (y, p.drive);
        b.l[(size_t) i] = y;
    }
    if (p.bits > 0 || p.sh > 1) crush (b, p.sh, p.bits);
    if (p.verb > 0) addReverb (b, 0.14, p.verbT, 0.5, p.verb, p.verbT);
    return b;
}

// The second modulator (ratio2, index2) bends the first modulator's phase, and the first modulator
// also feeds back its previous output. The first modulator then modulates the carrier with an
// index decaying over indexT, which is floored at 0.1 ms. With detune > 0, a second pass with
// fresh state renders the right channel, raised by detune cents: 10 cents is a factor of
// 2^(10/1200) ≈ 1.0058.
Buf fm (const FmP& p, Rand& rng)
{
    const int n = frames (p.len);
    Buf b (n, p.detune > 0);
    for (int side = 0; side < (p.detune > 0 ? 2 : 1); ++side)
    {
        const double det = side == 0 ? 1.0 : std::pow (2.0, p.detune / 1200.0);
        double pc = 0, pm = 0, pm2 = 0, prev = 0, env = 1.0;
        const double c = decayCoef (p.decay);
        auto& out = side == 0 ? b.l : b.r;
        for (int i = 0; i < n; ++i)
        {
            const double t = i / kRate;
            const double f = p.hz * det * std::pow (2.0, p.bend * std::exp (-t / p.bendTau));
            const double idx = p.index * std::exp (-t / std::max (p.indexT, 1e-4));
            pm2 += f * p.ratio2 / kRate;
            pm2 -= std::floor (pm2);
            // ratio2 = 0 switches the second modulator off.
            const double m2 = p.ratio2 > 0 ? p.index2 * std::exp (-t / std::max (p.indexT, 1e-4)) * std::sin (kTwoPi * pm2) : 0.0;
            pm += f * p.ratio / kRate;
            pm -= std::floor (pm);
            const double m = std::sin (kTwoPi * pm + m2 + p.feedback * prev);
            prev = m;
            pc += f / kRate;
            pc -= std::floor (pc);
            const double att = std::min (1.0, t / std::max (p.attack, 1e-5));
            double y = std::sin (kTwoPi * pc + idx * m) * env * att;
            if (p.drive > 0) y = softClip (y, p.drive);
            out[(size_t) i] = y;
            env *= c;
        }
    }
    if (p.bits > 0 || p.sh > 1) crush (b, p.sh, p.bits);
    (void) rng;
    return b;
}

namespace
{
// Harmonics 1, 2, 3, 4, 8 and 16 of one phase. The weights sum to 3.32, so the output never
// exceeds 3.32·0.4 = 1.328 in magnitude.
double organ (double phase)
{
    // Drawbars 16', 8', 5 1/3', 4', 2' and a little 1': the house organ.
    static const double kH[6] = { 1, 2, 3, 4, 8, 16 }, kA[6] = { 1.0, 0.8, 0.6, 0.5, 0.3, 0.12 };
    double v = 0;
    for (int k = 0; k < 6; ++k) v += kA[k] * std::sin (kTwoPi * phase * kH[k]);
    return v * 0.4;
}
} // namespace

// Creates voices × notes oscillators that share one amplitude envelope, pitch bend, vibrato and
// filter sweep. Each channel is then filtered, folded, driven and enveloped, and the whole buffer
// is crushed, high-passed below the lowest note and optionally chorused.
Buf synth (const SynthP& p, Rand& rng)
{
    const int n = frames (p.len);
    const bool stereo = p.voices > 1 || p.chorus > 0;
    Buf b (n, stereo);
    struct V
    {
        Osc o, s, sub;
        double master = 0;
        double pan = 0;
        double ratio = 1;
    };
    std::vector<V> vs;
    for (double note : p.notes)
        for (int u = 0; u < p.voices; ++u)
        {
            V v;
            // spread runs from -1 to +1: 3 voices give -1, 0 and 1, so detune 20 puts the outer
            // voices at ±20 cents, panned ±0.7.
            const double spread = p.voices > 1 ? (2.0 * u / (p.voices - 1) - 1.0) : 0.0;
            v.ratio = midiHz (p.root + note) * std::pow (2.0, spread * p.detune / 1200.0);
            v.pan = spread * 0.7;
            v.o.phase = v.s.phase = rng.unit();
            vs.push_back (v);
        }
    Ladder lad[2];
    Svf svf[2];
    const double cAtt = p.attack, cRel = decayCoef (p.release);
    double amp = 0, relEnv = 1.0;
    OnePole vibSmooth;
    vibSmooth.set (30);
    for (int i = 0; i < n; ++i)
    {
        // Amplitude rises linearly to 1 over p.attack, then falls toward p.sustain, closing 99.9%
        // of the gap p.decay seconds later.
        const double t = i / kRate;
        // Amplitude: attack, decay to sustain, release after the gate.
        if (t < cAtt)
            amp = t / cAtt;
        else
            amp = p.sustain + (1.0 - p.sustain) * std::exp (-(t - cAtt) / (p.decay / 6.9));
        // After p.gate, relEnv is multiplied by cRel every sample.
        if (t > p.gate) relEnv *= cRel;
        const double bend = p.bend * std::exp (-t / p.bendTau);
        // Vibrato fades in over 0.3 s; bend and vibrato are in semitones, hence the division by
        // 12.
        const double vib = p.vibDepth * std::sin (kTwoPi * p.vibHz * t) * std::min (1.0, t / 0.3);
        const double pitch = std::pow (2.0, (bend + vib) / 12.0);
        // The filter envelope is in octaves: env 2 starts the cutoff at 4 times p.cutoff.
        const double fc = p.cutoff * std::pow (2.0, p.env * std::exp (-t / (p.envDecay / 6.9)));
        double sumL = 0, sumR = 0;
        for (auto& v : vs)
        {
            const double f = v.ratio * pitch;
            double x = 0;
            switch (p.wave)
            {
                case SAW:
                    if (p.sync > 0)
                    {
                        // Hard sync: the slave restarts with the master, its ratio sweeping down.
                        v.master += f / kRate;
                        // The slave ratio starts at sync·(1 + syncEnv) and settles toward sync
                        // with a 0.25 s time constant. On each master wrap, the slave phase is set
                        // from the master's overshoot times the ratio, so the restart falls
                        // between samples.
                        const double ratio = p.sync * (1.0 + p.syncEnv * std::exp (-t / 0.25));
                        if (v.master >= 1.0)
                        {
                            v.master -= 1.0;
                            v.s.phase = v.master * ratio;
                            v.s.phase -= std::floor (v.s.phase);
                        }
                        x = v.s.saw (f * ratio);
                    }
                    else
                        x = v.o.saw (f);
                    break;
                case PULSE: x = v.o.pulse (f, std::clamp (p.pw + p.pwm * std::sin (kTwoPi * 0.7 * t), 0.05, 0.95)); break;
                case SINE: x = v.o.sine (f); break;
                case TRI: x = v.o.tri (f); break;
                case ORGAN:
                    // organ() reads the phase first; the sine call's output is thrown away and
                    // serves only to advance the phase.
                    x = organ (v.o.phase);
                    v.o.sine (f);
                    break;
            }
            if (p.sub > 0) x += p.sub * v.sub.sine (f * 0.5);
            // A pan of 0.7 gives left 0.3 and right 1, and a centred voice gets 1 on both sides.
            const double gl = std::min (1.0, 1.0 - v.pan), gr = std::min (1.0, 1.0 + v.pan);
            sumL += x * gl;
            sumR += x * gr;
        }
        // With 3 notes × 2 voices, norm = 1/√6 ≈ 0.408; this scales by the voice count so a larger
        // stack does not grow in level linearly.
        const double norm = 1.0 / std::sqrt ((double) vs.size());
        sumL *= norm;
        sumR *= norm;
        if (p.noise > 0)
        {
            const double nz = rng.bi() * p.noise;
            sumL += nz;
            sumR += nz;
        }
        double outs[2] = { sumL, sumR };
        // A mono synth computes channel 0 only, so lad[1] and svf[1] are never touched.
        for (int ch = 0; ch < (stereo ? 2 : 1); ++ch)
        {
            double y = outs[ch];
            // Sine and organ voices bypass the filter.
            if (p.wave != SINE && p.wave != ORGAN)
            {
                if (p.ladder)
                {
                    lad[ch].set (fc, p.res);
                    y = lad[ch].tick (y * 0.7) * 1.4;
                }
                else
                {
                    svf[ch].set (fc, 0.7 + p.res * 8.0);
                    y = svf[ch].lp (y);
                }
            }
            if (p.fold > 0) y = std::sin (y * (1.0 + 4.0 * p.fold));
            if (p.drive > 0) y = softClip (y, p.drive);
            y *= amp * relEnv;
            (ch == 0 ? b.l : b.r)[(size_t) i] = y;
        }
    }
    if (p.bits > 0 || p.sh > 1) crush (b, p.sh, p.bits);
    {
        // Nothing below the lowest note: drive and detuning leave difference
        // tones down there that muddy the mix and blur the key.
        const double lowest = midiHz (p.root + *std::min_element (p.notes.begin(), p.notes.end()));
        // Applying the same high-pass twice gives a steeper slope; a lowest note of 110 Hz puts
        // both corners at 66 Hz.
        filterHigh (b, 0.6 * lowest, 0.707);
        filterHigh (b, 0.6 * lowest, 0.707);
    }
    if (p.chorus > 0)
    {
        // Two modulated delay taps, one per side.
        Buf dry = b;
        for (int i = 0; i < n; ++i)
        {
            const double t = i / kRate;
            for (int ch = 0; ch < 2; ++ch)
            {
                // The delay swings 12 ± 4 ms at 0.6 Hz, with the right channel 1.7 rad out of
                // phase. Samples are linearly interpolated between k and k+1, and the tap stays
                // silent until pos reaches 1.
                const double d = (0.012 + 0.004 * std::sin (kTwoPi * 0.6 * t + ch * 1.7)) * kRate;
                const double pos = i - d;
                if (pos < 1) continue;
                const int k = (int) pos;
                const double fr = pos - k;
                const auto& src = ch == 0 ? dry.l : dry.r;
                const double v = src[(size_t) k] * (1 - fr) + src[(size_t) k + 1] * fr;
                (ch == 0 ? b.l : b.r)[(size_t) i] += p.chorus * v;
            }
        }
    }
    return b;
}

namespace
{
// Four formant peaks: centre frequency in Hz, bandwidth in Hz and relative gain.
struct Formant
{
    double f[4], bw[4], g[4];
};
Formant formantOf (Vowel v)
{
    switch (v)
    {
        case AH: return { { 800, 1150, 2900, 3900 }, { 80, 90, 120, 130 }, { 1.0, 0.63, 0.10, 0.05 } };
        case OH: return { { 450, 800, 2830, 3800 }, { 70, 80, 100, 130 }, { 1.0, 0.35, 0.05, 0.03 } };
        case EE: return { { 280, 2250, 2890, 3600 }, { 60, 90, 100, 120 }, { 1.0, 0.20, 0.16, 0.08 } };
        case EH: return { { 530, 1840, 2480, 3500 }, { 60, 100, 120, 150 }, { 1.0, 0.40, 0.20, 0.08 } };
        case UU: return { { 325, 700, 2530, 3500 }, { 50, 60, 170, 180 }, { 1.0, 0.25, 0.02, 0.01 } };
    }
    // Reached only for a Vowel value that no case above handles.
    return formantOf (AH);
}
} // namespace

// Each of p.choir singers has its own pulse source and formant bank. With more than one singer,
// odd singers go to the right channel and every third one (c % 3 == 2) sings an octave up. Detune
// steps by 0.09 semitones around the centre, so 4 singers get -0.135, -0.045, 0.045 and 0.135.
Buf voice (const VoiceP& p, Rand& rng)
{
    const int n = frames (p.len);
    Buf b (n, p.choir > 1);
    for (int c = 0; c < p.choir; ++c)
    {
        Svf fs[4];
        OnePole tilt;
        tilt.set (p.whisper ? 8000 : 1200);
        double phase = rng.unit(), jit = 0;
        const double detune = p.choir > 1 ? (c - (p.choir - 1) * 0.5) * 0.09 : 0.0;
        const double octave = (p.choir > 1 && c % 3 == 2) ? 12.0 : 0.0;
        auto& out = (p.choir > 1 && c % 2 == 1) ? b.r : b.l;
        for (int i = 0; i < n; ++i)
        {
            const double t = i / kRate;
            // Vowel: either held, or stepping through the list every vowelTime seconds with a glide.
            Formant fo;
            if (p.vowelTime <= 0 || p.vowels.size() < 2)
                fo = formantOf (p.vowels[0]);
            else
            {
                // Each vowel holds for the first 70% of its step and glides to the next over the
                // last 30%, and the index wraps so the list loops. With vowelTime 0.5 at t = 0.45,
                // pos is 0.9 and fr = 0.2/0.3 ≈ 0.67.
                const double pos = t / p.vowelTime;
                const size_t a = (size_t) pos % p.vowels.size(), z = (a + 1) % p.vowels.size();
                const double fr = std::clamp ((pos - std::floor (pos) - 0.7) / 0.3, 0.0, 1.0);
                const Formant fa = formantOf (p.vowels[a]), fz = formantOf (p.vowels[z]);
                for (int k = 0; k < 4; ++k)
                {
                    fo.f[k] = fa.f[k] + (fz.f[k] - fa.f[k]) * fr;
                    // Bandwidths are not interpolated: they come from the current vowel.
                    fo.bw[k] = fa.bw[k];
                    fo.g[k] = fa.g[k] + (fz.g[k] - fa.g[k]) * fr;
                }
            }
            // Jitter is refreshed every 32 samples as a smoothed random walk.
            if (i % 32 == 0) jit = jit * 0.9 + 0.1 * rng.bi();
            // The pitch offset is in semitones: vibrato fading in over 0.25 s, jitter, a linear
            // fall of p.fall semitones across the whole length, plus the singer's detune and
            // octave. Robot voices drop the vibrato and jitter.
            const double semis = (p.robot ? 0.0 : p.vibDepth * std::sin (kTwoPi * p.vibHz * t + c) * std::min (1.0, t / 0.25) + p.jitter * jit)
                - p.fall * t / p.len + detune + octave;
            const double f0 = midiHz (p.root + semis);
            phase += f0 / kRate;
            double src;
            if (p.whisper)
                src = rng.bi() * 0.6;
            else
            {
                if (phase >= 1.0) phase -= 1.0;
                // A glottal pulse: a rounded opening, a sharp closure.
                src = phase < 0.6 ? 0.5 * (1.0 - std::cos (kPi * phase / 0.6)) : std::cos (kPi * (phase - 0.6) / 0.8);
                src = p.robot ? (2.0 * phase - 1.0) : src - 0.45;
                src += p.breath * rng.bi();
            }
            // The one-pole at 1200 Hz (8000 Hz when whispering) is weighted by 3, with 15% of the
            // unfiltered source added back.
            src = p.robot ? src : tilt.tick (src) * 3.0 + src * 0.15;
            double y = 0;
            for (int k = 0; k < 4; ++k)
            {
                // Q is centre over bandwidth: 800/80 gives 10.
                fs[k].set (fo.f[k], fo.f[k] / fo.bw[k]);
                y += fs[k].bp (src) * fo.g[k];
            }
            // A linear fade-in over p.attack and a fade-out over the final p.release seconds.
            const double env = std::min (1.0, t / p.attack) * std::min (1.0, std::max (0.0, (p.len - t) / p.release));
            out[(size_t) i] += y * env;
        }
    }
    if (p.choir > 1)
    {
        // Odd-numbered singers went right; give the left side its share of them too.
        for (int i = 0; i < n; ++i)
        {
            // Each side takes 0.4 of the other.
            const double l = b.l[(size_t) i], r = b.r[(size_t) i];
            b.l[(size_t) i] = l + 0.4 * r;
            b.r[(size_t) i] = r + 0.4 * l;
        }
    }
    return b;
}

// The centre moves geometrically from hz0 to hz1 and is recomputed every 16 samples. A sweep from
// 200 Hz to 8000 Hz is at √(200·8000) ≈ 1265 Hz halfway. Mode 0 takes the low-pass output, mode 1
// the band-pass doubled, and any other mode the high-pass. Each channel gets its own noise.
Buf noiseSweep (double len, double hz0, double hz1, double q, int mode, Rand& rng, bool stereo)
{
    const int n = frames (len);
    Buf b (n, stereo);
    for (int ch = 0; ch < (stereo ? 2 : 1); ++ch)
    {
        Svf f;
        auto& out = ch == 0 ? b.l : b.r;
        for (int i = 0; i < n; ++i)
        {
            if (i % 16 == 0) f.set (hz0 * std::pow (hz1 / hz0, (double) i / n), q);
            f.tick (rng.bi());
            out[(size_t) i] = mode == 0 ? f.low : mode == 1 ? f.band * 2.0
                                                            : f.high;
        }
    }
    return b;
}

// Piecewise-linear gain over (time, gain) points sorted by time. Before the first point the gain
// holds the first value, and at or after the last point it holds the last. pts must hold at least
// one point, and it is scanned from the start for every sample.
void envelope (Buf& b, const std::vector<std::pair<double, double>>& pts)
{
    for (int i = 0; i < b.size(); ++i)
    {
        const double t = i / kRate;
        double g = pts.back().second;
        for (size_t k = 0; k + 1 < pts.size(); ++k)
            if (t >= pts[k].first && t < pts[k + 1].first)
            {
                const double fr = (t - pts[k].first) / (pts[k + 1].first - pts[k].first);
                g = pts[k].second + (pts[k + 1].second - pts[k].second) * fr;
                break;
            }
        if (t < pts.front().first) g = pts.front().second;
        b.l[(size_t) i] *= g;
        if (b.stereo()) b.r[(size_t) i] *= g;
    }
}

Buf reversed (const Buf& b)
{
    Buf r = b;
    std::reverse (r.l.begin(), r.l.end());
    std::reverse (r.r.begin(), r.r.end());
    return r;
}

} // namespace samplegen
