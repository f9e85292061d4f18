#include "sound/Effects.h"

#include "sound/EchoLines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace grum
{

using dsp::kTwoPi;

//==============================================================================
void BusCrusher::process (float* left, float* right, int n, float amount) noexcept
{
    if (! (amount > 0.001f))
        return;

    const float hold = 1.0f + 16.0f * amount * amount;
    const float levels = std::exp2 (14.0f - 10.0f * amount);
    const float wet = std::min (1.6f * amount, 1.0f);
    for (int i = 0; i < n; ++i)
    {
        counter += 1.0f;
        if (counter >= hold)
        {
            counter = 0.0f;
            heldL = left[i];
            heldR = right[i];
        }
        left[i] += (dsp::nearest (heldL * levels) / levels - left[i]) * wet;
        right[i] += (dsp::nearest (heldR * levels) / levels - right[i]) * wet;
    }
}

//==============================================================================
void Skew::prepare (double rate)
{
    sampleRate = (float) rate;
    const std::size_t length = (std::size_t) (rate * 0.05) + 8;
    lineL.assign (length, 0.0f);
    lineR.assign (length, 0.0f);
    reset();
}

void Skew::reset() noexcept
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    writeIndex = 0;
    phase1 = phase2 = 0.0;
}

// The sweeps and the drift are not tails: were they left running, a pass over
// the same bars would sound different after every stop, seek or idle.
void Skew::setSongSample (std::int64_t sample) noexcept
{
    phase1 = dsp::phaseAt (sample, 0.55 / sampleRate);
    phase2 = dsp::phaseAt (sample, 5.3 / sampleRate);
}

void Skew::process (float* left, float* right, int n, float amount) noexcept
{
    const int length = (int) lineL.size();
    if (! (amount > 0.001f) || length < 16)
        return;

    const float depth = amount * 0.0045f * sampleRate;
    const float base = 0.0015f * sampleRate + depth;
    const double increment1 = 0.55 / sampleRate;
    const double increment2 = 5.3 / sampleRate;
    // The longest sweep (10.5 ms) stays well inside the 50 ms line; the limit
    // only guards against an amount outside 0..1.
    const float longest = (float) (length - 2);

    for (int i = 0; i < n; ++i)
    {
        phase1 += increment1;
        phase1 -= phase1 >= 1.0 ? 1.0 : 0.0;
        phase2 += increment2;
        phase2 -= phase2 >= 1.0 ? 1.0 : 0.0;
        lineL[(std::size_t) writeIndex] = left[i];
        lineR[(std::size_t) writeIndex] = right[i];

        float delay = base + depth * (0.8f * std::sin (kTwoPi * (float) phase1) + 0.2f * std::sin (kTwoPi * (float) phase2));
        delay = std::clamp (delay, 0.0f, longest);
        double position = (double) writeIndex - (double) delay;
        if (position < 0.0)
            position += length;
        const int j = std::min ((int) position, length - 1);
        const float frac = (float) (position - j);
        const int k = j + 1 < length ? j + 1 : 0;
        left[i] = lineL[(std::size_t) j] + (lineL[(std::size_t) k] - lineL[(std::size_t) j]) * frac;
        right[i] = lineR[(std::size_t) j] + (lineR[(std::size_t) k] - lineR[(std::size_t) j]) * frac;

        if (++writeIndex >= length)
            writeIndex = 0;
    }
}

//==============================================================================
namespace
{
constexpr int kEchoPiece = 128;
}

void DubEcho::prepare (double rate)
{
    sampleRate = (float) rate;
    const std::size_t length = (std::size_t) (rate * 3.2) + 8;
    lineL.assign (length, 0.0f);
    lineR.assign (length, 0.0f);
    reset();
}

void DubEcho::reset() noexcept
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    writeIndex = 0;
    lfoPhase = 0.0;
    quietRun = 0;
    highL.clear();
    lowL.clear();
    highR.clear();
    lowR.clear();
}

void DubEcho::setSongSample (std::int64_t sample) noexcept
{
    lfoPhase = dsp::phaseAt (sample, 0.45 / sampleRate);
}

float DubEcho::delaySamples (float beats) const noexcept
{
    const float length = (float) lineL.size();
    float d = beatSeconds * beats * sampleRate;
    if (! (d >= 8.0f))
        return 8.0f;
    return std::min (d, length - 8.0f);
}

