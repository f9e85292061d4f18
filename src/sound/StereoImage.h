#pragma once

// How wide a stereo signal is, read the way a mix engineer reads a
// goniometer and a correlation meter, fed chunk by chunk:
//
//  - side/mid: the energy of S = (L - R) / 2 over the energy of
//    M = (L + R) / 2, in dB. A mono signal reads -infinity, two unrelated
//    channels of equal level 0 dB, a signal in opposite phase +infinity.
//  - correlation: sum (L R) / sqrt (sum L^2 sum R^2), 1 for mono, 0 for
//    unrelated channels, -1 for opposite phase.
//  - the same two figures below a crossover (120 Hz by default), through a
//    fourth-order low-pass on each side: the bass must stay centred, or it
//    thins out on a mono club system and cuts a record badly.
//
// Plain energy, no weighting. Never allocates; one thread at a time.

namespace grum
{

class StereoImage
{
public:
    explicit StereoImage (double sampleRate, double lowHz = 120.0);

    void process (const float* left, const float* right, int n) noexcept;

    double sideToMidDb() const noexcept { return ratioDb (side, mid); }
    double correlation() const noexcept { return correlationOf (ll, rr, lr); }
    double lowSideToMidDb() const noexcept { return ratioDb (lowSide, lowMid); }
    double lowCorrelation() const noexcept { return correlationOf (lowLl, lowRr, lowLr); }
    // The side below the crossover against the whole mid: what a mono fold
    // of the bass would lose, on the scale of the whole signal (a hi-hat has
    // almost no bass, so its own low side/mid says little).
    double lowSideToWholeMidDb() const noexcept { return ratioDb (lowSide, mid); }

    void reset() noexcept;

private:
    struct Stage // one biquad, direct form I
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double process (double x) noexcept
        {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    static double ratioDb (double num, double den) noexcept;
    static double correlationOf (double a, double b, double ab) noexcept;

    Stage lowPass[2][2]; // [channel][stage]: two Butterworth stages, Linkwitz-Riley
    double mid = 0, side = 0, ll = 0, rr = 0, lr = 0;
    double lowMid = 0, lowSide = 0, lowLl = 0, lowRr = 0, lowLr = 0;
};

} // namespace grum
