#pragma once

// Where one render chunk lies on the song clock.
//
// Samples are counted from where playback started or last jumped, and a
// position is the step position of an anchor sample plus the samples since
// it (the anchor moves when the tempo changes), instead of adding up chunk
// lengths. The same song position therefore gives the same arithmetic, bit
// for bit, whatever the host's block size: events and lane hits land on the
// same sample for blocks of 1 or of 1200 samples. A tempo change moves only
// the anchor, so the control grid below runs on undisturbed.

#include <cmath>
#include <cstdint>

namespace grum
{

struct ChunkClock
{
    double anchorStep = 0.0;       // step position (sixteenths) at the anchor sample
    std::int64_t anchorSample = 0; // the anchor, counted like start
    std::int64_t start = 0;        // first sample of the chunk, counted from the start of playback
    int n = 0;                     // samples in the chunk, at most 512
    double stepsPerSample = 0.0;   // (bpm / 60) * 4 / sample rate
    // The song's own sample count (from the song's start, at the tempo in
    // force when playback started or jumped) at sample 0 of this count: the
    // free-running parts of the sound take their state from it.
    std::int64_t songOrigin = 0;
    // After a host corrected its position by a little (more than rounding,
    // less than a jump): the furthest step position played before. Events before it have sounded; events between it and the
    // chunk's start were passed over and sound at the chunk's first sample.
    // Below every position otherwise.
    double playedUntil = -1.0e300;

    // The control segment holding the chunk: a cell of kGrid samples counted
    // from the anchor. Every per-chunk control value (the lanes' clock, the
    // macros, the bar's timbre) is taken for the segment, so a host block
    // that splits a segment into several chunks, or one that would span
    // several, gives the same controls. A length of 0 means the chunk is its
    // own segment.
    static constexpr int kGrid = 512;
    std::int64_t segmentStart = 0;
    int segmentLength = 0;
    std::int64_t segmentBar = 0; // the bar whose timbre the segment takes

    std::int64_t firstOfSegment() const noexcept { return segmentLength > 0 ? segmentStart : start; }
    int lengthOfSegment() const noexcept { return segmentLength > 0 ? segmentLength : n; }

    // The step position of a sample.
    double stepAt (std::int64_t sample) const noexcept { return anchorStep + (double) (sample - anchorSample) * stepsPerSample; }
    double startStep() const noexcept { return stepAt (start); }
    std::int64_t songSample() const noexcept { return songOrigin + start; }
    double endStep() const noexcept { return stepAt (start + n); }

    // The first sample at or after step position x.
    // A position within a millionth of a sample after a sample boundary
    // counts as that sample, so rounding never moves an exact hit by one.
    std::int64_t firstSampleAtOrAfter (double x) const noexcept
    {
        return anchorSample + (std::int64_t) std::ceil ((x - anchorStep) / stepsPerSample - 1.0e-6);
    }

    // The sample in which step position x falls.
    std::int64_t sampleContaining (double x) const noexcept
    {
        return anchorSample + (std::int64_t) std::floor ((x - anchorStep) / stepsPerSample + 1.0e-6);
    }
};

} // namespace grum
