// The message thread's operations racing a playing audio thread, as an editor
// and a host do it: pin requests, parameter moves, new track sounds, shuffles,
// the lanes' dice, state saves, new learned styles and display reads while
// blocks render. Run it under ThreadSanitizer with `make tsan`.

#include <gtest/gtest.h>

#include "lanes/OfflineHost.h"
#include "../state/Session.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <utility>

namespace
{
TEST (Threads, MessageThreadOperationsRaceAPlayingAudioThread)
{
    grum::OfflineHost host (48000.0, 256);
    host.collectAudio = host.collectEvents = host.collectMidi = false;
    auto& processor = host.processor();
    auto& tree = processor.parameters();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&] {
        while (! stop.load())
        {
            host.renderBlock (256);
            blocks.fetch_add (1);
            const auto d = processor.display();
            if (! std::isfinite (d.bpm))
                finite.store (false);
        }
    });

    grum::LearnedStyle learned[2];
    learned[0].setPattern (grum::KICK, "X...x...x...x...");
    learned[0].setPattern (grum::HAT, "..x...x...x...x.");
    learned[1].setPattern (grum::KICK, "X..x..x...x.x...");
    learned[1].setPattern (grum::BAS, ".x.3..x..5.x..o.");
    learned[1].def.laneWeights[grum::BAS] = 1.0f;
    const char* sources[] = { "", "synt", "grum:3:12", "K01_909_Punch", "no such sample" };
    const int startGeneration = processor.pinList().generation();
    for (int i = 0; i < 2000 || blocks.load() < 2000; ++i)
    {
        switch (i % 9)
        {
            case 0: processor.requestPin(); break;
            case 1: processor.requestUnpin(); break;
            case 2: tree.getParameter ("kaos")->setValueNotifyingHost ((float) (i % 10) / 10.0f); break;
            case 3: processor.setLaneSource (i % 6, sources[i % 5]); break;
            case 4: processor.shuffleLaneSound ((i / 8) % 6); break;
            case 5: processor.randomizeBanor(); break;
            case 6:
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                break;
            }
            case 7: tree.getParameter ("seed")->setValueNotifyingHost ((float) (i % 97) / 97.0f); break;
            case 8:
                // A new learned style while "LÄRD (MIDI)" plays it.
                tree.getParameter ("stil")->setValueNotifyingHost (1.0f);
                if ((i / 9) % 3 == 2)
                    processor.clearLearnedStyle();
                else
                    processor.setLearnedStyle (learned[(i / 9) % 2]);
                break;
        }
        for (int t = 0; t < grum::kNumLanes; ++t)
            processor.takeActivity (t);
        if (i % 50 == 49)
            processor.requestClearPins();
        std::this_thread::yield();
    }
    stop.store (true);
    audio.join();

    EXPECT_GE (blocks.load(), 2000);
    EXPECT_TRUE (finite.load());
    EXPECT_NE (processor.pinList().generation(), startGeneration); // the audio thread served the requests
}
} // namespace

namespace
{
// Restores while the audio thread plays: a session with pins, a learned
// style and a hosted instrument, and a plain one, one after the other, as a
// host's undo, preset browsing or A/B compare does. Every block plays one of
// them whole: its seed, its pins, its learned style and its plug-in belong
// together.
TEST (Threads, RestoresWhilePlaying)
{
#ifdef GRUM_TEST_LV2_FOLDER
    setenv ("LV2_PATH", GRUM_TEST_LV2_FOLDER, 1);
    const bool hosted = true;
#else
    const bool hosted = false;
#endif
    juce::MemoryBlock rich, plain;
    {
        GrumProcessor p;
        grum::testsession::build (p); // seed 777, two pins, a learned style
        if (hosted)
        {
            juce::PluginDescription sine;
            p.hostRack().setRemembersFavorites (false);
            ASSERT_EQ (p.hostRack().describe ("https://dovhammar.se/plugins/test/sine", sine), "");
            ASSERT_EQ (p.hostRack().loadDescription (grum::BAS, sine, {}, false), "");
        }
        p.getStateInformation (rich);
    }
    {
        GrumProcessor p;
        grum::testsession::setPlain (p, "seed", 555.0f);
        p.getStateInformation (plain);
    }

    grum::OfflineHost host (48000.0, 256);
    host.collectAudio = host.collectEvents = host.collectMidi = false;
    auto& processor = host.processor();
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, mixed { 0 }, richBlocks { 0 };
    std::thread audio ([&] {
        while (! stop.load())
        {
            host.renderBlock (256);
            blocks.fetch_add (1);
            // What this block played, read on the thread that played it (a
            // block that found the message thread applying a restore itself
            // played nothing and left these as the block before).
            const auto& s = processor.settings();
            const bool isRich = s.seed == 777;
            const bool plugin = processor.soundRack().hosted (grum::BAS);
            if (isRich != (s.pinCount == 2) || isRich != (s.learned != nullptr) || (hosted && isRich != plugin))
                mixed.fetch_add (1);
            if (isRich)
                richBlocks.fetch_add (1);
        }
    });

    for (int i = 0; i < 40; ++i)
    {
        const auto& state = i % 2 == 0 ? rich : plain;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (processor.hostRackStatus(), "");
        const int seen = blocks.load();
        while (blocks.load() < seen + 3)
            std::this_thread::yield();
        if (i % 5 == 0)
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
        }
    }
    stop.store (true);
    audio.join();

    EXPECT_EQ (mixed.load(), 0);
    EXPECT_GT (richBlocks.load(), 0);
    EXPECT_EQ (processor.pinList().count(), 0); // the last one restored was the plain one
}
} // namespace

namespace
{
// A host that restores a state from inside a block, on the audio thread
// itself: the restore cannot wait for the next block, so it goes in at once.
TEST (Threads, ARestoreFromInsideABlockDoesNotWaitForItself)
{
    juce::MemoryBlock saved;
    {
        GrumProcessor p;
        grum::testsession::setPlain (p, "seed", 555.0f);
        p.getStateInformation (saved);
    }
    GrumProcessor processor;
    struct RestoreInside final : grum::ChunkObserver
    {
        GrumProcessor& p;
        const juce::MemoryBlock& state;
        bool done = false;
        RestoreInside (GrumProcessor& proc, const juce::MemoryBlock& s) : p (proc), state (s) {}
        void chunkEvents (int, int, const grum::Event*, const std::uint8_t*, int) noexcept override
        {
            if (! std::exchange (done, true))
                p.setStateInformation (state.getData(), (int) state.getSize());
        }
    } inside (processor, saved);
    processor.prepareToPlay (48000.0, 512);
    processor.setChunkObserver (&inside);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi); // returns: nothing waits for a block that is running
    processor.setChunkObserver (nullptr);
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (inside.done);
    EXPECT_EQ (processor.settings().seed, 555);
}
} // namespace
