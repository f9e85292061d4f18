// What the editor costs the message thread, drawn with the software renderer
// into a 1260 x 820 image as a host window would be:
//   FullRepaint       the whole editor (what a tab change or an uncovered
//                     window costs)
//   RefreshTick       one 33 ms tick while the default song plays, on the
//                     DIRIGENT (0) or the BANOR (1) tab: read the published
//                     values, then repaint only what changed (the audio for
//                     those 33 ms is rendered untimed)
//   QuietRefreshTick  a tick with nothing new to show: it must repaint nothing
//   StripRefresh      the track strip's once-a-second refresh with nothing
//                     changed: every text and colour compared, none set
// Counters: areas and pixels repainted per tick. Nothing is put on screen, so
// no display is needed.

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "PluginEditor.h"
#include "lanes/OfflineHost.h"

#include <memory>

namespace
{
struct Playing
{
    Playing()
    {
        settings.getFile().createDirectory();
        sprak::setInstallningsmapp (settings.getFile());
        host.collectAudio = host.collectEvents = host.collectMidi = false;
        host.playHead().setPlaying (true);
        advance (40.0 * 4.0 * 60.0 / 126.0); // to bar 40 of the default song
        editor = std::make_unique<GrumEditor> (host.processor());
        editor->panel().refresh();
    }
    ~Playing()
    {
        editor.reset();
        sprak::setInstallningsmapp ({});
        settings.getFile().deleteRecursively();
    }
    void advance (double seconds) { host.render ((std::int64_t) (seconds * 48000.0)); }

    // Paints what the last tick invalidated, clipped as the window would be.
    std::int64_t paintInvalidated (juce::Image& image)
    {
        const auto& areas = editor->panel().lastInvalidated();
        if (areas.isEmpty())
            return 0;
        juce::Graphics g (image);
        g.reduceClipRegion (areas);
        editor->paintEntireComponent (g, true);
        std::int64_t pixels = 0;
        for (const auto& r : areas)
            pixels += (std::int64_t) r.getWidth() * r.getHeight();
        return pixels;
    }

    juce::TemporaryFile settings;
    grum::OfflineHost host { 48000.0, 512 };
    std::unique_ptr<GrumEditor> editor;
};

// One whole paint and one tick, kept out of line so an instruction count
// (valgrind --tool=callgrind --toggle-collect='*paintOnce*') can isolate them.
__attribute__ ((noinline)) void paintOnce (GrumEditor& editor, juce::Image& image)
{
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
}

__attribute__ ((noinline)) int tickOnce (Playing& song, juce::Image& image, std::int64_t& pixels)
{
    const int areas = song.editor->panel().refresh();
    pixels += song.paintInvalidated (image);
    return areas;
}

__attribute__ ((noinline)) void refreshStripOnce (GrumPanel& panel)
{
    panel.refreshSlots();
}

juce::ScopedJuceInitialiser_GUI& framework()
{
    // The framework keeps its list of objects deleted at shutdown in a static
    // that the first such object creates. Created after this initialiser (by
    // the first font, say), it was destroyed before the initialiser's
    // destructor emptied it: a use after free at exit that crashed about
    // every second run. A first object made here puts the list first.
    static const bool listFirst = [] {
        struct First : juce::DeletedAtShutdown
        {
        } first;
        return true;
    }();
    juce::ignoreUnused (listFirst);
    static juce::ScopedJuceInitialiser_GUI f;
    return f;
}

void FullRepaint (benchmark::State& state)
{
    framework();
    Playing song;
    song.editor->panel().showTab ((int) state.range (0));
    juce::Image image (juce::Image::ARGB, 1260, 820, true, juce::SoftwareImageType());
    {
        // The first paint rasterises the glyphs; a window that is open has them.
        juce::Graphics g (image);
        song.editor->paintEntireComponent (g, true);
    }
    for (auto _ : state)
    {
        paintOnce (*song.editor, image);
        benchmark::DoNotOptimize (image.getPixelAt (600, 400));
    }
}
BENCHMARK (FullRepaint)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

void RefreshTick (benchmark::State& state)
{
    framework();
    Playing song;
    song.editor->panel().showTab ((int) state.range (0));
    juce::Image image (juce::Image::ARGB, 1260, 820, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        song.editor->paintEntireComponent (g, true);
    }
    std::int64_t areas = 0, pixels = 0, ticks = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        song.advance (0.033);
        state.ResumeTiming();
        areas += tickOnce (song, image, pixels);
        ++ticks;
    }
    state.counters["areas"] = (double) areas / (double) ticks;
    state.counters["pixels"] = (double) pixels / (double) ticks;
}
BENCHMARK (RefreshTick)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

void QuietRefreshTick (benchmark::State& state)
{
    framework();
    Playing song;
    for (int i = 0; i < 60; ++i) // let the last notes' flash fade
        song.editor->panel().refresh();
    juce::Image image (juce::Image::ARGB, 1260, 820, true, juce::SoftwareImageType());
    std::int64_t areas = 0, pixels = 0, ticks = 0;
    for (auto _ : state)
    {
        areas += tickOnce (song, image, pixels);
        ++ticks;
    }
    state.counters["areas"] = (double) areas / (double) ticks;
    state.counters["pixels"] = (double) pixels / (double) ticks;
}
BENCHMARK (QuietRefreshTick)->Unit (benchmark::kMicrosecond);

void StripRefresh (benchmark::State& state)
{
    framework();
    Playing song;
    auto& panel = song.editor->panel();
    for (auto _ : state)
        refreshStripOnce (panel);
}
BENCHMARK (StripRefresh)->Unit (benchmark::kMicrosecond);
} // namespace
