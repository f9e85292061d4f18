#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/GrumPanel.h"
#include "ui/Sprak.h"

#include <memory>

class GrumProcessor;

// The editor window: a fixed 1260 x 820 frame around the main panel, with the
// language button above it. Message thread only. It holds no state that must
// survive it: the host may close and reopen it at will.
class GrumEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int kWidth = GrumPanel::kWidth;
    static constexpr int kHeight = GrumPanel::kHeight;

    explicit GrumEditor (GrumProcessor&);
    ~GrumEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    GrumPanel& panel() noexcept { return *mainPanel; }
    sprak::Knapp& languageButton() noexcept { return language; }

    // Switches between Swedish and English, saves the choice and rebuilds the
    // panel once the click has returned (the old panel is still on the stack).
    void switchLanguage();

private:
    // Replaces the panel with a new one in the current language.
    void byggPanel();

    GrumProcessor& grumProcessor;
    std::unique_ptr<GrumPanel> mainPanel;
    sprak::Knapp language;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrumEditor)
};
