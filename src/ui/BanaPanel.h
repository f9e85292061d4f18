#pragma once

// One modulation lane on the BANOR tab: its eight controls, bound to the
// lane's parameters, a die that re-rolls it, and a ring of dots that shows its
// euclidean rhythm with the step it plays now and a glow for its output.
// Message thread only; the lane's live values come from the processor's
// published display values, read without locks.

#include "ui/Look.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

class GrumProcessor;

class BanaPanel : public juce::Component
{
public:
    // Set by the owner; the die calls it.
    std::function<void()> onDice;

    BanaPanel (GrumProcessor&, int lane);
    ~BanaPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    int lane() const noexcept { return index; }
    juce::Rectangle<int> ringArea() const noexcept { return ring; }
    // The ring's own square inside the ring area: all that the ring draws,
    // and all that a tick repaints (the die beside it stays as it is).
    juce::Rectangle<int> ringSquare() const noexcept;

    //==========================================================================
    // The ring's rules, on their own so that they can be checked without
    // drawing. The ring has max(steps, 1) dots (at most 32); dot i is a hit
    // exactly when the lane fires on a lane step that is i modulo the dots,
    // so the ring shows what the lane plays, rotation included.
    static int dotCount (int steps) noexcept;
    static std::uint32_t hitMask (int steps, int hits, int rotation) noexcept;
    // The dot under the playhead, or -1 while stopped or before the lane has
    // started (a negative lane step).
    static int currentDot (bool playing, std::int64_t laneStep, int steps) noexcept;

    // Everything the ring draws, from the controls and the last values read
    // from the processor. Equal views draw equal pixels.
    struct RingView
    {
        int dots = 1;
        std::uint32_t hits = 0;
        int current = -1;
        bool on = false; // a target other than "Av"
        int glow = 0;    // the glow's alpha, 0 for none
        bool operator== (const RingView& o) const noexcept
        {
            return dots == o.dots && hits == o.hits && current == o.current && on == o.on && glow == o.glow;
        }
        bool operator!= (const RingView& o) const noexcept { return ! (*this == o); }
    };
    RingView ringView() const;

    // One editor tick: reads the lane's published values and returns whether
    // what the ring draws has changed since the last call; the owner then
    // repaints ringSquare.
    bool refreshRing();

    // The controls, for the editor's tests.
    juce::ComboBox target, track, rate;
    juce::Slider steps, hits, rotation;
    Knob depth, decay;
    DiceButton dice;

private:
    struct Live
    {
        bool playing = false;
        std::int64_t step = -1;
        float level = 0.0f;
        int extraRotation = 0;
    };
    Live readLive() const;

    GrumProcessor& processor;
    const int index;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> targetAttachment, trackAttachment, rateAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> stepsAttachment, hitsAttachment, rotationAttachment;
    juce::Rectangle<int> ring;
    Live live;
    RingView drawn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BanaPanel)
};