void DubEcho::process (const float* send, float* left, float* right, int n, const Settings& s) noexcept
{
    const int length = (int) lineL.size();
    if (length < 16 || n <= 0)
        return;

    const double lfoIncrement = 0.45 / sampleRate;

    bool sendSilent = true;
    for (int i = 0; i < n && sendSilent; ++i)
        sendSilent = send[i] == 0.0f;
    if (sendSilent && quietRun >= length && highL.silent() && lowL.silent() && highR.silent() && lowR.silent())
    {
        // Nothing but zeros in the loop and nothing coming in: the returns are
        // silent. Keep the drift's phase moving as if the samples had run.
        lfoPhase += (double) n * lfoIncrement;
        lfoPhase -= std::floor (lfoPhase);
        return;
    }

    const float feedback = s.feedback;
    const float level = s.level;
    highL.set (std::min (0.45f * sampleRate, 220.0f), 1.4285714f, sampleRate);
    lowL.set (900.0f * std::pow (10.0f, dsp::clampf (s.tone, 0.0f, 1.0f)), 1.25f, sampleRate);
    highR.copyCoefficients (highL);
    lowR.copyCoefficients (lowL);
    const float delay = delaySamples (s.beats);

    // In pieces shorter than the shortest delay the drift can reach, so that
    // no tap reads what the piece writes: the taps first, then the feedback
    // filters, then the saturation of the whole piece at once (tanhInPlace),
    // the same bits as sample by sample.
    const float shortest = std::min (delay * 0.996f, (float) (length - 2));
    const int pieceLimit = std::max (1, std::min (kEchoPiece, (int) shortest - 1));
    float tapL[kEchoPiece], tapR[kEchoPiece], inL[kEchoPiece], inR[kEchoPiece], angle[kEchoPiece], drift[kEchoPiece];
    float fraction[kEchoPiece];
    int index[kEchoPiece];
    for (int start = 0; start < n;)
    {
        const int m = std::min (pieceLimit, n - start);
        // The drift's factor for the whole piece first (onePlusScaledSin, the
        // same bits as 1 + 0.003 sin per sample).
        for (int i = 0; i < m; ++i)
        {
            lfoPhase += lfoIncrement;
            lfoPhase -= lfoPhase >= 1.0 ? 1.0 : 0.0;
            angle[i] = kTwoPi * (float) lfoPhase;
        }
        dsp::onePlusScaledSin (angle, 0.003f, drift, m);
        // Where each tap reads: the sample at `write - d`, between index j
        // and the next. In whole numbers and a float fraction (d is at least
        // 7.9, so truncation is its floor, and the fraction of a float that
        // size is itself a float), the very values the position in double
        // gives, in a loop that runs on vectors.
        for (int i = 0; i < m; ++i)
        {
            // The drift may lift the longest delay just past the line; stay inside.
            const float d = std::min (delay * drift[i], (float) (length - 2));
            const int whole = (int) d;
            const int up = whole + ((float) whole < d ? 1 : 0);
            fraction[i] = (float) up - d;
            int write = writeIndex + i;
            write -= write >= length ? length : 0;
            const int j = write - up;
            index[i] = j < 0 ? j + length : j;
        }
        for (int i = 0; i < m; ++i)
        {
            const int j = index[i];
            const int k = j + 1 < length ? j + 1 : 0;
            const float frac = fraction[i];
            tapL[i] = lineL[(std::size_t) j] + (lineL[(std::size_t) k] - lineL[(std::size_t) j]) * frac;
            tapR[i] = lineR[(std::size_t) j] + (lineR[(std::size_t) k] - lineR[(std::size_t) j]) * frac;
        }
        // The send enters the left line only and each repeat crosses over, so
        // the repeats ping-pong; tanh keeps the loop bounded at full feedback.
        echo::highThenLow (highL, highR, lowL, lowR, tapR, tapL, inL, inR, m);
        for (int i = 0; i < m; ++i)
        {
            inL[i] = send[start + i] + feedback * inL[i];
            inR[i] = feedback * inR[i];
        }
        dsp::tanhInPlace (inL, m);
        dsp::tanhInPlace (inR, m);
        echo::writeLines (lineL.data(), lineR.data(), length, writeIndex, quietRun, inL, inR, m);
        for (int i = 0; i < m; ++i)
        {
            left[start + i] += tapL[i] * level;
            right[start + i] += tapR[i] * level;
        }
        start += m;
    }
}

//==============================================================================
void outputStage (const float* restL, const float* restR, const float* kickL, const float* kickR,
                  const float* envelope, float pump, float gain, float* outL, float* outR, int n) noexcept
{
    const float drive = 1.2f * gain;
    const float depth = 0.85f * pump;
    // In pieces through a scratch buffer, so that the soft clip's tanh runs
    // on many samples at once (tanhInPlace); the same bits as one at a time.
    constexpr int kPiece = 128;
    float shaped[kPiece];
    for (int start = 0; start < n; start += kPiece)
    {
        const int m = std::min (kPiece, n - start);
        for (int side = 0; side < 2; ++side)
        {
            const float* rest = side == 0 ? restL : restR;
            const float* kick = side == 0 ? kickL : kickR;
            float* out = side == 0 ? outL : outR;
            if (out == nullptr)
                continue;
            out += start;
            for (int i = 0; i < m; ++i)
            {
                const float duck = 1.0f - depth * envelope[start + i];
                const float x = rest[start + i] * duck + kick[start + i];
                out[i] = x;
                shaped[i] = drive * x;
            }
            dsp::tanhInPlace (shaped, m);
            // A non-finite sum becomes 0 (its tanh may well be finite); on
            // the bits, so that the loop runs on vectors.
            for (int i = 0; i < m; ++i)
            {
                const float y = 0.9f * shaped[i];
                std::uint32_t xBits, yBits;
                std::memcpy (&xBits, out + i, sizeof (xBits));
                std::memcpy (&yBits, &y, sizeof (yBits));
                const std::uint32_t keepX = (xBits & 0x7f800000u) != 0x7f800000u ? 0xffffffffu : 0u;
                const std::uint32_t keepY = (yBits & 0x7f800000u) != 0x7f800000u ? 0xffffffffu : 0u;
                yBits &= keepX & keepY;
                std::memcpy (out + i, &yBits, sizeof (yBits));
            }
        }
    }
}

} // namespace grum
