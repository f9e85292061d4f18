/*
 * Builds one lane panel: three combo boxes and three bar sliders bound to the lane's parameters
 * through attachments, two knobs, a die and a ring of dots. The ring's rules are static functions,
 * and ringView combines them with the sliders' values and the last Live values read from the
 * processor. The owner calls refreshRing each tick, and it returns true only when the view differs
 * from the one last stored. paint recomputes the view from the same Live values, so what is drawn
 * matches what the change test saw.
 */
#include "ui/BanaPanel.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "lanes/Banor.h"
#include "ui/Fonts.h"
#include "ui/Sprak.h"

#include <cmath>

using namespace GrumColours;
using sprak::tr;

namespace
{
// Caps dotCount, and it is also the width of the 32-bit hit mask, so 1u << i never shifts past
// that width.
constexpr int kMaxDots = 32; // the steps parameter's top

// The ring's 62 x 62 square, centred in the ring area.
juce::Rectangle<float> squareIn (juce::Rectangle<int> ringArea)
{
    // The size is fixed: a ring area smaller than 62 pixels still gets the full square, centred
    // and overhanging.
    return juce::Rectangle<float> (62.0f, 62.0f).withCentre (ringArea.toFloat().getCentre());
}

void setUpCombo (juce::ComboBox& box, juce::AudioProcessorValueTreeState& tree, const juce::String& id, const juce::String& tooltip,
                 std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>& attachment)
{
    // Items are numbered from 1 because ComboBoxAttachment maps choice i to item ID i + 1. If the
    // ID is not a choice parameter, the box stays empty but is still attached.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (id)))
        box.addItemList (choice->choices, 1);
    box.setJustificationType (juce::Justification::centred);
    box.setTooltip (tooltip);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, id, box);
}
} // namespace

BanaPanel::BanaPanel (GrumProcessor& p, int lane)
    : dice (tr ("Slumpa den här banan")), processor (p), index (juce::jlimit (0, 7, lane))
{
    auto& tree = processor.parameters();
    const auto id = [this] (int which) { return params::laneParamId (index, which); };

    setUpCombo (target, tree, id (params::mal), tr ("Vad banan rycker i. M1–M4 styr även rattar i inladdade VST:er."), targetAttachment);
    setUpCombo (track, tree, id (params::spar), tr ("Vilket spår banan verkar på."), trackAttachment);
    setUpCombo (rate, tree, id (params::takt), tr ("Banans egen takt. Olika takter mot varandra ger polyrytm."), rateAttachment);

    // "ROT" alone is the key's name in the language table (ROOT); the
    // rotation's prefix reads the same in both languages, so it stays as it is.
    const struct
    {
        juce::Slider& slider;
        int which;
        juce::String tooltip, prefix;
        // bars lives only during the constructor; these references point at members, which outlive
        // it.
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment;
    } bars[] = {
        { steps, params::steg, tr ("STEG: hur lång rytmen är"), tr ("STEG "), stepsAttachment },
        { hits, params::slag, tr ("SLAG: hur många slag som sprids ut över stegen"), tr ("SLAG "), hitsAttachment },
        { rotation, params::laneRot, tr ("ROTERA: flyttar rytmen"), "ROT ", rotationAttachment },
    };
    for (const auto& bar : bars)
    {
        auto& s = bar.slider;
        s.setSliderStyle (juce::Slider::LinearBar);
        s.setTextBoxStyle (juce::Slider::TextBoxAbove, false, 0, 0);
        s.setColour (juce::Slider::trackColourId, coldDk.withAlpha ((juce::uint8) 0x8C));
        s.setColour (juce::Slider::textBoxTextColourId, text);
        s.setColour (juce::Slider::backgroundColourId, raised);
        s.setTooltip (bar.tooltip);
        bar.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, id (bar.which), s);
        // After the attachment, which installs the parameter's own texts.
        const auto prefix = bar.prefix;
        // The prefix is captured by value because bars and its strings end with the constructor
        // while this function stays. Typed text keeps only digits and minus signs, so "STEG 12"
        // reads back as 12.
        s.textFromValueFunction = [prefix] (double v) { return prefix + juce::String (juce::roundToInt (v)); };
        // Typing into the bar: the number counts, with or without the prefix.
        s.valueFromTextFunction = [] (const juce::String& t) { return (double) t.retainCharacters ("-0123456789").getIntValue(); };
        // Redraws the text with the prefix just installed; otherwise the bar shows the
        // attachment's texts until its value next changes.
        s.updateText();
        s.onValueChange = [this] { repaint(); };
        addAndMakeVisible (s);
    }

    depth.attach (tree, id (params::djup), "DJUP");
    depth.slider.setColour (juce::Slider::rotarySliderFillColourId, sodium);
    decay.attach (tree, id (params::decay), "DECAY");
    decay.slider.setColour (juce::Slider::rotarySliderFillColourId, cold);

    dice.onClick = [this] {
        if (onDice)
            onDice();
    };
    // A new target also changes the ring's colours.
    target.onChange = [this] { repaint(); };

    for (juce::Component* c : std::initializer_list<juce::Component*> { &target, &track, &rate, &depth, &decay, &dice })
        addAndMakeVisible (*c);

    // Stores a first view here so that the owner's first refreshRing reports only real changes.
    live = readLive();
    drawn = ringView();
}

