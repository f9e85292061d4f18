/*
 * Renders the bass and stab voices sample by sample, adding into the caller's buffers rather than
 * overwriting them. trigger() sets pitch, level, a gate length in samples and the envelope
 * coefficients. render() then counts the gate down, after which the level decays by the release
 * coefficient until it falls under 0.00001 and rendering stops. setSongSample() moves the
 * oscillator phases only while a voice is silent. The stab feeds its dry signal into its own
 * StabEcho, whose delay follows setTempo().
 */
#include "sound/TonalEngines.h"

#include <algorithm>
#include <cmath>

namespace grum
{

using dsp::decayCoefficient;

namespace
{
// Equal temperament with note 69 at 440 Hz: note 36 gives 440·2^(-33/12) ≈ 65.4 Hz.
float noteToHz (float note) noexcept { return 440.0f * std::exp2 ((note - 69.0f) / 12.0f); }
} // namespace

//==============================================================================
void BassEngine::prepare (double rate, int)
{
    sampleRate = (float) rate;
    reset();
}

void BassEngine::reset() noexcept
{
    controlPhase = 0;
    amp = targetAmp = 0.0f;
    mainPhase = subPhase = 0.0f;
    filterEnv = 0.0f;
    gateLeft = 0;
    first.clear();
    second.clear();
}

// A note that follows a sounding one carries its phases on (no click); a note
// out of silence starts where the song's position puts it.
void BassEngine::setSongSample (std::int64_t sample) noexcept
{
    // This is the same silence test render() uses, so phases never jump under a sounding note or
    // an open gate.
    if (amp < 0.00001f && gateLeft <= 0)
        mainPhase = subPhase = (float) dsp::phaseAt (sample, 0.0001);
}

void BassEngine::trigger (int note, float velocity, bool accent, int length) noexcept
{
    controlPhase = 0;
    noteFrequency = noteToHz ((float) note);
    // Velocity 0 still targets 0.3 and velocity 1 targets 1.0. While the gate is open, the attack
    // coefficient glides amp toward this target.
    targetAmp = 0.3f + 0.7f * velocity;
    // A length of zero or less still opens the gate for one sample, so every trigger reaches the
    // attack branch.
    gateLeft = std::max (length, 1);
    filterEnv = accent ? 1.4f : 1.0f;
    filterDecay = decayCoefficient (0.08f + 0.27f * macros.m[3], sampleRate);
    release = decayCoefficient (0.03f, sampleRate);
    attack = dsp::smoothingCoefficient (0.0015f, sampleRate);
}

void BassEngine::render (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0 || (amp < 0.00001f && gateLeft <= 0))
        return;

    const float* m = macros.m;
    // An exponential sweep from 90 Hz at macro 0 to 1600 Hz at macro 1; macro 0.5 gives
    // 90·sqrt(17.8) ≈ 380 Hz.
    const float baseCutoff = 90.0f * std::pow (1600.0f / 90.0f, dsp::clampf (m[0], 0.0f, 1.0f));
    const float drive = 1.0f + 5.0f * m[2];
    // With macro 2 at 1, drive is 6 and makeUp ≈ 0.41, which pulls the louder saturated signal
    // back down.
    const float makeUp = 1.0f / std::sqrt (drive);
    const float q1 = 0.7f + 4.8f * m[1];
    // q is held to at least 0.3 before it is inverted, so k1 never exceeds about 3.33.
    const float k1 = 1.0f / (q1 > 0.3f ? q1 : 0.3f);
    const float increment = noteFrequency / sampleRate;
    const float subIncrement = increment * 0.5f;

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

        mainPhase = dsp::advance (mainPhase, increment);
        subPhase = dsp::advance (subPhase, subIncrement);
        const float x = 0.7f * dsp::saw (mainPhase, increment) + 0.55f * std::sin (dsp::kTwoPi * subPhase);

        // tan() is the costly part of the coefficients, so they follow the
        // envelope every 16 samples only, counted from the note's start and
        // across calls, so a host's block never moves the update.
        if (controlPhase == 0)
        {
            // filterEnv starts at 1 (1.4 when accented), so the cutoff opens to 7× base (12.76×
            // accented) and closes toward base as the envelope decays.
            const float cutoff = baseCutoff * (1.0f + 6.0f * filterEnv * filterEnv);
            first.set (cutoff, k1, sampleRate);
            second.set (cutoff, 1.4144272f, sampleRate);
        }
        // trigger() resets controlPhase to 0, so the coefficients are refreshed on samples 0, 16,
        // 32… of each note.
        controlPhase = (controlPhase + 1) & 15;

