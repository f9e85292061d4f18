// The track strip's controls: built once with the panel, laid out per row by
// resized, and brought up to date with the processor by refreshSlots. The
// menus behind them are in PluginMenus.cpp. Message thread only.

#include "ui/GrumPanel.h"

#include "PluginProcessor.h"
#include "ui/Sprak.h"

using namespace GrumColours;
using sprak::tr;

namespace
{
// What M1-M4 mean to the conductor, shown in the mapped macros' tooltips.
const char* const macroInfo[HostRack::kNumMacros] = { "öppenhet (följer energin)", "klang 1", "klang 2", "klang 3" };

// The colour of a button that shows a hosted plug-in.
juce::Colour hostedColour()
{
    return coldDk.darker (0.5f);
}

void setTextIfChanged (juce::TextButton& b, const juce::String& text)
{
    // Only a changed text repaints: the strip refreshes every second.
    if (b.getButtonText() != text)
        b.setButtonText (text);
}
} // namespace

void GrumPanel::setUpStrip()
{
    auto& tree = processor.parameters();
    for (int t = 0; t < 6; ++t)
    {
        auto& row = stripRows[(size_t) t];
        const juce::String n (t);

        setUp (row.las, "LÅS", "Frys spåret: inga mutationer, ingen klangvandring");
        row.las.setClickingTogglesState (true);
        buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, "las" + n, row.las));

        row.niv.attach (tree, "lvl" + n, "NIV");
        row.niv.slider.setColour (juce::Slider::rotarySliderFillColourId, laneColour (t));
        row.eko.attach (tree, "eko" + n, "EKO");
        row.eko.slider.setColour (juce::Slider::rotarySliderFillColourId, cold);

        row.sound.setTooltip (tr ("Välj ljud: från kitet, ett eget ur biblioteket, GRUMs synt eller valfri VST3/AU"));
        row.sound.onClick = [this, t] { slotMenu (t); };
        trackDice[(size_t) t]->onClick = [this, t] { dieClicked (t); };
        row.fx.setTooltip (tr ("Effektplats: lägg MOLDAN, RESKAN, TVINDE eller valfri effekt efter spårets ljud"));
        row.fx.onClick = [this, t] { fxMenu (t); };
        // "VISA" and "M1".."M4" are set as they are; the language walk
        // translates VISA with the rest of the panel.
        row.visa.setButtonText ("VISA");
        row.visa.setTooltip (tr ("Öppna pluggens fönster"));
        row.visa.onClick = [this, t] { processor.hostRack().openEditor (t, false, this); };
        for (int m = 0; m < HostRack::kNumMacros; ++m)
        {
            row.macros[(size_t) m].setButtonText ("M" + juce::String (m + 1));
            row.macros[(size_t) m].onClick = [this, t, m] { macroClicked (t, m); };
        }

        // Visible on every tab.
        for (juce::Component* c : std::initializer_list<juce::Component*> { &row.las, &row.niv, &row.eko, &row.sound,
                                                                            trackDice[(size_t) t].get(), &row.fx, &row.visa })
            addAndMakeVisible (*c);
        for (auto& b : row.macros)
            addAndMakeVisible (b);
    }
}

