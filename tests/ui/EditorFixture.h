#pragma once

// The editor tests' fixture: a processor in an offline host, a private
// settings folder (the language), and helpers that pump the message queue,
// click and count the gestures a host sees.

#include <gtest/gtest.h>

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "conductor/BarDump.h"
#include "lanes/OfflineHost.h"

#include <cmath>
#include <map>
#include <sstream>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace editor_tests
{
// Runs the message queue until `done` holds or two seconds pass.
template <typename Condition>
bool pumpUntil (Condition done)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        juce::dispatchNextMessageOnSystemQueue (true);
    return done();
}

inline void pumpFor (int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < deadline)
        juce::dispatchNextMessageOnSystemQueue (true);
}

// Clicks a button the way the framework's own triggerClick does (nothing
// happens while it is disabled) and returns once the click has been handled.
inline void pressButton (juce::Button& b)
{
    b.triggerClick();
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    pumpUntil ([&reached] { return reached; });
}

inline juce::MouseEvent clickAt (juce::Component& c, float x, float y)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time(), { x, y }, juce::Time(), 1, false };
}

// Counts the gestures and value changes the host would see, per parameter.
struct HostSide : juce::AudioProcessorListener
{
    std::map<int, int> begins, ends, changes;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }
};

class Editor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sprak::setInstallningsmapp (folder.getFile());
        saveLanguage ("sv");
        host.collectAudio = host.collectEvents = host.collectMidi = false;
    }
    void TearDown() override
    {
        sprak::setInstallningsmapp ({});
        folder.getFile().deleteRecursively();
    }
    void saveLanguage (const char* value)
    {
        folder.getFile().createDirectory();
        juce::PropertiesFile file (sprak::installningsfil(), sprak::installningar());
        file.setValue ("sprak", value);
        ASSERT_TRUE (file.saveIfNeeded());
    }
    juce::String savedLanguage() const
    {
        juce::PropertiesFile file (sprak::installningsfil(), sprak::installningar());
        return file.getValue ("sprak");
    }
    std::unique_ptr<GrumEditor> open()
    {
        return std::unique_ptr<GrumEditor> (dynamic_cast<GrumEditor*> (host.processor().createEditor()));
    }
    void play (double bars)
    {
        host.playHead().setPlaying (true);
        host.render ((std::int64_t) std::llround (bars * 4.0 * 60.0 / host.playHead().bpm() * host.sampleRate()));
    }
    juce::RangedAudioParameter& param (const char* id) { return *host.processor().parameters().getParameter (id); }
    int indexOf (const char* id) { return param (id).getParameterIndex(); }

    juce::TemporaryFile folder;
    grum::OfflineHost host { 48000.0, 512 };
};
} // namespace editor_tests
