/*
 * Draws the editor's visual style: lookups from track and phase numbers to palette colours, a
 * look-and-feel that paints buttons, combo boxes and rotary sliders over LookAndFeel_V4, a Knob
 * that pairs a rotary slider with caption and value text painted beneath it, a DiceButton that
 * draws pips for a face changed on each click, and a panel-background helper. The look-and-feel's
 * constructor maps the stock colour IDs to the palette, so controls it does not draw itself still
 * match. Knob and drawPanel translate their text only while painting, so the stored strings stay
 * as given.
 */
#include "ui/Look.h"

#include "ui/Fonts.h"
#include "ui/Sprak.h"

#include <array>
#include <cmath>

using namespace GrumColours;

juce::Colour laneColour (int track)
{
    static const std::array<juce::Colour, 6> table { sodium, concrete, cold, coldDk, sodiumDk, cold.brighter (0.3f) };
    // The clamp sends any index below 0 to the first entry and any above 5 to the last, e.g. track
    // 9 gets cold.brighter (0.3f).
    return table[(size_t) juce::jlimit (0, 5, track)];
}

juce::Colour phaseColour (int phase)
{
    switch (phase)
    {
        case 0: return concrete;
        case 1: return cold;
        case 2: return sodium;
        case 3: return line2;
        // Negative phases and any phase from 4 upward all land here.
        default: return muted;
    }
}

//==============================================================================
GrumLnF::GrumLnF()
{
    setDefaultSansSerifTypefaceName (ui::kTypeface);

    setColour (juce::ResizableWindow::backgroundColourId, ground);
    setColour (juce::TextButton::buttonColourId, raised);
    setColour (juce::TextButton::buttonOnColourId, sodium);
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::TextButton::textColourOnId, ground);
    setColour (juce::ComboBox::backgroundColourId, raised);
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::outlineColourId, line2);
    setColour (juce::ComboBox::arrowColourId, sodium);
    setColour (juce::PopupMenu::backgroundColourId, panel);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, sodium);
    setColour (juce::PopupMenu::highlightedTextColourId, ground);
    setColour (juce::PopupMenu::headerTextColourId, muted);
    setColour (juce::Slider::rotarySliderFillColourId, sodium);
    setColour (juce::Slider::textBoxTextColourId, text);
    setColour (juce::Slider::textBoxBackgroundColourId, raised);
    setColour (juce::Slider::textBoxOutlineColourId, line2);
    setColour (juce::Label::textColourId, text);
    setColour (juce::ListBox::backgroundColourId, panel);
    setColour (juce::ScrollBar::thumbColourId, line2);
    setColour (juce::ToggleButton::textColourId, text);
    setColour (juce::ToggleButton::tickColourId, sodium);
}

void GrumLnF::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& background,
                                    bool highlighted, bool down)
{
    auto r = b.getLocalBounds().toFloat();
    // A half-pixel inset puts the 1 px outline on pixel centres so its edges are not clipped; jmax
    // keeps the size non-negative for buttons under 1 px.
    r = { r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f), juce::jmax (0.0f, r.getHeight() - 1.0f) };

    const bool on = b.getToggleState();
    // A toggled-on button ignores the passed background and fills with buttonOnColourId; pressing
    // brightens it more than hovering does.
    auto base = on ? b.findColour (juce::TextButton::buttonOnColourId) : background;
    if (down)
        base = base.brighter (0.15f);
    else if (highlighted)
        base = base.brighter (0.06f);

    g.setColour (base);
    g.fillRoundedRectangle (r, 4.0f);
    // When on, the outline takes the fill colour and so disappears; otherwise hovering gives a
    // translucent sodium edge and rest gives line2.
    g.setColour (on ? base : (highlighted ? sodium.withAlpha ((juce::uint8) 0x99) : line2));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
}

juce::Font GrumLnF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Half the button height, capped at 13: a 20 px button gets 10, a 40 px one gets 13.
    return ui::font (juce::jmin ((float) buttonHeight * 0.5f, 13.0f), true);
}

juce::Font GrumLnF::getPopupMenuFont()
{
    return ui::font (14.0f);
}

juce::Font GrumLnF::getLabelFont (juce::Label& l)
{
    // Labels keep their own size; only the face is ours.
    return ui::font (l.getFont().getHeight(), l.getFont().isBold());
}

