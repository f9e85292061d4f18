/*
 * Renders one chunk of the mix, in a fixed order. First each track's buffers are filled from a
 * hosted instrument or from its engines. Then come the kick-driven pump envelope, the lane
 * inserts, the hosted effects and the stem tap. The tracks are summed onto the kick, rest and echo
 * buses, the rest bus goes through crusher, skew and echo, and the output stage combines both
 * buses with the pump. The track buffers, buses, pump level and per-track insert state are members
 * shared by these steps and carried from chunk to chunk. prepare() must run first, or render()
 * outputs silence; setTempo() reads the sample rate that prepare() stored.
 */
#include "sound/Rack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace grum
{

Rack::Rack() noexcept
{
    // The classic engines are members, so every synths entry points to a live engine and is never
    // null; only the sampler slots may be empty.
    IEngine* const classic[kNumLanes] = { &kick, &hat, &click, &perc, &bass, &stab };
    for (int t = 0; t < kNumLanes; ++t)
    {
        synths[t] = classic[t];
        for (int m = 0; m < 4; ++m)
            macros[t][m] = 0.5f;
    }
}

void Rack::prepare (double rate)
{
    // The negated test also sends NaN to 44100, which a plain rate <= 0 check would let through.
    if (! (rate > 0.0))
        rate = 44100.0;
    sampleRate = (float) rate;

    // The GRUM synths are prepared too: at their construction rate of 44100
    // they would play out of tune and with the wrong envelope times anywhere else.
    for (int t = 0; t < kNumLanes; ++t)
    {
        synths[t]->prepare (rate, kChunk);
        synths[t]->reset();
        acids[t].prepare (rate, kChunk);
        if (samplers[t] != nullptr)
            samplers[t]->prepare (rate, kChunk);
        trackInserts[t].clear();
        hostedFlag[t] = false;
    }

    crusher.reset();
    skew.prepare (rate);
    echo.prepare (rate);

    std::memset (tracks, 0, sizeof (tracks));
    std::memset (hostedOut, 0, sizeof (hostedOut));
    std::memset (kickBus, 0, sizeof (kickBus));
    std::memset (restBus, 0, sizeof (restBus));
    std::memset (echoBus, 0, sizeof (echoBus));
    std::memset (pumpEnv, 0, sizeof (pumpEnv));
    pumpLevel = 0.0f;
    pumpRestart = false;
    isPrepared = true;
}

void Rack::setSampleEngine (int track, IEngine* engine) noexcept
{
    // The unsigned cast rejects negative tracks and tracks past the last lane in one compare: -1
    // becomes a huge value.
    if ((unsigned) track < (unsigned) kNumLanes)
        samplers[track] = engine;
}

void Rack::setSource (int track, int source) noexcept
{
    if ((unsigned) track < (unsigned) kNumLanes)
        sources[track].store (source, std::memory_order_relaxed);
}

int Rack::sourceOf (int track) const noexcept
{
    return (unsigned) track < (unsigned) kNumLanes ? sources[track].load (std::memory_order_relaxed) : Synth;
}

float Rack::takeActivity (int track) noexcept
{
    // exchange reads and clears in one atomic step, so a note flagged between two timer calls is
    // reported once and never lost.
    return (unsigned) track < (unsigned) kNumLanes ? activity[track].exchange (0.0f, std::memory_order_relaxed) : 0.0f;
}

void Rack::setTempo (double bpm) noexcept
{
    for (IEngine* e : synths)
        e->setTempo (bpm);
    for (IEngine* e : samplers)
        if (e != nullptr)
            e->setTempo (bpm);

    const double c = std::clamp (bpm, 40.0, 300.0);
    echo.setBeatSeconds ((float) (60.0 / c));
    // The pump falls by exp(-6.9), about 0.001 or -60 dB, over half a beat (rate * 30 / bpm
    // samples). At 48000 Hz and 120 BPM that is 12000 samples and a coefficient of about 0.999425.
    // The max keeps the divisor at least 1.
    pumpCoeff = (float) std::exp (-6.9 / std::max (1.0, (double) sampleRate * 30.0 / c));
}

void Rack::setMacro (int track, int index, float value) noexcept
{
    if ((unsigned) track >= (unsigned) kNumLanes || (unsigned) index >= 4u)
        return;
    macros[track][index] = value;
    synths[track]->setMacro (index, value);
    acids[track].setMacro (index, value);
    if (samplers[track] != nullptr)
        samplers[track]->setMacro (index, value);
}

void Rack::setPitchOffset (int track, float semitones) noexcept
{
    if ((unsigned) track >= (unsigned) kNumLanes)
        return;
    synths[track]->setPitchOffset (semitones);
    acids[track].setPitchOffset (semitones);
    if (samplers[track] != nullptr)
        samplers[track]->setPitchOffset (semitones);
}

//==============================================================================
void Rack::render (const Event* events, int count, float* outL, float* outR, int n, std::int64_t firstSample) noexcept
{
    if (n <= 0)
        return;
    // Only the first kChunk samples are rendered; any rest of the output is zeroed at the end.
    const int work = std::min (n, kChunk);
    if (events == nullptr)
        count = 0;

    // Every event on a valid lane lights its track's activity, even one whose offset lies past
    // this chunk.
    for (int e = 0; e < count; ++e)
        if ((unsigned) events[e].lane < (unsigned) kNumLanes)
            activity[events[e].lane].store (1.0f, std::memory_order_relaxed);

    if (! isPrepared)
    {
        // The host rack still hears its events; the chunk itself is silent.
        if (instrumentHook != nullptr)
            for (int t = 0; t < kNumLanes; ++t)
            {
                // The hook expects zeroed buffers, so they are cleared before each track's call;
                // the output is thrown away.
                std::memset (hostedOut, 0, sizeof (hostedOut));
                instrumentHook (instrumentContext, t, events, count, macros[t], hostedOut[0], hostedOut[1], work);
            }
        std::fill (outL, outL + n, 0.0f);
        if (outR != nullptr)
            std::fill (outR, outR + n, 0.0f);
        return;
    }

    songSample = firstSample;
    for (int t = 0; t < kNumLanes; ++t)
        renderTrack (t, events, count, work);
    // The pump follows the event list only, so it does not depend on what the tracks rendered.
    fillPump (events, count, work);

    if (laneSource != nullptr)
        for (int t = 0; t < kNumLanes; ++t)
            inserts (t, work, firstSample);

    if (insertHook != nullptr)
        for (int t = 0; t < kNumLanes; ++t)
            insertHook (insertContext, t, tracks[t][0], tracks[t][1], work);

    // The tap sees each track after its inserts and hosted effect, but before its level; the level
    // is passed so the tap can apply it.
    if (stemTap != nullptr)
        for (int t = 0; t < kNumLanes; ++t)
            stemTap->track (t, tracks[t][0], tracks[t][1], mix.level[t], work);
    mixTracks (work);

    skew.setSongSample (firstSample);
    echo.setSongSample (firstSample);
    // Only the rest bus gets crusher, skew and echo; the kick bus reaches the output stage dry.
    crusher.process (restBus[0], restBus[1], work, mix.crush);
    skew.process (restBus[0], restBus[1], work, mix.skew);
    const DubEcho::Settings echoSettings { mix.echoBeats, mix.echoFeedback, mix.echoTone, mix.echoLevel };
    if (stemTap != nullptr)
    {
        // The return on its own first, then added as the echo adds it: the
        // same sums as without stems.
        alignas (32) float returnL[kChunk] {}, returnR[kChunk] {};
        // The echo adds into the buffers it is given, so zeroed buffers yield the return alone; it
        // is then summed onto the rest bus and handed to the tap.
        echo.process (echoBus, returnL, returnR, work, echoSettings);
        for (int i = 0; i < work; ++i)
        {
            restBus[0][i] += returnL[i];
            restBus[1][i] += returnR[i];
        }
        stemTap->echoReturn (returnL, returnR, work);
    }
    else
        echo.process (echoBus, restBus[0], restBus[1], work, echoSettings);

    outputStage (restBus[0], restBus[1], kickBus[0], kickBus[1], pumpEnv, mix.pump, mix.masterGain, outL, outR, work);
    if (work < n)
    {
        std::fill (outL + work, outL + n, 0.0f);
        if (outR != nullptr)
            std::fill (outR + work, outR + n, 0.0f);
    }
}

// One track's buffers for the chunk: either its hosted instrument's output, or
// its three engines rendered up to each of its events and triggered there. The
// engines of one track depend only on that track's events, so each renders in
// as few calls as its own events allow; all three always render, so a tail
// started before a change of source rings out.
void Rack::renderTrack (int t, const Event* events, int count, int n) noexcept
{
    float* left = tracks[t][0];
    float* right = tracks[t][1];
    std::memset (left, 0, sizeof (float) * (std::size_t) n);
    std::memset (right, 0, sizeof (float) * (std::size_t) n);

    bool isHosted = false;
    if (instrumentHook != nullptr)
    {
        std::memset (hostedOut, 0, sizeof (float) * 2 * kChunk);
        isHosted = instrumentHook (instrumentContext, t, events, count, macros[t], hostedOut[0], hostedOut[1], n);
        if (isHosted)
        {
            std::memcpy (left, hostedOut[0], sizeof (float) * (std::size_t) n);
            std::memcpy (right, hostedOut[1], sizeof (float) * (std::size_t) n);
        }
    }
    hostedFlag[t] = isHosted;

    if (! isHosted)
    {
        IEngine* const synth = synths[t];
        IEngine* const sampler = samplers[t];
        AcidEngine& acid = acids[t];
        const int source = sources[t].load (std::memory_order_relaxed);
        // A track set to the sampler falls back to its classic synthesiser while no sample engine
        // is installed.
        IEngine* const target = source == Grum ? static_cast<IEngine*> (&acid)
                                               : (source == Sampler && sampler != nullptr ? sampler : synth);

        const auto renderUpTo = [&] (int from, int to) {
            if (to <= from)
                return;
            synth->render (left + from, right + from, to - from);
            if (sampler != nullptr)
                sampler->render (left + from, right + from, to - from);
            acid.render (left + from, right + from, to - from);
        };

        int cursor = 0;
        for (int e = 0; e < count; ++e)
        {
            const Event& ev = events[e];
            // Events of other lanes and events at or past n are skipped here, so a late event
            // triggers nothing in this chunk.
            if (ev.lane != t || ev.offset >= n)
                continue;
            // Clamping to the cursor keeps time moving forward: offsets 100 then 50 trigger both
            // at sample 100.
            const int at = std::max (ev.offset, cursor);
            renderUpTo (cursor, at);
            cursor = at;
            // The target gets its exact song position at the trigger sample, for its free-running
            // state.
            target->setSongSample (songSample + at);
            target->trigger (ev.note, ev.velocity, ev.open, ev.length);
        }
        renderUpTo (cursor, n);
    }

    // Whatever a hosted instrument or an engine gave, nothing non-finite goes
    // on: one NaN would sit in the inserts' filters and the echo loop for good
    // and silence the whole mix.
    dsp::zeroNonFinite (left, n);
    dsp::zeroNonFinite (right, n);
}

void Rack::fillPump (const Event* events, int count, int n) noexcept
{
    // e only moves forward because events are sorted by offset; at sample i it consumes every
    // event with offset <= i.
    int e = 0;
    for (int i = 0; i < n; ++i)
    {
        // Every KICK, hosted or not, restarts the envelope at its sample.
        for (; e < count && events[e].offset <= i; ++e)
            if (events[e].lane == KICK)
                pumpRestart = true;
        if (pumpRestart)
        {
            pumpLevel = 1.0f;
            pumpRestart = false;
        }
        // The envelope is written before it decays, so a kick's own sample gets exactly 1.0;
        // pumpLevel carries over into the next chunk.
        pumpEnv[i] = pumpLevel;
        pumpLevel *= pumpCoeff;
    }
}

void Rack::inserts (int t, int n, std::int64_t firstSample) noexcept
{
    if (laneSource == nullptr || (unsigned) t >= (unsigned) kNumLanes)
        return;
    n = std::min (n, kChunk);
    float* left = tracks[t][0];
    float* right = tracks[t][1];
    TrackInserts& s = trackInserts[t];
    float* v = laneValues;

    // When the lane is idle, filterSet is cleared, so the first sample after it wakes sets
    // coefficients at once instead of waiting for a multiple of 16.
    if (laneSource->any (kLaneFilter, t))
    {
        laneSource->mod (kLaneFilter, t, v, n);
        // Left and right side by side (they always share coefficients).
        dsp::SvfPair filter (s.filterL, s.filterR);
        for (int i = 0; i < n; ++i)
        {
            const float p = dsp::clampf (v[i], -1.0f, 1.0f);
            // Updates fall on song samples divisible by 16, whatever the chunk boundaries. Worked
            // values: p = 0.5 gives a low-pass at about 2579 Hz, and p = -0.5 gives a high-pass at
            // about 224 Hz.
            if (((firstSample + i) & 15) == 0 || ! s.filterSet)
            {
                s.filterSet = true;
                // 0 leaves the track open, +1 closes a low-pass to 350 Hz,
                // -1 opens a high-pass up to 2500 Hz.
                if (p >= 0.0f)
                    s.filterL.set (19000.0f * std::pow (350.0f / 19000.0f, p), 0.5555556f, sampleRate);
                else
                    s.filterL.set (20.0f * std::pow (125.0f, std::min (-p, 1.0f)), 0.8333333f, sampleRate);
                s.filterR.copyCoefficients (s.filterL);
                filter.setCoefficients (s.filterL);
            }
            const auto x = dsp::SvfPair::of (left[i], right[i]);
            const auto y = p >= 0.0f ? filter.lowPass (x) : filter.highPass (x);
            left[i] = y[0];
            right[i] = y[1];
        }
    }
    else
        s.filterSet = false;

    if (laneSource->any (kLaneCrush, t))
    {
        laneSource->mod (kLaneCrush, t, v, n);
        for (int i = 0; i < n; ++i)
        {
            const float f = std::min (std::fabs (v[i]), 1.0f);
            // Below 0.01, or for NaN, the sample passes untouched and the hold counter does not
            // advance.
            if (! (f >= 0.01f))
                continue;
            s.holdCounter += 1.0f;
            // A new sample is captured every 1 + 24f samples: 25 at f = 1, 13 at f = 0.5.
            if (s.holdCounter >= 1.0f + 24.0f * f)
            {
                s.holdCounter = 0.0f;
                s.heldL = left[i];
                s.heldR = right[i];
            }
            // At f = 1 the held value is rounded to steps of 1/8. The wet mix reaches full at f =
            // 0.5.
            const float levels = std::exp2 (12.0f - 9.0f * f);
            const float wet = std::min (2.0f * f, 1.0f);
            left[i] += (dsp::nearest (s.heldL * levels) / levels - left[i]) * wet;
            right[i] += (dsp::nearest (s.heldR * levels) / levels - right[i]) * wet;
        }
    }

    if (laneSource->any (kLaneChop, t))
    {
        laneSource->mod (kLaneChop, t, v, n);
        for (int i = 0; i < n; ++i)
        {
            // |v| = 1 mutes the sample, 0 leaves it unchanged.
            const float g = 1.0f - std::min (std::fabs (v[i]), 1.0f);
            left[i] *= g;
            right[i] *= g;
        }
    }
}

void Rack::mixTracks (int n) noexcept
{
    // Only the first n samples of each bus are cleared and summed; the rest is not used this
    // chunk.
    const std::size_t bytes = sizeof (float) * (std::size_t) n;
    std::memset (kickBus[0], 0, bytes);
    std::memset (kickBus[1], 0, bytes);
    std::memset (restBus[0], 0, bytes);
    std::memset (restBus[1], 0, bytes);
    std::memset (echoBus, 0, bytes);

    for (int t = 0; t < kNumLanes; ++t)
    {
        const float* left = tracks[t][0];
        const float* right = tracks[t][1];
        const float level = mix.level[t];
        // Only the KICK track feeds the kick bus; all other tracks share the rest bus.
        float* busL = t == KICK ? kickBus[0] : restBus[0];
        float* busR = t == KICK ? kickBus[1] : restBus[1];
        for (int i = 0; i < n; ++i)
        {
            busL[i] += left[i] * level;
            busR[i] += right[i] * level;
        }

        const float send = mix.echoSend[t];
        const bool thrown = laneSource != nullptr && laneSource->any (kLaneEchoThrow, t);
        if (thrown)
        {
            laneSource->mod (kLaneEchoThrow, t, laneValues, n);
            for (int i = 0; i < n; ++i)
            {
                // An echo throw adds the lane's magnitude to the track's send; the total is capped
                // at 1.5. The echo bus is mono: the mean of left and right at the track's level.
                const float s = std::min (1.5f, send + std::fabs (laneValues[i]));
                echoBus[i] += (left[i] + right[i]) * 0.5f * level * s;
            }
        }
        else if (send > 0.0001f)
        {
            const float s = std::min (1.5f, send);
            for (int i = 0; i < n; ++i)
                echoBus[i] += (left[i] + right[i]) * 0.5f * level * s;
        }
    }
}

} // namespace grum
