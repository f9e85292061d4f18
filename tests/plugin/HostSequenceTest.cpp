// Seeded random sequences of what hosts do with a plug-in's parameters and
// state, through the built VST3 and LV2 bundles: set normalised values
// anywhere in 0 ... 1 (between a switch's or a choice's steps too), play (a
// host's values reach the plug-in with the blocks), open and close the
// editor, save, do more of the same, restore. After every restore each
// parameter reads back exactly what the host read when it saved.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "../state/Session.h"
#include "PluginProcessor.h"
#include "Wrappers.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr int kSequences = 100; // per format: 200 in all

// What a host does between two user actions: the messages its own idle
// time would run (the VST3 host hands values to the plug-in's controller
// there, the plug-in answers with steps).
void idle()
{
    const auto until = juce::Time::getMillisecondCounter() + 5;
    while (juce::Time::getMillisecondCounter() < until)
        juce::dispatchNextMessageOnSystemQueue (true);
}

class HostSequence : public ::testing::TestWithParam<const char*>
{};

TEST_P (HostSequence, EveryParameterReadsBackWhatWasSaved)
{
    auto loaded = grum::wrappers::load (GetParam());
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;

    std::vector<juce::AudioProcessorParameter*> params;
    for (auto* p : plugin.getParameters())
        if (p != plugin.getBypassParameter() && p->getName (64) != "Bypass" && p->getName (64) != "enabled"
            && p->getName (64) != "Program") // the VST3 wrapper's own program switch
            params.push_back (p);
    ASSERT_EQ (params.size(), 107u);

    plugin.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    auto play = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            plugin.processBlock (buffer, midi);
        }
        idle();
    };
    play (1);

    int failures = 0, editors = 0;
    for (int seed = 1; seed <= kSequences && failures < 20; ++seed)
    {
        juce::Random random (seed);
        auto act = [&] {
            switch (random.nextInt (6))
            {
                case 0:
                case 1:
                case 2:
                    for (int n = 1 + random.nextInt (12); --n >= 0;)
                        params[(size_t) random.nextInt ((int) params.size())]->setValue (random.nextFloat());
                    idle();
                    break;
                case 3:
                {
                    // A host's gesture: a value announced as the user's.
                    auto* p = params[(size_t) random.nextInt ((int) params.size())];
                    p->beginChangeGesture();
                    p->setValueNotifyingHost (random.nextFloat());
                    p->endChangeGesture();
                    idle();
                    break;
                }
                case 4: play (1 + random.nextInt (3)); break;
                default:
                    // The editor, opened and closed now and then (it is slow
                    // to build). The framework's LV2 host cannot embed a UI
                    // in the virtual display the tests run in: VST3 only.
                    if (random.nextInt (8) == 0 && juce::String (GetParam()) == "VST3")
                    {
                        ++editors;
                        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
                        idle();
                        editor.reset();
                        idle();
                    }
                    break;
            }
        };

        for (int n = random.nextInt (5); --n >= 0;)
            act();
        play (1); // what the host set has reached the plug-in

        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        std::vector<float> expected;
        for (auto* p : params)
            expected.push_back (p->getValue());

        for (int n = 1 + random.nextInt (5); --n >= 0;)
            act();
        play (1); // the host plays on: what it set has reached the plug-in

        plugin.setStateInformation (saved.getData(), (int) saved.getSize());
        play (1); // an LV2 plug-in reports its values with the next block

        for (size_t i = 0; i < params.size(); ++i)
            if (std::abs (params[i]->getValue() - expected[i]) > 1.0e-6f && ++failures <= 20)
                ADD_FAILURE() << GetParam() << " seed " << seed << ": " << params[i]->getName (64) << " reads "
                              << params[i]->getValue() << ", saved " << expected[i];
    }
    EXPECT_EQ (failures, 0);
    plugin.releaseResources();
}

// A host restoring states while it plays (undo, preset browsing, A/B
// compare): a whole session and a plain one, one after the other, into the
// wrapper while another thread renders. Nothing hangs, every block is
// finite, and the state restored last is the one that stays.
TEST_P (HostSequence, RestoresWhilePlaying)
{
    auto loaded = grum::wrappers::load (GetParam());
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;

    juce::MemoryBlock richBytes, plainBytes, defaults;
    {
        GrumProcessor p;
        grum::testsession::build (p); // seed 777, pins, a learned style
        p.getStateInformation (richBytes);
    }
    {
        GrumProcessor p;
        grum::testsession::setPlain (p, "seed", 555.0f);
        p.getStateInformation (plainBytes);
    }
    plugin.getStateInformation (defaults);
    const auto rich = grum::wrappers::grumStateIn (defaults, &richBytes);
    const auto plain = grum::wrappers::grumStateIn (defaults, &plainBytes);
    ASSERT_GT (rich.getSize(), 0u);

    plugin.prepareToPlay (48000.0, 256);
    std::atomic<bool> stop { false }, finite { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            midi.clear();
            plugin.processBlock (buffer, midi);
            if (! std::isfinite (buffer.getMagnitude (0, 256)))
                finite.store (false);
            blocks.fetch_add (1);
        }
    });
    for (int i = 0; i < 21; ++i)
    {
        const auto& state = i % 2 == 0 ? rich : plain;
        plugin.setStateInformation (state.getData(), (int) state.getSize());
        const int seen = blocks.load();
        while (blocks.load() < seen + 2)
            std::this_thread::yield();
        idle();
    }
    stop.store (true);
    audio.join();
    EXPECT_TRUE (finite.load());

    // The last one was the session: seed 777 and its pins and style, saved again as restored.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    idle();
    auto* seed = grum::wrappers::named (plugin, "SEED");
    ASSERT_NE (seed, nullptr);
    EXPECT_NEAR (seed->getValue() * 9998.0f + 1.0f, 777.0f, 1.0e-2f);
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    EXPECT_EQ (grum::wrappers::grumStateIn (saved, nullptr), richBytes);
    plugin.releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostSequence, ::testing::Values ("VST3", "LV2"));
} // namespace