void GrumLnF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f), juce::jmax (0.0f, (float) height - 1.0f));
    g.setColour (raised);
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (box.hasKeyboardFocus (true) ? sodium : line2);
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    const float w = (float) width, h2 = (float) height / 2.0f;
    juce::Path arrow;
    // An 8 px wide, 5 px tall downward triangle sitting 10-18 px from the right edge, around the
    // vertical middle.
    arrow.addTriangle (w - 18.0f, h2 - 2.0f, w - 10.0f, h2 - 2.0f, w - 14.0f, h2 + 3.0f);
    g.setColour (sodium);
    g.fillPath (arrow);
}

juce::Font GrumLnF::getComboBoxFont (juce::ComboBox&)
{
    return ui::font (13.0f, true);
}

void GrumLnF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text runs from x = 6 to width - 18, stopping where the arrow drawn in drawComboBox
    // begins.
    label.setBounds (6, 1, juce::jmax (0, box.getWidth() - 24), juce::jmax (0, box.getHeight() - 2));
    label.setFont (getComboBoxFont (box));
}

void GrumLnF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                float startAngle, float endAngle, juce::Slider& slider)
{
    const auto bounds = juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height)
                            .reduced (juce::jmin (2.0f, (float) width / 2.0f), juce::jmin (2.0f, (float) height / 2.0f));
    const float size = juce::jmin (bounds.getWidth(), bounds.getHeight());
    const auto square = juce::Rectangle<float> (size, size).withCentre (bounds.getCentre());
    const float lineW = juce::jmax (size * 0.09f, 2.5f);
    const auto centre = square.getCentre();
    // The radius subtracts the stroke width so the thick arc stays inside the square.
    const float radius = juce::jmax (size - lineW, 0.0f) / 2.0f;
    const juce::PathStrokeType stroke (lineW, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, endAngle, true);
    g.setColour (line);
    g.strokePath (track, stroke);

    // With Knob's angles of 1.25π to 2.75π, sliderPos 0.5 gives 2π, the top of the dial.
    const float a = startAngle + sliderPos * (endAngle - startAngle);
    const bool bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
    // Ranges spanning zero fill from the arc's midpoint, so a -12..+12 control at its middle draws
    // no value arc; other ranges fill from the start.
    const float o = bipolar ? (startAngle + endAngle) / 2.0f : startAngle;
    if (a != o)
    {
        juce::Path value;
        // jmin and jmax order the two angles, so a bipolar value below the midpoint still draws
        // from the lower angle upward.
        value.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, juce::jmin (a, o), juce::jmax (a, o), true);
        g.setColour (slider.isEnabled() ? slider.findColour (juce::Slider::rotarySliderFillColourId) : muted);
        g.strokePath (value, stroke);
    }

    // The body is smaller than the arc by 3.4 stroke widths, leaving a dark gap between body and
    // value ring.
    const float d = juce::jmax (size - 3.4f * lineW, 0.0f);
    const auto body = juce::Rectangle<float> (d, d).withCentre (centre);
    g.setColour (raised);
    g.fillEllipse (body);
    g.setColour (line2);
    g.drawEllipse (body, 1.0f);

    juce::Path pointer;
    // The pointer is built around the origin pointing up (negative y), starting 3 px inside the
    // body's rim and 0.32 of its diameter long, then rotated by the value angle and moved to the
    // centre.
    pointer.addRoundedRectangle (-1.5f, -d / 2.0f + 3.0f, 3.0f, 0.32f * d, 1.5f);
    g.setColour (juce::Colour (0xFFF2EFE8));
    g.fillPath (pointer, juce::AffineTransform::rotation (a).translated (centre));
}

//==============================================================================
Knob::Knob()
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // A 270-degree sweep from lower left round the top to lower right; true stops dragging at the
    // ends instead of wrapping.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    // Double-click reset stays off until attach finds a default to return to.
    slider.setDoubleClickReturnValue (false, 0.0);
    // The value text is painted by Knob, not the slider, so the knob must repaint on every change.
    slider.onValueChange = [this] { repaint(); };
    addAndMakeVisible (slider);
}

Knob::~Knob() = default;

void Knob::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& id, const juce::String& caption)
{
    // The old attachment goes before the new one is made, so only one attachment drives the slider
    // at a time.
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, id, slider);
    label = caption;
    if (auto* p = tree.getParameter (id))
        slider.setDoubleClickReturnValue (true, p->convertFrom0to1 (p->getDefaultValue()));
    else
        slider.setDoubleClickReturnValue (false, 0.0);
    repaint();
}

void Knob::resized()
{
    // The bottom 26 px hold caption and value text; a knob 26 px high or less gets a zero-height
    // slider.
    slider.setBounds (0, 0, getWidth(), getHeight() <= 26 ? 0 : getHeight() - 26);
}

