#pragma once

// The editor's visual language: the palette, the track and phase colours, the
// look-and-feel that restyles the framework's stock controls, and the small
// widgets every panel uses. Message thread only.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Concrete greys under a sodium lamp: near-black grounds, thin grey lines, an
// orange accent for what is active and a cyan one for secondary meters.
namespace GrumColours
{
const juce::Colour ground { 0xFF121314 };
const juce::Colour panel { 0xFF1A1C1E };
const juce::Colour raised { 0xFF232527 };
const juce::Colour line { 0xFF2C2F32 };
const juce::Colour line2 { 0xFF34383B };
const juce::Colour text { 0xFFD9D6CF };
const juce::Colour muted { 0xFF8B8E91 };
const juce::Colour sodium { 0xFFFF8A1F };
const juce::Colour sodiumDk { 0xFFC96A16 };
const juce::Colour cold { 0xFF4FD1E0 };
const juce::Colour coldDk { 0xFF2EA7B5 };
const juce::Colour concrete { 0xFFB9B6AE };
} // namespace GrumColours

// Track 0-5 (KICK ... STAB); tracks outside take KICK's.
juce::Colour laneColour (int track);
// INTRO, GROOVE, SPÄNNING, DROPP; anything else (SLÄPP included) is muted.
juce::Colour phaseColour (int phase);

class GrumLnF : public juce::LookAndFeel_V4
{
public:
    GrumLnF();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down,
                       int arrowX, int arrowY, int arrowW, int arrowH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Font getLabelFont (juce::Label&) override;
};

// A rotary control with its caption and value text under it, bound to one
// parameter.
class Knob : public juce::Component
{
public:
    Knob();
    ~Knob() override;

    // Binds the knob to parameter `id` and sets the caption (stored as given,
    // translated when drawn). A second call replaces the first binding. An ID
    // the tree does not have leaves double-click reset off.
    void attach (juce::AudioProcessorValueTreeState&, const juce::String& id, const juce::String& caption);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Slider slider;
    const juce::String& caption() const noexcept { return label; }

private:
    juce::String label;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

// A drawn die that means "randomise". Each click shows another face.
class DiceButton : public juce::Button
{
public:
    // An empty tooltip gives the translated "Slumpa"; any other is used as it is.
    explicit DiceButton (const juce::String& tooltip = {});

    int face = 1; // 1-6
    juce::Colour colour = GrumColours::sodium;

    void clicked() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// A rounded section background, with an optional title and a right-aligned
// subtitle (shown only with a title). Both are translated here.
void drawPanel (juce::Graphics&, juce::Rectangle<int> area, const juce::String& title = {},
                const juce::String& subtitle = {});
