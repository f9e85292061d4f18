// Stems: a WAV per track after its inserts (at its level) and one of the
// echo return. Summed they are the mix before the output stage, and taking
// them changes nothing in the mix.

#include <gtest/gtest.h>

#include "lanes/OfflineHost.h"

#include <cmath>

namespace
{
void setUp (grum::OfflineHost& host)
{
    // No pump, crush or skew, and a low master: the output stage is then
    // 0.9 tanh (drive x sum), which the test can undo exactly enough.
    for (auto [id, v] : { std::pair { "pump", 0.0f }, { "volym", 0.2f }, { "eko2", 0.5f }, { "b6mal", 5.0f }, { "b6spar", 3.0f }, { "lvl4", 1.3f }, { "seed", 91.0f } })
        ASSERT_EQ (host.set (id, v), "");
    host.processor().setLaneSource (grum::PERC, "grum:5:3");
    host.playHead().seek (48 * 4.0); // well into the song: every track plays
    host.playHead().setPlaying (true);
    host.render ((std::int64_t) (8 * 240.0 / 126.0 * 48000.0));
    host.finish();
}

TEST (Stems, SumToTheMixAndLeaveItUnchanged)
{
    grum::OfflineHost withStems (48000.0, 512), without (48000.0, 512);
    withStems.collectStems (true);
    setUp (withStems);
    setUp (without);

    const int n = (int) withStems.position();
    ASSERT_EQ (n, (int) without.position());
    int changed = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            changed += withStems.audio.getSample (ch, i) != without.audio.getSample (ch, i) ? 1 : 0;
    EXPECT_EQ (changed, 0);

    for (const auto& stem : withStems.stems)
        ASSERT_EQ (stem.getNumSamples(), n);
    for (int s = 0; s < grum::OfflineHost::kStems; ++s)
        EXPECT_GT (withStems.stems[s].getMagnitude (0, n), 1.0e-3f) << s;

    const double drive = 1.2 * 0.2 * 1.2;
    double worst = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
        {
            double sum = 0.0;
            for (const auto& stem : withStems.stems)
                sum += stem.getSample (ch, i);
            const double mix = std::atanh (withStems.audio.getSample (ch, i) / 0.9) / drive;
            worst = std::max (worst, std::abs (sum - mix));
        }
    EXPECT_LT (worst, 1.0e-4);
}
} // namespace
