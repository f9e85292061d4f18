// What the host rack itself costs: the default song (seed 126) from bar 16,
// where every track plays, for 16 bars at 48 kHz in host blocks of 512:
//   slots 0   plain;
//   slots 6   GRUM's test gain on all six effect slots (the engines play on);
//   slots 12  and its test sine on all six instrument slots, which replaces
//             the engines.
// The test plug-ins do almost no work of their own, so what changes is the
// rack's: MIDI, channel copies, the NaN guard and the plug-in calls (and, for
// 12, the engines that no longer render). Counter cpu_pct is CPU time as a
// share of the audio's real time on this thread; compare the rows.

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "host/HostRack.h"
#include "lanes/OfflineHost.h"

#include <cstdlib>
#include <ctime>
#include <memory>

namespace
{
double threadCpuSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

void rack (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI framework;
    setenv ("LV2_PATH", GRUM_TEST_LV2_FOLDER, 1); // NOLINT(concurrency-mt-unsafe): before any plug-in thread starts
    const int slotCount = (int) state.range (0);
    constexpr double kRate = 48000.0, kBars = 16.0, kTempo = 126.0;
    const auto samples = (std::int64_t) std::ceil (kBars * 4.0 * 60.0 / kTempo * kRate - 1.0e-6);

    double audioSeconds = 0.0, cpuSeconds = 0.0;
    for (auto _ : state)
    {
        auto host = std::make_unique<grum::OfflineHost> (kRate, 512);
        host->collectAudio = host->collectEvents = host->collectMidi = false;
        if (slotCount > 0)
        {
            auto& slots = host->processor().hostRack();
            slots.setRemembersFavorites (false);
            juce::PluginDescription sine, gain;
            if (slots.describe ("https://dovhammar.se/plugins/test/sine", sine).isNotEmpty()
                || slots.describe ("https://dovhammar.se/plugins/test/gain", gain).isNotEmpty())
            {
                state.SkipWithError ("the test plug-ins are not built (build the tests)");
                return;
            }
            for (int t = 0; t < grum::kNumLanes; ++t)
            {
                slots.loadDescription (t, gain, {}, true);
                if (slotCount == 12)
                    slots.loadDescription (t, sine, {}, false);
            }
        }
        host->playHead().setTempo (kTempo);
        host->playHead().seek (16.0 * 4.0);
        host->playHead().setPlaying (true);

        const double t0 = threadCpuSeconds();
        host->render (samples);
        const double spent = threadCpuSeconds() - t0;
        state.SetIterationTime (spent);
        cpuSeconds += spent;
        audioSeconds += (double) samples / kRate;
    }
    state.counters["cpu_pct"] = audioSeconds > 0.0 ? 100.0 * cpuSeconds / audioSeconds : 0.0;
    state.counters["x_realtime"] = cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0;
}
} // namespace

BENCHMARK (rack)
    ->ArgNames ({ "slots" })
    ->Arg (0)
    ->Arg (6)
    ->Arg (12)
    ->UseManualTime()
    ->Iterations (5)
    ->Unit (benchmark::kMillisecond);
