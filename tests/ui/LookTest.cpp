// The look: the knob, the die, the rotary drawing and the section panel,
// checked on the pixels they draw where that is what matters.

#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "ui/Look.h"

#include <cmath>
#include <set>

namespace
{
// Snapshots the component's own bounds at scale 1.0, so a pixel at (x, y) in the image is the
// pixel at (x, y) in the component, and children are drawn too.
juce::Image draw (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// Compares red, green and blue separately and ignores alpha. The default of 24 per channel allows
// for anti-aliased edges, and a tolerance of 0 demands the exact colour.
bool near (juce::Colour a, juce::Colour b, int tolerance = 24)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

TEST (Look, KnobBindsToItsParameterAndResetsToItsDefault)
{
    GrumProcessor processor;
    auto& tree = processor.parameters();
    Knob knob;
    knob.setBounds (0, 0, 72, 110);

    // An id the tree does not hold leaves the slider unbound, so there is no default for a
    // double-click to return to, but the caption is still set.
    knob.attach (tree, "no such id", "SEED");
    EXPECT_FALSE (knob.slider.isDoubleClickReturnEnabled());
    EXPECT_EQ (knob.caption(), "SEED");

    knob.attach (tree, "kaos", "KAOS"); // replaces the first binding
    EXPECT_TRUE (knob.slider.isDoubleClickReturnEnabled());
    // 0.35 is the default of "kaos" in the processor's parameter tree; a double-click goes back to
    // it.
    EXPECT_NEAR (knob.slider.getDoubleClickReturnValue(), 0.35, 1e-6);
    knob.slider.setValue (0.8, juce::sendNotificationSync);
    EXPECT_NEAR (tree.getRawParameterValue ("kaos")->load(), 0.8f, 1e-6f);
    EXPECT_EQ (knob.slider.getTextFromValue (knob.slider.getValue()), "80%");
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    // The two text lines take 26 pixels, and the slider gets the rest: 110 - 26 = 84.
    EXPECT_EQ (knob.slider.getHeight(), 110 - 26);

    knob.setBounds (0, 0, 72, 26); // only the two text lines
    // With exactly the 26 pixels of text, the slider gets a height of zero.
    EXPECT_EQ (knob.slider.getHeight(), 0);
}

// Over 300 clicks, each click must change the face, and all six faces must turn up at least once.
TEST (Look, DieNeverShowsTheSameFaceTwiceAndReachesEveryFace)
{
    DiceButton die;
    EXPECT_GE (die.face, 1);
    EXPECT_LE (die.face, 6);
    std::set<int> seen;
    for (int i = 0; i < 300; ++i)
    {
        const int before = die.face;
        die.clicked();
        ASSERT_NE (die.face, before);
        ASSERT_GE (die.face, 1);
        ASSERT_LE (die.face, 6);
        seen.insert (die.face);
    }
    EXPECT_EQ (seen.size(), 6u);
    EXPECT_EQ (die.getName(), "dice");
    EXPECT_EQ (DiceButton ("Slumpa ett annat kit").getTooltip(), "Slumpa ett annat kit");
}

TEST (Look, DieStaysSquareAndCentredInAWideButton)
{
    GrumLnF lnf;
    DiceButton die;
    die.face = 1;
    die.setBounds (0, 0, 60, 20);
    // At 60 by 20, the die's square is set by the 20-pixel height and centred on column 30.
    // Columns 22 and 38 (30 ± 8) fall inside the outline, and 18 and 42 (30 ± 12) fall outside it.
    // Alpha above 0x30 ignores faint anti-aliased fringes.
    const auto image = draw (die);
    // The outline spans 18 pixels around the centre column; nothing is drawn
    // beyond it on either side.
    auto drawn = [&image] (int x) { for (int y = 0; y < 20; ++y) if (image.getPixelAt (x, y).getAlpha() > 0x30) return true; return false; };
    EXPECT_TRUE (drawn (30));
    EXPECT_TRUE (drawn (22));
    EXPECT_TRUE (drawn (38));
    EXPECT_FALSE (drawn (18));
    EXPECT_FALSE (drawn (42));
}

// Where the value arc is drawn: at 12 o'clock, and at the start of the sweep
// (7:30 on screen), sampled on the arc's centre line.
struct ArcPixels
{
    juce::Colour top, start;
};

// The sweep runs clockwise from 1.25π (225°, 7:30) to 2.75π (495°, which is 4:30), so 12 o'clock
// lies exactly halfway. The start sample uses a = 1.25π + 0.15. That gives x = 52 + 45.5·sin a ≈
// 15 and y = 52 − 45.5·cos a ≈ 79, a point just inside the sweep.
ArcPixels drawArc (double minimum, double maximum, double value, bool enabled)
{
    GrumLnF lnf;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lnf);
    slider.setRange (minimum, maximum);
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    slider.setValue (value);
    slider.setEnabled (enabled);
    slider.setBounds (0, 0, 104, 104);
    // A cleared ARGB image, so only what the slider paints has any alpha.
    juce::Image image (juce::Image::ARGB, 104, 104, true);
    {
        juce::Graphics g (image);
        slider.paintEntireComponent (g, true);
    }
    slider.setLookAndFeel (nullptr);
    // Size 100, line 9, arc radius 45.5 around (52, 52).
    const float r = 45.5f, a = juce::MathConstants<float>::pi * 1.25f + 0.15f; // just past the start
    return { image.getPixelAt (52, 52 - 45),
             image.getPixelAt ((int) std::lround (52 + r * std::sin (a)), (int) std::lround (52 - r * std::cos (a))) };
}

// The unipolar value 0.75 fills from the start past the top, so both samples are lit. On −1..1,
// zero sits at the top, so 0.5 fills only clockwise from there, and the start sample shows just
// the track.
TEST (Look, BipolarKnobsGrowFromTheTopAndDisabledOnesAreMuted)
{
    const auto unipolar = drawArc (0.0, 1.0, 0.75, true);
    EXPECT_TRUE (near (unipolar.start, GrumColours::sodium));
    EXPECT_TRUE (near (unipolar.top, GrumColours::sodium));

    const auto bipolar = drawArc (-1.0, 1.0, 0.5, true);
    EXPECT_TRUE (near (bipolar.start, GrumColours::line)); // the track only
    EXPECT_TRUE (near (bipolar.top, GrumColours::sodium));

    const auto disabled = drawArc (0.0, 1.0, 0.75, false);
    EXPECT_TRUE (near (disabled.start, GrumColours::muted));
}

TEST (Look, PanelDrawsItsSubtitleOnlyWithATitle)
{
    auto render = [] (const juce::String& title, const juce::String& subtitle) {
        juce::Image image (juce::Image::RGB, 300, 60, true);
        juce::Graphics g (image);
        drawPanel (g, { 0, 0, 300, 60 }, title, subtitle);
        return image;
    };
    auto same = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    // With no title, the centre pixel must be exactly the panel colour, and the top row the line
    // colour within 8. A subtitle alone must leave every pixel as it was.
    const auto plain = render ({}, {});
    EXPECT_TRUE (near (plain.getPixelAt (150, 30), GrumColours::panel, 0));
    EXPECT_TRUE (near (plain.getPixelAt (150, 0), GrumColours::line, 8));
    EXPECT_TRUE (same (plain, render ({}, "UNDERTITEL")));
    EXPECT_FALSE (same (plain, render ("TITEL", {})));
    EXPECT_FALSE (same (render ("TITEL", {}), render ("TITEL", "UNDERTITEL")));
}
} // namespace
