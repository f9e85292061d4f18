#include "samples/SampleEngine.h"

#include "conductor/Types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace grum
{

SampleEngine::SampleEngine (int index) noexcept : trackIndex (index)
{
    macros.m[3] = 0.3f;
}

void SampleEngine::prepare (double rate, int)
{
    sampleRate = (float) rate;
    if (trackIndex == STAB)
        echo.prepare (rate);
    reset();
}

void SampleEngine::reset() noexcept
{
    for (auto& v : voices)
        v = Voice {};
    toneL.clear();
    toneR.clear();
    echo.reset();
}

void SampleEngine::setTempo (double bpm) noexcept
{
    beatSeconds = (float) (60.0 / std::clamp (bpm, 40.0, 300.0));
}

int SampleEngine::activeVoices() const noexcept
{
    int n = 0;
    for (const auto& v : voices)
        n += v.active ? 1 : 0;
    return n;
}

SampleEngine::VoiceView SampleEngine::voice (int index) const noexcept
{
    const Voice& v = voices[std::clamp (index, 0, kVoices - 1)];
    return { v.sample, v.rate, v.amplitude, v.envelope, v.gate, v.age, v.active, v.releasing };
}

void SampleEngine::trigger (int note, float velocity, bool flag, int length) noexcept
{
    const SampleData* sample = mainSample.load (std::memory_order_acquire);
    if ((trackIndex == PERC && flag) || (trackIndex == HAT && note == 46))
        if (const SampleData* alt = altSample.load (std::memory_order_acquire))
            sample = alt;
    if (sample == nullptr || sample->frames() < 2)
        return;

    // KICK, HAT and BAS fade what rings out over 3 ms instead of stacking hits.
    if (trackIndex == KICK || trackIndex == HAT || trackIndex == BAS)
        for (auto& v : voices)
            if (v.active)
                v.releasing = true;

    int chosen = -1;
    for (int i = 0; i < kVoices && chosen < 0; ++i)
        if (! voices[i].active)
            chosen = i;
    if (chosen < 0)
    {
        // All six ring: steal the oldest, at once and without a fade.
        chosen = 0;
        for (int i = 1; i < kVoices; ++i)
            if (voices[i].age > voices[chosen].age)
                chosen = i;
    }
    for (auto& v : voices)
        ++v.age;

    Voice& v = voices[chosen];
    v.age = 0;
    v.active = true;
    v.releasing = false;
    v.position = 0.0;
    v.sample = sample;

    const float* m = macros.m;
    const float u0 = 4.0f * m[2] - 2.0f; // M3 sweeps two semitones either way
    float u = 0.0f;
    switch (trackIndex)
    {
        case KICK: u = u0 / 2.0f; break;
        case HAT:
        case CLICK: u = u0; break;
        case PERC:
        {
            const float t = note < 68 ? -7.0f : (float) (std::min (note, 82) - 75);
            u = sample->root >= 0 ? t : u0 / 2.0f + t / 3.0f;
            break;
        }
        case BAS:
            u = sample->root >= 0 ? (float) std::clamp (note - sample->root - 36, -12, 19) : 0.0f;
            break;
        case STAB:
            if (sample->root >= 0)
            {
                int d = (note - sample->root - 48) % 12;
                if (d < 0)
                    d += 12;
                u = (float) (d < 6 ? d : d - 12); // the nearest transposition
            }
            break;
        default: break;
    }
    v.rate = sample->sourceRate / std::max ((double) sampleRate, 1.0) * std::pow (2.0, ((double) pitchOffset + (double) u) / 12.0);

    v.amplitude = (0.35f + 0.65f * velocity) * ((flag && trackIndex != HAT) ? 1.1f : 1.0f);
    v.envelope = 1.0f;
    v.gate = (trackIndex == BAS || trackIndex == STAB) ? std::max (length, 1) : -1;

    float decaySeconds;
    if (trackIndex == BAS)
        decaySeconds = 0.12f + 1.08f * m[0];
    else if (trackIndex == KICK)
        decaySeconds = 0.18f + 1.42f * m[0];
    else
        decaySeconds = 0.07f + 2.43f * m[0] * m[0];
    v.decay = dsp::decayCoefficient (decaySeconds, sampleRate);
    v.endOfGate = dsp::decayCoefficient (trackIndex == BAS ? 0.04f : 0.12f, sampleRate);
    v.choke = dsp::decayCoefficient (0.003f, sampleRate);
}

void SampleEngine::updateTone() noexcept
{
    const float* m = macros.m;
    const float tone = dsp::clampf (0.3f + 0.7f * m[1], 0.0f, 1.0f);
    if (tone != toneFrom || sampleRate != toneRate)
    {
        toneL.set (700.0f * std::pow (20000.0f / 700.0f, tone), 1.4144272f, sampleRate);
        toneR.copyCoefficients (toneL);
        toneFrom = tone;
        toneRate = sampleRate;
    }
    if (m[3] != driveFrom)
    {
        drive = 1.0f + 2.5f * m[3];
        normaliser = 1.0f / std::tanh (drive);
        driveFrom = m[3];
    }
}

int SampleEngine::renderVoice (Voice& v, float* sumL, float* sumR, int n) noexcept
{
    const SampleData& d = *v.sample;
    const int last = d.frames() - 1;
    const float* l = d.left.data();
    const float* r = d.stereo() ? d.right.data() : nullptr;
    double position = v.position;
    float envelope = v.envelope;
    int s = 0;
    while (s < n)
    {
        // A run of samples under one envelope coefficient: the gate counts
        // down under the decay, then the end-of-gate fade takes over.
        float coefficient;
        int end = n;
        const bool gated = ! v.releasing && v.gate > 0;
        if (v.releasing)
            coefficient = v.choke;
        else if (gated)
        {
            coefficient = v.decay;
            end = std::min (n, s + v.gate);
        }
        else
            coefficient = v.gate == 0 ? v.endOfGate : v.decay;

        // A voice ends at sample s either past its recording (nothing
        // played at s) or when its envelope falls below -80 dB (s played).
        const int runStart = s;
        int endedAt = -1;
        for (; s < end; ++s)
        {
            const int i = (int) position;
            if (i >= last)
            {
                endedAt = s;
                break;
            }
            const float frac = (float) (position - (double) i);
            const float w = v.amplitude * envelope;
            position += v.rate;
            const float xl = l[i] + (l[i + 1] - l[i]) * frac;
            sumL[s] += xl * w;
            if (r != nullptr)
                sumR[s] += (r[i] + (r[i + 1] - r[i]) * frac) * w;
            else
                sumR[s] += xl * w;
            envelope *= coefficient;
            if (envelope < 0.0001f)
            {
                endedAt = s++;
                break;
            }
        }
        if (gated)
            v.gate -= s - runStart;
        if (endedAt >= 0)
        {
            v.position = position;
            v.envelope = envelope;
            v.active = false;
            return endedAt + 1;
        }
    }
    v.position = position;
    v.envelope = envelope;
    return n;
}

void SampleEngine::shape (float* l, float* r, int n) noexcept
{
    // Four samples at a time: the filter's steps depend on each other and
    // leave the processor waiting, so the saturation and the gain of the four
    // go in the same loop, where they fill the wait (as a separate pass they
    // cost time of their own). The same bits as one sample at a time.
    using dsp::Float4;
    const float gain = normaliser;
    dsp::SvfPair tone (toneL, toneR);
    int s = 0;
    for (; s + 4 <= n; s += 4)
    {
        const Float4 y0 = tone.lowPass (dsp::SvfPair::of (l[s], r[s])) * drive;
        const Float4 y1 = tone.lowPass (dsp::SvfPair::of (l[s + 1], r[s + 1])) * drive;
        const Float4 y2 = tone.lowPass (dsp::SvfPair::of (l[s + 2], r[s + 2])) * drive;
        const Float4 y3 = tone.lowPass (dsp::SvfPair::of (l[s + 3], r[s + 3])) * drive;
        const Float4 left = dsp::tanh4 (Float4 { y0[0], y1[0], y2[0], y3[0] }) * gain * 0.85f;
        const Float4 right = dsp::tanh4 (Float4 { y0[1], y1[1], y2[1], y3[1] }) * gain * 0.85f;
        std::memcpy (l + s, &left, sizeof (left));
        std::memcpy (r + s, &right, sizeof (right));
    }
    for (; s < n; ++s)
    {
        const Float4 y = tone.lowPass (dsp::SvfPair::of (l[s], r[s])) * drive;
        l[s] = dsp::tanh (y[0]) * gain * 0.85f;
        r[s] = dsp::tanh (y[1]) * gain * 0.85f;
    }
}

void SampleEngine::render (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    const bool withEcho = trackIndex == STAB && echo.prepared();
    const bool echoResting = ! withEcho || echo.resting();
    if (activeVoices() == 0 && echoResting)
        return;

    updateTone();
    const float* m = macros.m;
    int delay = 1;
    float feedback = 0.0f, wet = 0.0f;
    if (withEcho)
    {
        delay = echoDelay();
        feedback = 0.25f + 0.45f * m[2];
        wet = 0.12f + 0.38f * m[2];
        echo.updateFilters();
    }

    for (int start = 0; start < numSamples; start += kPiece)
    {
        const int n = std::min (kPiece, numSamples - start);
        std::fill (sumLeft, sumLeft + n, 0.0f);
        std::fill (sumRight, sumRight + n, 0.0f);
        // From this sample of the piece on, no voice plays.
        int silentFrom = 0;
        for (auto& v : voices)
            if (v.active)
                silentFrom = std::max (silentFrom, renderVoice (v, sumLeft, sumRight, n));

        float* outLeft = left + start;
        float* outRight = right + start;
        if (! withEcho)
        {
            // The engine rests at the first sample (after the call's first)
            // where no voice plays: where it comes to rest must not depend on
            // where a host's block ends.
            const int stop = std::min (n, std::max (silentFrom, start == 0 ? 1 : 0));
            shape (sumLeft, sumRight, stop);
            for (int s = 0; s < stop; ++s)
            {
                outLeft[s] += sumLeft[s];
                outRight[s] += sumRight[s];
            }
            if (stop < n)
                return;
            continue;
        }

        // Stretches in which the engine cannot come to rest run at once:
        // while voices play, and while the echo has taken in fewer zeros than
        // a whole line. Around them the test runs at every sample as above.
        for (int s = 0; s < n;)
        {
            int run = silentFrom - s;
            if (run <= 0)
            {
                if (start + s > 0 && echo.resting())
                    return;
                run = echo.samplesBeforeRest();
            }
            run = std::min (run, n - s);
            float* l = sumLeft + s;
            float* r = sumRight + s;
            shape (l, r, run);
            for (int i = 0; i < run; ++i)
                feed[i] = 0.5f * (l[i] + r[i]);
            echo.processBlock (feed, feedback, delay, tapLeft, tapRight, run);
            for (int i = 0; i < run; ++i)
            {
                outLeft[s + i] += l[i] + wet * tapLeft[i];
                outRight[s + i] += r[i] + wet * tapRight[i];
            }
            s += run;
        }
    }
}

} // namespace grum
