// The glitch a live performer hears is the slowest block, not the average: a
// 64-bar render of the default song at 48 kHz, with a seek far into the song
// (bar 16 jumps to bar 900), a kit change (bar 32) and a style change (bar
// 48) while playing. Counters, each a share of one block's real-time budget
// in percent: worst_pct the slowest processBlock (this thread's CPU time),
// p999_pct the block that only one in a thousand exceeds, mean_pct the
// average; worst_at_bar where the slowest block began.

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "lanes/OfflineHost.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
void worstBlock (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI framework;
    constexpr double kRate = 48000.0, kTempo = 126.0;
    const int block = (int) state.range (0);
    const double budget = block / kRate;
    const double samplesPerBar = 4.0 * 60.0 / kTempo * kRate;

    std::vector<double> seconds;
    double worst = 0.0, worstBar = 0.0;
    for (auto _ : state)
    {
        auto host = std::make_unique<grum::OfflineHost> (kRate, block);
        host->collectAudio = host->collectEvents = host->collectMidi = false;
        host->set ("seed", 126.0f);
        host->playHead().setTempo (kTempo);
        host->playHead().seek (0.0);
        host->playHead().setPlaying (true);

        seconds.clear();
        seconds.reserve ((std::size_t) (64.0 * samplesPerBar / block) + 8);
        bool seeked = false, kitChanged = false, styleChanged = false;
        for (std::int64_t played = 0; played < (std::int64_t) (64.0 * samplesPerBar); played += block)
        {
            const double bar = (double) played / samplesPerBar;
            if (bar >= 16.0 && ! seeked)
            {
                host->playHead().seek (4.0 * 900);
                seeked = true;
            }
            if (bar >= 32.0 && ! kitChanged)
            {
                host->set ("kit", 30.0f);
                kitChanged = true;
            }
            if (bar >= 48.0 && ! styleChanged)
            {
                host->set ("stil", 13.0f);
                styleChanged = true;
            }
            host->render (block);
            const double spent = host->lastBlockSeconds();
            seconds.push_back (spent);
            if (spent > worst)
            {
                worst = spent;
                worstBar = bar;
            }
        }
        state.SetIterationTime (host->processSeconds());
    }

    double sum = 0.0;
    for (double s : seconds)
        sum += s;
    std::sort (seconds.begin(), seconds.end());
    const double p999 = seconds.empty() ? 0.0 : seconds[(std::size_t) ((double) (seconds.size() - 1) * 0.999)];
    state.counters["worst_pct"] = 100.0 * worst / budget;
    state.counters["p999_pct"] = 100.0 * p999 / budget;
    state.counters["mean_pct"] = seconds.empty() ? 0.0 : 100.0 * sum / (double) seconds.size() / budget;
    state.counters["worst_at_bar"] = std::floor (worstBar);
}
} // namespace

BENCHMARK (worstBlock)
    ->ArgNames ({ "block" })
    ->Arg (64)
    ->Arg (512)
    ->UseManualTime()
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
