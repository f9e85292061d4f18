// The host opening and closing the editor while the processor plays on its
// audio thread: the editor reads the published values, takes the activity
// levels, paints and clicks the panel's actions (dice, ideas, GNISTA, pins),
// 50 times over. Run under ThreadSanitizer by `make tsan`.

#include <gtest/gtest.h>

#include "PluginEditor.h"
#include "lanes/OfflineHost.h"

#include <atomic>
#include <functional>
#include <iterator>
#include <thread>

namespace
{
TEST (Threads, EditorOpensAndClosesWhileTheProcessorPlays)
{
    juce::TemporaryFile settings;
    sprak::setInstallningsmapp (settings.getFile());

    grum::OfflineHost host (48000.0, 256);
    host.collectAudio = host.collectEvents = host.collectMidi = false;
    auto& processor = host.processor();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        while (! stop.load())
        {
            host.renderBlock (256);
            blocks.fetch_add (1);
        }
    });

    int painted = 0;
    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto* grum = dynamic_cast<GrumEditor*> (editor.get());
        ASSERT_NE (grum, nullptr);
        grum->panel().showTab (i % 3);
        for (int tick = 0; tick < 3; ++tick)
        {
            grum->panel().refresh();
            std::this_thread::yield();
        }
        if (grum->createComponentSnapshot (grum->getLocalBounds()).isValid())
            ++painted;
        if (i % 10 == 9)
            processor.parameters().getParameter ("seed")->setValueNotifyingHost ((float) i / 100.0f);
        // What a user's clicks do, as the buttons' callbacks run them.
        auto& panel = grum->panel();
        const std::function<void()>* clicks[] = { &panel.banaPanel (i % 8).dice.onClick, &panel.kitDiceButton().onClick,
                                                  &panel.sparkButton().onClick, &panel.pinButton().onClick,
                                                  &panel.undoButton().onClick, &panel.newIdeaButton().onClick,
                                                  &panel.previousIdeaButton().onClick, &panel.slumpaBanorButton().onClick };
        (*clicks[(size_t) i % std::size (clicks)])();
        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }
    stop.store (true);
    audio.join();

    EXPECT_EQ (painted, 50);
    EXPECT_GT (blocks.load(), 0);
    sprak::setInstallningsmapp ({});
    settings.getFile().deleteRecursively();
}
} // namespace
