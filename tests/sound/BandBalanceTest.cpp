#include <gtest/gtest.h>

#include "AllocationCounter.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "sound/BandBalance.h"

using namespace grum;

// The expected figures follow from what the noises are: white noise has equal
// power per hertz, so a third-octave band (whose width grows with its centre)
// holds twice the power one octave up, +3.01 dB per octave; pink noise has
// equal power per octave, 0 dB per octave; and the share of white noise's
// power above 8 kHz is the share of the bandwidth, (rate/2 - 8000) / (rate/2).

namespace
{
constexpr double kPi = 3.14159265358979323846;

struct Noise
{
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    double next() // uniform in [-1, 1)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (double) (state >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }
};

// Pink noise by the well-known sum of seven first-order filters of white
// noise (flat to within 0.05 dB per octave over the audio band at 44.1 kHz
// and above).
std::vector<float> pink (int n, double gain)
{
    Noise w;
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double white = w.next();
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        x[(size_t) i] = (float) (gain * (b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362));
        b6 = white * 0.115926;
    }
    return x;
}

std::vector<float> white (int n, double gain)
{
    Noise w;
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = (float) (gain * w.next());
    return x;
}

SpectralBalance measure (const std::vector<float>& x, double rate)
{
    SpectralBalance s (rate);
    s.process (x.data(), nullptr, (int) x.size());
    return s;
}
} // namespace

TEST (Spectrum, NoisesReadTheirKnownTiltAndAir)
{
    struct Case
    {
        const char* name;
        double rate;
        bool isPink;
        double tilt, air; // air: dB of the power above 8 kHz; NAN when not checked
    };
    const Case cases[] = {
        { "white 48 kHz", 48000.0, false, 3.01, 10.0 * std::log10 (16000.0 / 24000.0) },
        { "white 96 kHz", 96000.0, false, 3.01, 10.0 * std::log10 (40000.0 / 48000.0) },
        { "pink 48 kHz", 48000.0, true, 0.0, NAN },
        { "pink 44.1 kHz", 44100.0, true, 0.0, NAN },
    };
    for (const auto& c : cases)
    {
        const int n = (int) (c.rate * 20.0);
        const auto s = measure (c.isPink ? pink (n, 0.1) : white (n, 0.3), c.rate);
        ASSERT_TRUE (s.hasSpectrum()) << c.name;
        EXPECT_NEAR (s.tiltDbPerOctave(), c.tilt, 0.15) << c.name;
        if (! std::isnan (c.air))
        {
            EXPECT_NEAR (s.powerAbove8kDb(), c.air, 0.1) << c.name;
        }
        // Noise has no tone: no band stands out of its neighbours.
        EXPECT_LT (s.presencePeakDb(), 1.0) << c.name;
    }
}

TEST (Spectrum, AToneInThePresenceRegionIsFoundInItsBand)
{
    constexpr double rate = 48000.0;
    const int n = (int) (rate * 10.0);
    for (const double hz : { 1000.0, 1600.0, 3150.0 })
    {
        auto x = pink (n, 0.1);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] += (float) (0.3 * std::sin (2.0 * kPi * hz * i / rate));
        const auto s = measure (x, rate);
        int band = -1;
        const double peak = s.presencePeakDb (&band);
        EXPECT_GT (peak, 6.0) << hz;
        EXPECT_NEAR (SpectralBalance::bandCentre (band), hz, hz * 0.03) << hz;
    }

    // A tone below the region (200 Hz) does not count as a presence peak.
    auto low = pink (n, 0.1);
    for (int i = 0; i < n; ++i)
        low[(size_t) i] += (float) (0.3 * std::sin (2.0 * kPi * 200.0 * i / rate));
    EXPECT_LT (measure (low, rate).presencePeakDb(), 1.0);
}

TEST (Spectrum, ChunkingAndChannelsDoNotChangeTheFigures)
{
    constexpr double rate = 48000.0;
    const auto x = pink ((int) (rate * 4.0), 0.2);
    const auto whole = measure (x, rate);

    SpectralBalance pieces (rate);
    {
        const test::AllocationScope allocations;
        int at = 0, piece = 1;
        while (at < (int) x.size())
        {
            const int m = std::min (piece, (int) x.size() - at);
            pieces.process (x.data() + at, nullptr, m);
            at += m;
            piece = piece * 3 + 7 > 5000 ? 1 : piece * 3 + 7;
        }
        EXPECT_EQ (allocations.count(), 0u);
    }
    // The same signal in both channels is its own mid signal.
    SpectralBalance stereo (rate);
    stereo.process (x.data(), x.data(), (int) x.size());

    EXPECT_EQ (whole.segments(), (std::int64_t) (x.size() / SpectralBalance::kHop) - 1);
    for (int b = 0; b < SpectralBalance::kBands; ++b)
    {
        EXPECT_DOUBLE_EQ (pieces.bandDb (b), whole.bandDb (b)) << b;
        EXPECT_DOUBLE_EQ (stereo.bandDb (b), whole.bandDb (b)) << b;
    }

    // Opposite channels cancel in the mid signal; less than a segment is too
    // short to measure.
    std::vector<float> inverted (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        inverted[i] = -x[i];
    SpectralBalance side (rate);
    side.process (x.data(), inverted.data(), (int) x.size());
    EXPECT_FALSE (std::isfinite (side.powerAbove8kDb()));
    SpectralBalance shortOne (rate);
    shortOne.process (x.data(), nullptr, SpectralBalance::kSegment - 1);
    EXPECT_FALSE (shortOne.hasSpectrum());
    EXPECT_FALSE (std::isfinite (shortOne.presencePeakDb()));
}