void GrumPanel::layoutStripRow (int t, juce::Rectangle<int> row)
{
    auto& controls = stripRows[(size_t) t];

    // Right block: sound, die, FX, VISA and M1-M4, 10 below the row's top
    // and 20 shorter than the row.
    auto right = row.removeFromRight (juce::jmin (row.getWidth(), 466));
    const int y = right.getY() + 10, h = juce::jmax (0, right.getHeight() - 20);
    auto take = [&right] (int width) { return right.removeFromLeft (juce::jmin (right.getWidth(), width)); };
    controls.sound.setBounds (take (148).withY (y).withHeight (h));
    take (4);
    const auto cell = take (24);
    trackDice[(size_t) t]->setBounds (cell.getX() + (cell.getWidth() - 22) / 2, cell.getY() + (cell.getHeight() - 22) / 2, 22, 22);
    take (4);
    controls.fx.setBounds (take (62).withY (y).withHeight (h));
    take (4);
    controls.visa.setBounds (take (48).withY (y).withHeight (h));
    take (6);
    for (int m = 0; m < HostRack::kNumMacros; ++m)
    {
        if (m > 0)
            take (4);
        controls.macros[(size_t) m].setBounds (take (38).withY (y).withHeight (h));
    }

    // Left part: NIV at its right end, EKO left of it; a knob keeps its
    // width and centres on what is left when the row is too narrow.
    auto left = row.withTrimmedRight (juce::jmin (row.getWidth(), 8));
    const int knobY = row.getY() - (46 - row.getHeight()) / 2 + 1;
    auto placeKnob = [&left, knobY] (Knob& k) {
        const int w = left.getWidth();
        const int x = w >= 52 ? left.getRight() - 52 : left.getX() + (w - 52) / 2;
        k.setBounds (x, knobY, 52, 46);
        left.removeFromRight (juce::jmin (w, 52));
    };
    placeKnob (controls.niv);
    left.removeFromRight (juce::jmin (left.getWidth(), 2));
    placeKnob (controls.eko);
    left.removeFromRight (juce::jmin (left.getWidth(), 8));

    // The name is drawn in the first 64 pixels; LÅS follows, then the cells.
    left.removeFromLeft (juce::jmin (left.getWidth(), 64));
    const auto las = left.removeFromLeft (juce::jmin (left.getWidth(), 44));
    controls.las.setBounds (las.getX(), row.getY() + (row.getHeight() - 22) / 2, las.getWidth(), 22);
    left.removeFromLeft (juce::jmin (left.getWidth(), 8));
    activity[(size_t) t] = left;
}

bool GrumPanel::learnPending()
{
    auto& rack = processor.hostRack();
    for (int t = 0; t < 6; ++t)
        if (rack.slot (t, false).learn.load() >= 0)
            return true;
    return false;
}

void GrumPanel::refreshSlots()
{
    auto& rack = processor.hostRack();
    for (int t = 0; t < 6; ++t)
    {
        auto& row = stripRows[(size_t) t];
        auto& slot = rack.slot (t, false);
        auto* plugin = slot.plugin();
        const bool hosted = plugin != nullptr;

        const auto name = hosted ? slot.description().name : processor.laneSoundName (t);
        setTextIfChanged (row.sound, name.toUpperCase() + tr (" ▾"));
        row.sound.setColour (juce::TextButton::buttonColourId,
                             hosted ? hostedColour() : (processor.laneSource (t).isNotEmpty() ? sodiumDk.darker (0.6f) : raised));
        row.visa.setEnabled (hosted);

        auto& fxSlot = rack.slot (t, true);
        if (fxSlot.loaded())
        {
            // Whole characters: a name is cut, never an encoding.
            setTextIfChanged (row.fx, fxSlot.description().name.toUpperCase().substring (0, 8));
            row.fx.setColour (juce::TextButton::buttonColourId, hostedColour());
        }
        else
        {
            setTextIfChanged (row.fx, tr ("FX ▾"));
            row.fx.setColour (juce::TextButton::buttonColourId, raised);
        }

        const int learning = slot.learn.load();
        for (int m = 0; m < HostRack::kNumMacros; ++m)
        {
            auto& b = row.macros[(size_t) m];
            const auto& mapping = slot.macros[(size_t) m];
            const bool mapped = hosted && ! mapping.empty();
            b.setEnabled (hosted);
            juce::Colour colour = raised;
            if (hosted && learning == m)
                colour = (ticks & 8) == 0 ? sodiumDk : sodium; // a 16-tick blink
            else if (mapped)
                colour = coldDk;
            b.setColour (juce::TextButton::buttonColourId, colour);

            juce::String tip = tr ("Klicka, vrid sedan en ratt i pluggen: dirigenten tar över den. M1 följer energin.");
            if (mapped)
            {
                const auto& params = plugin->getParameters();
                const auto paramName = juce::isPositiveAndBelow (mapping.parameter, params.size())
                    ? params[mapping.parameter]->getName (24)
                    : juce::String();
                tip = tr ("M") + juce::String (m + 1) + tr (" (") + tr (macroInfo[m]) + tr (") styr: ") + paramName;
            }
            if (b.getTooltip() != tip)
                b.setTooltip (tip);
        }
    }
}
