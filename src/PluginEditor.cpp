#include "PluginEditor.h"

#include "PluginProcessor.h"
#include "ui/Fonts.h"
#include "ui/Look.h"
#include "ui/NativeWindow.h"

GrumEditor::GrumEditor (GrumProcessor& p)
    : AudioProcessorEditor (p), grumProcessor (p)
{
    // The framework draws its own texts (tooltips, stock labels) in the
    // default look-and-feel's sans-serif: make that ours too.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (ui::kTypeface);

    language.accent = GrumColours::sodium;
    language.dim = GrumColours::muted;
    language.outline = GrumColours::line2;

    sprak::lasVal();
    byggPanel();

    language.onClick = [this] { switchLanguage(); };
    addAndMakeVisible (language);

    setResizable (false, false);
    setSize (kWidth, kHeight);
}

GrumEditor::~GrumEditor() = default;

void GrumEditor::switchLanguage()
{
    // If the file cannot be written the language still changes for as long as
    // the process runs; there is nothing more useful to do about it here.
    sprak::vaxla();
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<GrumEditor> (this)] {
        if (safe != nullptr)
            safe->byggPanel();
    });
}

void GrumEditor::byggPanel()
{
    // The tab survives a language switch: the user is looking at it.
    const int tab = mainPanel != nullptr ? mainPanel->currentTab() : 0;
    if (mainPanel != nullptr)
        removeChildComponent (mainPanel.get());
    mainPanel.reset();
    mainPanel = std::make_unique<GrumPanel> (grumProcessor);
    mainPanel->showTab (tab);
    sprak::oversattAllt (*mainPanel);
    addAndMakeVisible (*mainPanel);
    language.toFront (false);
    language.repaint();
    if (getWidth() > 0)
        resized();
}

void GrumEditor::paint (juce::Graphics& g)
{
    g.fillAll (GrumColours::ground);
}

void GrumEditor::resized()
{
    if (mainPanel != nullptr)
        mainPanel->setBounds (getLocalBounds());
    language.setBounds (430, 22, 38, 14);
}

void GrumEditor::parentHierarchyChanged()
{
    // An LV2 host embeds the window the wrapper puts the editor in and sizes
    // its own window from that window's size hints, read the moment the UI
    // exists; the editor is fixed, so the hints say exactly its size.
    if (grumProcessor.wrapperType == juce::AudioProcessor::wrapperType_LV2)
        ui::holdWindowSize (*this);
}
