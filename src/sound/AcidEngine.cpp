/*
 * Builds a monophonic synth sound from a recipe row and a variant number, then plays it. setRecipe
 * only raises a flag; the next trigger runs AcidSound::build on the audio thread, so a sounding
 * note keeps its old sound until then. trigger starts a note or glides to it and sets the
 * amplitude, filter and accent state. render mixes two oscillators and a square sub, optionally
 * folds the mix, and runs it through a four-stage zero-delay ladder and a drive stage into both
 * channels. setSongSample realigns the phases only while the voice is silent.
 */
#include "sound/AcidEngine.h"

#include <algorithm>
#include <cmath>

#include "conductor/Types.h"

namespace grum
{

AcidSound AcidSound::build (int recipe, std::uint32_t variant) noexcept
{
    // Out-of-range recipes clamp, so 12 plays as recipe 9.
    recipe = std::clamp (recipe, 0, kNumAcidRecipes - 1);
    const AcidRecipe& r = acidRecipes[recipe];
    // The seed combines recipe and variant, so each pair repeats the same draw sequence.
    Rng rng ((std::uint64_t) recipe * 1009u + (std::uint64_t) variant * 7919u + 4242u);
    const auto between = [&rng] (float low, float high) { return low + (high - low) * rng.unit(); };

    AcidSound s;
    // The cutoff is spread exponentially between the bounds: for HYPNOS (260 to 700 Hz) a draw of
    // 0.5 gives 260 x sqrt(700/260), about 426.6 Hz.
    s.cutoff = r.cutoffLow * std::pow (r.cutoffHigh / r.cutoffLow, rng.unit());
    s.resonance = between (r.resonanceLow, r.resonanceHigh);
    s.envAmount = between (r.envLow, r.envHigh);
    s.decayMs = between (r.decayLow, r.decayHigh);
    s.mode = r.mode;
    s.subLevel = between (r.subLow, r.subHigh);
    s.osc2Level = between (r.osc2Low, r.osc2High);
    // Scaling by 6.99 keeps a draw below one inside the seven-entry acidSemis table.
    const int interval = (int) (rng.unit() * 6.99f);
    const float cents = 3.0f + 15.0f * rng.unit();
    // For example, a fifth (7 semitones) plus 10 cents gives exp2(7.1/12), a ratio of about 1.507.
    s.osc2Ratio = std::exp2 (((float) acidSemis[interval] + cents / 100.0f) / 12.0f);
    s.drive = between (r.driveLow, r.driveHigh);
    s.fold = rng.unit() * r.foldMax;
    s.pulseWidth = rng.unit() * r.pulseWidthMax;
    const float family = rng.unit() < 0.6f ? 0.0f : 0.75f; // saw-like or pulse-like
    // The shape is the family base plus 0.25 times a draw.
    s.shape = family + 0.25f * rng.unit();
    s.accentSweep = 0.4f + 0.5f * rng.unit();
    return s;
}

//==============================================================================
void AcidEngine::prepare (double rate, int)
{
    sampleRate = (float) rate;
    // reset follows the rate so the voice restarts clean; trigger derives its coefficients from
    // sampleRate.
    reset();
}

void AcidEngine::reset() noexcept
{
    // The built sound and the accent charge stay: they belong to the sound and
    // the phrase, not to the voice.
    freq = targetFreq = 0.0f;
    amp = targetAmp = 0.0f;
    filterEnv = 0.0f;
    accentNow = 0.0f;
    phase1 = phase2 = subPhase = 0.0f;
    for (float& s : stage)
        s = 0.0f;
    gateLeft = 0;
}

void AcidEngine::setSongSample (std::int64_t sample) noexcept
{
    // This is the same rest test render uses, so a sounding note never jumps in phase.
    if (amp < 0.00001f && gateLeft <= 0)
    {
        phase1 = (float) dsp::phaseAt (sample, 0.0001);
        phase2 = (float) dsp::phaseAt (sample, 0.0002);
        subPhase = phase1;
    }
}

void AcidEngine::trigger (int note, float velocity, bool accent, int length) noexcept
{
    // exchange reads and clears the flag in one step; a setRecipe arriving after it leaves the
    // flag set for the next trigger.
    if (rebuildRequested.exchange (false))
        built = AcidSound::build (recipeIndex.load(), variantNumber.load());

    // Note 69 is 440 Hz; note 57 with no offset gives 220 Hz.
    const float f = 440.0f * std::exp2 (((float) note + pitchOffset - 69.0f) / 12.0f);
    // With the gate still open and the voice audible, the pitch glides and the filter envelope is
    // not restarted unless the note is accented.
    if (gateLeft > 0 && amp > 0.05f)
    {
        targetFreq = f; // legato: glide to the new pitch
    }
    else
    {
        freq = targetFreq = f;
        filterEnv = 1.0f;
        if (amp < 0.0f)
            amp = 0.0f;
    }

    // One-pole glide with a 0.06 s time constant; at 44100 Hz the coefficient is about 0.99962.
    glide = std::exp (-1.0f / (0.06f * sampleRate));
    targetAmp = 0.35f + 0.65f * velocity;

    float decayScale = 1.0f;
    if (accent)
    {
        filterEnv = 1.0f;
        // Successive accents build the charge: 1.0, then 1.6, then capped at 1.6 (0.96 + 1 =
        // 1.96). An unaccented note halves it.
        accentCharge = std::min (accentCharge * 0.6f + 1.0f, 1.6f);
        accentNow = accentCharge;
        decayScale = 0.6f;
    }
    else
    {
        accentCharge *= 0.5f;
        accentNow = 0.0f;
    }

    // Even a zero length holds the gate for one sample.
    gateLeft = std::max (length, 1);
    attack = dsp::smoothingCoefficient (0.002f, sampleRate);
    release = std::exp (-1.0f / (0.035f * sampleRate));
    // The decay is floored at 20 ms; a 300 ms decay becomes 180 ms on an accented note.
    filterDecay = std::exp (-1.0f / (std::max (decayScale * built.decayMs, 20.0f) * 0.001f * sampleRate));
}

namespace
{
// Saw-to-pulse oscillator on a phase warped around the duty point.
inline float oscillator (float& phase, float dt, float shape, float width) noexcept
{
    const float p = phase;
    // The duty point moves from 0.5 at width 0 to 0.05 at width 1.
    const float d = 0.5f - 0.45f * width;
    // The ramp passes 0.5 exactly at the duty point, so its slope changes there and not at
    // mid-cycle.
    const float q = p < d ? 0.5f * p / d : 0.5f + 0.5f * (p - d) / (1.0f - d);
    const float b1 = dsp::blep (p, dt);
    float p2 = p - d;
    if (p2 < 0.0f)
        p2 += 1.0f;
    // The second correction sits at the pulse's falling edge, at the phase measured from d.
    const float b2 = dsp::blep (p2, dt);
    phase = dsp::advance (phase, dt);
    const float pulse = (p < d ? 1.0f : -1.0f) + b1 - b2;
    const float ramp = 2.0f * q - 1.0f - b1;
    // A shape of 0 gives the ramp and 1 gives the pulse; values between blend them.
    return ramp + shape * (pulse - ramp);
}
} // namespace

void AcidEngine::render (float* left, float* right, int numSamples) noexcept
{
    // This early return uses the same test as the per-sample rest check below.
    if (numSamples <= 0 || (amp < 0.00001f && gateLeft <= 0))
        return;

    const float* m = macros.m;
    const AcidSound& s = built;
    // Macro 0 scales the recipe cutoff from 0.4 times (at 0) to 0.4 x 6.5 = 2.6 times (at 1).
    const float baseCutoff = s.cutoff * 0.4f * std::pow (6.5f, dsp::clampf (m[0], 0.0f, 1.0f));
    // For example, a resonance of 0.8 with the macro at 0.5 gives a feedback of 3.28.
    const float feedback = dsp::clampf ((s.resonance + (m[1] - 0.5f) * 0.4f) * 4.1f, 0.0f, 4.15f);
    // The drive runs from 1 to 7, and makeUp scales the output by 1 / sqrt(drive).
    const float drive = dsp::clampf (s.drive + (m[3] - 0.5f) * 0.5f, 0.0f, 1.0f) * 6.0f + 1.0f;
    const float makeUp = 1.0f / std::sqrt (drive);
    // A recipe fold of zero disables folding whatever the macro says.
    const float foldAmount = (m[3] + 0.5f) * s.fold;
    const float foldGain = 1.0f + 4.0f * foldAmount;
    const float envOctaves = std::max (std::min (s.envAmount + (m[2] - 0.5f) * 0.5f, 1.0f) * 6.0f, 0.0f);
    const float compensation = 1.0f + 0.35f * feedback;
    // Keeping fc below 0.42 times the rate keeps the tan argument below pi/2, so G stays finite.
    const float topCutoff = std::min (0.42f * sampleRate, 20000.0f);
    // boost and accentLift use accentNow as it stood when render was called, for the whole block.
    const float boost = 1.0f + accentNow * s.accentSweep;
    const float accentLift = 1.0f + 0.3f * accentNow;
    const float invRate = 1.0f / sampleRate;
    const float radPerHz = dsp::kPi / sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        if (amp < 0.00001f && gateLeft <= 0)
            break; // per sample: where the voice rests must not depend on the host's block
        if (gateLeft > 0)
        {
            amp += (targetAmp - amp) * attack;
            --gateLeft;
        }
        else
        {
            amp *= release;
        }

        freq = targetFreq + (freq - targetFreq) * glide;
        const float dt = freq * invRate;
        const float o1 = oscillator (phase1, dt, s.shape, s.pulseWidth);
        const float o2 = oscillator (phase2, freq * s.osc2Ratio * invRate, s.shape, 0.0f);
        subPhase = dsp::advance (subPhase, dt * 0.5f);
        const float sub = subPhase < 0.5f ? s.subLevel : -s.subLevel;
        float mix = 0.6f * o1 + 0.5f * s.osc2Level * o2 + 0.45f * sub;
        if (foldAmount > 0.01f)
            mix = std::sin (mix * foldGain);

        // The cutoff moves every sample: envelope, accent and glide all push it.
        float fc = baseCutoff * std::exp2 (envOctaves * boost * filterEnv) * accentLift;
        fc = std::min (fc, topCutoff);
        // The negated comparison also catches a NaN cutoff.
        if (! (fc >= 20.0f))
            fc = 20.0f;
        const float G = std::tan (fc * radPerHz);

        // Four one-pole stages in zero-delay form, the feedback solved exactly.
        const float h = 1.0f / (1.0f + G);
        const float g = G * h;
        const float gh = g * h;
        // S is the ladder's output from its stored states alone; the feedback loop is then solved
        // for the input u.
        const float S = g * g * gh * stage[0] + g * gh * stage[1] + gh * stage[2] + h * stage[3];
        const float g2 = g * g;
        float u = (compensation * mix - feedback * S) / (1.0f + feedback * g2 * g2);
        u = dsp::tanh (1.3f * u) / 1.3f;

        float x = u;
        float taps[4];
        for (int k = 0; k < 4; ++k)
        {
            const float v = (x - stage[k]) * g;
            const float y = stage[k] + v;
            // Trapezoidal state update: the state advances to y + v, twice the step from the old
            // state.
            stage[k] = y + v;
            taps[k] = y;
            x = y;
        }
        // Mode 2 takes the second stage, mode 1 blends the third and fourth, and any other mode
        // takes the fourth.
        const float tap = s.mode == 2 ? taps[1] : (s.mode == 1 ? 0.65f * taps[2] + 0.35f * taps[3] : taps[3]);

        // The filter envelope decays every sample, during the gate too.
        filterEnv *= filterDecay;
        // The same mono value is added into both channels.
        const float out = dsp::tanh (tap * drive) * makeUp * amp * boost * 0.8f;
        left[i] += out;
        right[i] += out;
    }
}

} // namespace grum
