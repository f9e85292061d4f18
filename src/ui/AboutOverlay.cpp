/*
 * Draws the about card and hides itself on any click. The card is a fixed 680 by 520 panel centred
 * in the component, drawn over a dimmed backdrop, with hazard tape, a title block, three wrapped
 * paragraphs and a footer. The owner makes it visible and brings it to the front. paint works out
 * every position from the card's top-left corner on each call, so nothing is kept between paints.
 */
#include "ui/AboutOverlay.h"

#include "ui/Fonts.h"
#include "ui/Look.h"
#include "ui/Sprak.h"

using namespace GrumColours;
using sprak::tr;

AboutOverlay::AboutOverlay (const juce::String& t, const juce::String& s) : title (t), subtitle (s) {}

void AboutOverlay::mouseDown (const juce::MouseEvent&)
{
    // Only hides the component. The owner keeps it and shows it again later, so there is no other
    // state to reset.
    setVisible (false);
}

void AboutOverlay::paint (juce::Graphics& g)
{
    // Alpha 0xE6 is 230 of 255, so the panel behind stays faintly visible through the backdrop.
    g.fillAll (ground.withAlpha ((juce::uint8) 0xE6));

    // Centres the card. If the component is narrower than 680, x is negative and the card
    // overhangs both sides equally.
    const int x = (getWidth() - 680) / 2, y = (getHeight() - 520) / 2;
    g.setColour (panel);
    g.fillRoundedRectangle ((float) x, (float) y, 680.0f, 520.0f, 8.0f);
    g.setColour (sodium);
    g.drawRoundedRectangle ((float) x + 0.5f, (float) y + 0.5f, 679.0f, 519.0f, 8.0f, 1.2f);

    // Hazard tape along the top edge: 10-pixel stripes leaning right.
    {
        juce::Graphics::ScopedSaveState clip (g);
        // The first stripe starts 20 pixels left of the strip so that its right half covers the
        // strip's left end. The clip trims every stripe to the 678 by 10 band. The stripes are
        // filled in sodium, the colour still set for the outline above.
        g.reduceClipRegion (x + 1, y, 678, 10);
        for (int s = x + 1 - 20; s < x + 1 + 678; s += 20)
        {
            juce::Path stripe;
            stripe.startNewSubPath ((float) s, (float) y + 10.0f);
            stripe.lineTo ((float) s + 10.0f, (float) y);
            stripe.lineTo ((float) s + 20.0f, (float) y);
            stripe.lineTo ((float) s + 10.0f, (float) y + 10.0f);
            stripe.closeSubPath();
            g.fillPath (stripe);
        }
    }

    g.setColour (sodium);
    g.setFont (ui::font (64.0f, true, 0.85f));
    g.drawText ("GRUM", x + 44, y + 40, 592, 70, juce::Justification::centredLeft, false);
    g.setFont (ui::font (22.0f, true));
    g.drawText (tr ("En dirigent för minimal techno"), x + 44, y + 112, 592, 28, juce::Justification::centredLeft, true);
    g.setColour (muted);
    g.setFont (ui::font (12.0f));
    g.drawText (tr ("Dovhammar · instrument som spelar själva"), x + 44, y + 144, 592, 18, juce::Justification::centredLeft, true);

    const juce::String paragraphs[] = {
        tr ("GRUM bygger låten takt för takt ur en seed, en stil och en grundton. Samma seed och samma inställningar ger alltid samma takt på samma ställe, så du kan spola i din DAW och höra samma musik."),
        tr ("Sex spår, åtta euklidiska banor och ett eget ljudbibliotek. Vrid på KAOS, ENERGI och SVÄNG medan den spelar, fäst det du gillar med GILLA och lås spår som ska stå still."),
        tr ("Varje ljud är vårt eget, syntetiserat av vår egen kod."),
    };
    // Paragraphs wrapped to the card's text width and stacked by their own
    // heights, so a longer translation pushes the next one down.
    float top = (float) y + 190.0f;
    for (const auto& p : paragraphs)
    {
        juce::AttributedString as;
        as.append (p, ui::font (13.0f), text);
        as.setLineSpacing (3.0f);
        juce::TextLayout layout;
        layout.createLayout (as, 592.0f);
        layout.draw (g, { (float) x + 44.0f, top, 592.0f, layout.getHeight() });
        // Leaves 16 pixels between paragraphs.
        top += layout.getHeight() + 16.0f;
    }

    g.setColour (muted);
    g.setFont (ui::font (10.0f));
    g.drawText (title + tr ("  ·  ") + subtitle, x + 44, y + 480, 592, 18, juce::Justification::centredLeft, true);
    // Uses the same rectangle as the line above but right-justified, so the hint shares the footer
    // line with the title and subtitle.
    g.drawText (tr ("Klicka för att stänga"), x + 44, y + 480, 592, 18, juce::Justification::centredRight, true);
}