        const float y = second.lowPass (first.lowPass (x));
        const float out = dsp::tanh (y * drive) * makeUp * amp * 0.8f;
        left[i] += out;
        right[i] += out;
        filterEnv *= filterDecay;
    }
}

//==============================================================================
void StabEngine::prepare (double rate, int)
{
    sampleRate = (float) rate;
    echo.prepare (rate);
    reset();
}

void StabEngine::reset() noexcept
{
    controlPhase = 0;
    amp = filterEnv = 0.0f;
    gateLeft = 0;
    main.clear();
    echo.reset();
}

void StabEngine::setTempo (double bpm) noexcept
{
    beatSeconds = (float) (60.0 / std::clamp (bpm, 40.0, 300.0));
}

void StabEngine::setSongSample (std::int64_t sample) noexcept
{
    // Written as a negated greater-than, so a NaN amp also counts as silent.
    if (! (amp > 0.00001f))
        for (int i = 0; i < 8; ++i)
            phases[i] = (float) dsp::phaseAt (sample, 0.0001 * (i + 1));
}

void StabEngine::trigger (int note, float velocity, bool, int length) noexcept
{
    controlPhase = 0;
    static constexpr int kChord[4] = { 0, 3, 7, 10 };
    static constexpr float kDetune[2] = { 1.004f, 0.996f };
    for (int n = 0; n < 4; ++n)
        for (int d = 0; d < 2; ++d)
            increments[n * 2 + d] = noteToHz ((float) (note + kChord[n])) * kDetune[d] / sampleRate;

    amp = velocity;
    filterEnv = 1.0f;
    gateLeft = std::max (length, 1);
    // Unlike the bass, the release time follows macro 3, from 0.12 s at 0 to 0.45 s at 1.
    release = decayCoefficient (0.12f + 0.33f * macros.m[3], sampleRate);
    filterDecay = decayCoefficient (0.12f, sampleRate);
}

void StabEngine::render (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0 || ! echo.prepared())
        return;

    const float* m = macros.m;
    const bool voiceSilent = ! (amp > 0.00001f);
    // When the voice is silent and the echo rests, the buffers are left untouched.
    if (voiceSilent && echo.resting())
        return;

    const int delay = echoDelay();
    const float baseCutoff = 350.0f * std::pow (4500.0f / 350.0f, dsp::clampf (m[0], 0.0f, 1.0f));
    echo.updateFilters();
    // Over macros 1 and 2, feedback runs from 0.3 to 0.86 and wet from 0.15 to 0.65.
    const float feedback = 0.3f + 0.56f * m[1];
    const float wet = 0.15f + 0.5f * m[2];

    for (int i = 0; i < numSamples; ++i)
    {
        // Per sample, as at the call's start: where the voice and echo rest
        // must not depend on the host's block.
        if (i > 0 && ! (amp > 0.00001f) && echo.resting())
            break;
        float s = 0.0f;
        if (amp > 0.00001f)
        {
            float sum = 0.0f;
            for (int o = 0; o < 8; ++o)
            {
                phases[o] = dsp::advance (phases[o], increments[o]);
                sum += dsp::saw (phases[o], increments[o]);
            }
            sum *= 0.2f;
            if (controlPhase == 0) // every 16 samples from the note's start, as in the bass
                main.set (baseCutoff * (1.0f + 3.0f * filterEnv), 0.7142857f, sampleRate);
            controlPhase = (controlPhase + 1) & 15;
            s = amp * main.lowPass (sum);
            // The level holds at velocity while the gate counts down, and decays only once the
            // gate reaches zero.
            if (gateLeft > 0)
                --gateLeft;
            else
                amp *= release;
            filterEnv *= filterDecay;
        }

        float dl, dr;
        // The echo runs on every sample, even when s is 0, so the repeats keep sounding after the
        // voice stops.
        echo.process (s, feedback, delay, dl, dr);

        left[i] += dl * wet + 0.8f * s;
        right[i] += dr * wet + 0.8f * s;
    }
}

} // namespace grum