void Knob::paint (juce::Graphics& g)
{
    // b is the text band, at most 26 px, and top the caption row, at most 12; at h = 80 the
    // caption fills y 54-66 and the value 66-80.
    const int h = getHeight(), b = juce::jmin (h, 26), top = juce::jmin (h, 12);
    g.setColour (GrumColours::muted);
    g.setFont (ui::font (9.5f));
    g.drawText (sprak::tr (label), 0, h - b, getWidth(), top, juce::Justification::centred, true);
    g.setColour (GrumColours::text);
    g.setFont (ui::font (11.0f, true));
    g.drawText (slider.getTextFromValue (slider.getValue()), 0, h - b + top, getWidth(), b - top,
                juce::Justification::centred, true);
}

//==============================================================================
DiceButton::DiceButton (const juce::String& tooltip) : juce::Button ("dice")
{
    setTooltip (tooltip.isEmpty() ? sprak::tr ("Slumpa") : tooltip);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Each die starts on a random face so a row of dice does not all show the same one.
    face = juce::Random::getSystemRandom().nextInt (6) + 1;
}

void DiceButton::clicked()
{
    // A step of 1-5 faces on from the current one: never the same face twice.
    face = (face + juce::Random::getSystemRandom().nextInt (5)) % 6 + 1;
    repaint();
}

void DiceButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Size follows the smaller side less 2 px; pressing shrinks the die 2 px more and nudges it 1
    // px down-right.
    const float s = (float) juce::jmin (getWidth(), getHeight()) - 2.0f;
    float side = s;
    auto centre = getLocalBounds().toFloat().getCentre();
    if (down)
    {
        side = juce::jmax (0.0f, s - 2.0f);
        centre += juce::Point<float> (1.0f, 1.0f);
    }
    const auto square = juce::Rectangle<float> (side, side).withCentre (centre);
    // Corner and pip size come from s, not side, so a pressed die keeps the same rounding and
    // pips.
    const float corner = 0.22f * s;

    const auto tone = highlighted ? colour.brighter (0.25f) : colour;
    // The fill is a translucent wash of the tone, denser while hovered, under a fully opaque
    // outline.
    g.setColour (tone.withAlpha ((juce::uint8) (highlighted ? 0x47 : 0x29)));
    g.fillRoundedRectangle (square, corner);
    g.setColour (tone);
    g.drawRoundedRectangle (square.reduced (juce::jmin (0.6f, side / 2.0f)), corner, 1.2f);

    const float pip = juce::jmax (0.17f * s, 2.0f);
    auto dot = [&] (float fx, float fy) {
        g.fillEllipse (juce::Rectangle<float> (pip, pip)
                           .withCentre ({ square.getX() + fx * square.getWidth(), square.getY() + fy * square.getHeight() }));
    };
    // Odd faces take the centre pip, 2 and up one diagonal, 4 and up the other, and 6 the middle
    // row too; face 5 is centre plus four corners.
    if (face % 2 == 1)
        dot (0.5f, 0.5f);
    if (face >= 2)
    {
        dot (0.28f, 0.28f);
        dot (0.72f, 0.72f);
    }
    if (face >= 4)
    {
        dot (0.72f, 0.28f);
        dot (0.28f, 0.72f);
    }
    if (face == 6)
    {
        dot (0.28f, 0.5f);
        dot (0.72f, 0.5f);
    }
}

//==============================================================================
void drawPanel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle)
{
    g.setColour (panel);
    g.fillRoundedRectangle (area.toFloat(), 6.0f);
    g.setColour (line);
    g.drawRoundedRectangle ((float) area.getX() + 0.5f, (float) area.getY() + 0.5f, (float) area.getWidth() - 1.0f,
                            (float) area.getHeight() - 1.0f, 6.0f, 1.0f);
    // Without a title only the background and border are drawn, and any subtitle is dropped.
    if (title.isEmpty())
        return;

    const juce::Rectangle<int> r (area.getX() + 12, area.getY() + 8, area.getWidth() - 24,
                                  juce::jmin (juce::jmax (area.getHeight() - 16, 0), 16));
    g.setColour (text);
    g.setFont (ui::font (13.0f, true));
    g.drawText (sprak::tr (title), r, juce::Justification::centredLeft, true);
    if (subtitle.isNotEmpty())
    {
        g.setColour (muted);
        g.setFont (ui::font (10.0f));
        // The subtitle shares the title's row, right-aligned against the same bounds.
        g.drawText (sprak::tr (subtitle), r, juce::Justification::centredRight, true);
    }
}
