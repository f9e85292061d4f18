#pragma once

// The tonal balance of a mix as a mastering engineer reads it off a
// third-octave analyser: how fast the spectrum falls from the bass to the
// top, how much air there is above 8 kHz, and whether one band in the
// presence region sticks out of its neighbours (a whistling tone).
//
// The mid signal, (L + R) / 2, is measured by Welch's method: segments of
// 16384 samples overlapping by half, each with its mean removed and a
// periodic Hann window, their power spectra averaged. The bins are summed
// into the third-octave bands with centres 1000 x 2^(k/3) Hz from 100 Hz to
// 10 kHz (k = -10 ... 10; edges a sixth of an octave either side). Then
//
//  - tilt: the slope, in dB per octave, of the least-squares line through the
//    bands' power in dB over log2 of their centres (band power, not density:
//    pink noise reads 0, white noise +3);
//  - power above 8 kHz: the power of the bins from 8 kHz up as a share of all
//    the power, in dB;
//  - presence peak: for the bands with centres from 500 Hz to 4 kHz, how far
//    a band's level lies above the mean of its two neighbours' levels (dB);
//    the largest of these, with its band.
//
// Fed chunk by chunk, in fixed memory whatever the length: everything is
// allocated in the constructor, process() never allocates. One thread at a
// time. A trailing piece shorter than a segment's hop is not measured.

#include <cstdint>
#include <vector>

namespace grum
{

class SpectralBalance
{
public:
    static constexpr int kSegment = 16384;
    static constexpr int kHop = kSegment / 2;
    static constexpr int kBands = 21; // 100 Hz ... 10 kHz

    explicit SpectralBalance (double sampleRate);

    // Feeds n samples of each channel; `right` may be null (mono).
    void process (const float* left, const float* right, int n) noexcept;

    // Whole segments measured so far; the figures below need at least one.
    std::int64_t segments() const noexcept { return segmentCount; }
    bool hasSpectrum() const noexcept;

    // Band b (0 ... kBands - 1): its centre in Hz and its power in dB (0 dB is
    // an arbitrary reference; only differences mean anything). Bands above
    // the Nyquist frequency have no level (-infinity).
    static double bandCentre (int b) noexcept;
    double bandDb (int b) const noexcept;

    // dB per octave; 0 without a spectrum.
    double tiltDbPerOctave() const noexcept;

    // dB (<= 0); -infinity without a spectrum or without power above 8 kHz.
    double powerAbove8kDb() const noexcept;

    // The band from 500 Hz to 4 kHz that stands furthest above the mean of
    // its two neighbours: that distance in dB, and the band's index in
    // `band` when given. -infinity without a spectrum.
    double presencePeakDb (int* band = nullptr) const noexcept;

    void reset() noexcept;

private:
    void measureSegment() noexcept;
    void fft (double* re, double* im) const noexcept; // in place, kSegment / 2 points

    double rate;
    std::vector<double> input; // the current segment's samples
    int fill = 0;
    std::vector<double> window;             // periodic Hann
    std::vector<double> cosTable, sinTable; // twiddles of the kSegment-point transform
    std::vector<int> bitReverse;            // for the kSegment / 2-point transform
    std::vector<double> re, im;             // work
    std::vector<double> power;              // summed power per bin, 0 ... kSegment / 2
    std::int64_t segmentCount = 0;
};

} // namespace grum