BanaPanel::~BanaPanel() = default;

//==============================================================================
int BanaPanel::dotCount (int stepCount) noexcept
{
    // Zero or negative steps still give one dot, and more than 32 steps are capped at 32.
    return juce::jlimit (1, kMaxDots, stepCount);
}

std::uint32_t BanaPanel::hitMask (int stepCount, int hitCount, int rot) noexcept
{
    const int n = dotCount (stepCount);
    std::uint32_t mask = 0;
    // The lane's own test, so the ring can never disagree with what it plays.
    for (int i = 0; i < n; ++i)
        if (grum::Banor::isHit (i, n, hitCount, rot, 0))
            mask |= 1u << i;
    return mask;
}

int BanaPanel::currentDot (bool playing, std::int64_t laneStep, int stepCount) noexcept
{
    if (! playing || laneStep < 0)
        return -1;
    const auto n = (std::int64_t) dotCount (stepCount);
    // The double modulo keeps the result in 0..n-1. For example, lane step 37 on 16 steps is dot
    // 5.
    return (int) (((laneStep % n) + n) % n);
}

BanaPanel::Live BanaPanel::readLive() const
{
    const auto v = processor.display();
    // Takes this lane's slice of the processor's display values.
    return { v.playing, v.laneStep[index], v.laneLevel[index], v.laneRotation[index] };
}

BanaPanel::RingView BanaPanel::ringView() const
{
    RingView view;
    const int n = juce::roundToInt (steps.getValue());
    view.dots = dotCount (n);
    // Adds the lane's live extra rotation to the slider's rotation, so the ring turns when the
    // lane rotates while playing.
    view.hits = hitMask (n, juce::roundToInt (hits.getValue()), juce::roundToInt (rotation.getValue()) + live.extraRotation);
    view.current = currentDot (live.playing, live.step, n);
    // Item index 0 is the target parameter's first choice. Any other choice turns the ring on.
    view.on = target.getSelectedItemIndex() > 0;
    if (view.on && live.level > 0.01f)
        view.glow = juce::roundToInt (juce::jlimit (0.0f, 1.0f, 0.18f * live.level) * 255.0f);
    return view;
}

bool BanaPanel::refreshRing()
{
    live = readLive();
    const auto now = ringView();
    // live has already been updated even when the view is unchanged, so the next paint uses the
    // values just read.
    if (now == drawn)
        return false;
    drawn = now;
    return true;
}

juce::Rectangle<int> BanaPanel::ringSquare() const noexcept
{
    // Rounded outward to whole pixels, so repainting this rectangle covers the whole float square.
    return squareIn (ring).getSmallestIntegerContainer();
}

//==============================================================================
void BanaPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    // The content width, with a 6-pixel margin on each side.
    const int d = juce::jmax (0, W - 12);
    // Each piece takes what is left, up to its own size.
    int y = 4;
    // take gives out the next piece of height, clamped to what remains. Once y reaches H, every
    // later piece gets height 0 at the bottom edge.
    auto take = [&y, H] (int size) {
        const int h = juce::jlimit (0, size, H - y);
        const int top = y;
        y += h;
        return std::pair<int, int> { top, h };
    };
    // gap never moves y past H.
    auto gap = [&y, H] (int size) { y = juce::jmin (H, y + size); };

    // At full size the pieces end at 276 pixels, counting from y = 4 through the 66-pixel knobs. A
    // 240-pixel panel keeps everything above the knobs and leaves the knobs 30 pixels.
    const auto [ringY, ringH] = take (juce::jmax (0, juce::jmin (H - 8, 66)));
    ring = { 6, ringY, d, ringH };
    // The die sits over the ring area's top-right corner and does not go through take.
    dice.setBounds (d - 14, 4, 20, 20);

    gap (4);
    for (auto* box : { &target, &track, &rate })
    {
        const auto [by, bh] = take (22);
        box->setBounds (6, by, d, bh);
        // No gap after the last box; the 3 + 2 below is its gap plus extra space before the bars.
        if (box != &rate)
            gap (3);
    }
    gap (3 + 2);
    for (auto* s : { &steps, &hits, &rotation })
    {
        const auto [sy, sh] = take (17);
        s->setBounds (6, sy, d, sh);
        if (s != &rotation)
            gap (2);
    }
    gap (2 + 2);
    const auto [ky, kh] = take (66);
    depth.setBounds (6, ky, d / 2, kh);
    // The decay knob takes the odd pixel when d is odd.
    decay.setBounds (6 + d / 2, ky, d - d / 2, kh);
}

void BanaPanel::paint (juce::Graphics& g)
{
    g.setColour (raised.withAlpha ((juce::uint8) 0x80));
    g.fillRoundedRectangle (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f, 5.0f);

    const auto view = ringView();
    const auto square = squareIn (ring);
    const auto centre = square.getCentre();

    g.setColour (line2);
    // The 62-pixel square reduced by 5 gives a circle of radius 26, the same radius the dots are
    // centred on.
    g.drawEllipse (square.reduced (5.0f), 1.0f);
    if (view.glow > 0)
    {
        g.setColour (sodium.withAlpha ((juce::uint8) view.glow));
        g.fillEllipse (square.reduced (6.0f));
    }

    for (int i = 0; i < view.dots; ++i)
    {
        // Dot 0 is at the top, a quarter turn back, and the dots run clockwise because y grows
        // downward. With 8 dots, dot 2 sits at the right.
        const float angle = (float) i * juce::MathConstants<float>::twoPi / (float) view.dots - juce::MathConstants<float>::halfPi;
        const bool hit = ((view.hits >> i) & 1u) != 0;
        const bool now = i == view.current;
        juce::Colour colour;
        // The playhead dot is bright on a hit and muted otherwise. Hits away from the playhead use
        // sodium only while a target is chosen.
        if (now)
            colour = hit ? text : muted;
        else if (hit)
            colour = view.on ? sodium : muted;
        else
            colour = line2;
        const float size = hit ? 6.0f : 3.0f;
        g.setColour (colour);
        g.fillEllipse (juce::Rectangle<float> (size, size).withCentre ({ centre.x + 26.0f * std::cos (angle), centre.y + 26.0f * std::sin (angle) }));
    }

    g.setColour (view.on ? text : muted);
    g.setFont (ui::font (13.0f, true));
    // The lane number is shown 1-based.
    g.drawText (juce::String (index + 1), square, juce::Justification::centred, false);
}
