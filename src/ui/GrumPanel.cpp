/*
 * Runs the plug-in's main panel. It builds every control and binds it to the processor's parameter
 * tree. It lays the controls out over a header, an arc strip, six track rows and a tabbed bottom
 * area, and redraws only what changes. A 33 ms timer calls refresh, which reads a Frame of display
 * values, compares it area by area with the Frame last shown and repaints only the areas that
 * differ; paint then draws from the shown Frame. Menus and file choosers go through showMenu and
 * openChooser, which can hold a prompt for answerMenu or answerChooser instead of showing it.
 */
#include "ui/GrumPanel.h"

#include "PluginProcessor.h"
#include "host/PluginDiscovery.h"
#include "conductor/Styles.h"
#include "samples/Kits.h"
#include "ui/Fonts.h"
#include "ui/Sprak.h"

#include <cmath>

using namespace GrumColours;
using sprak::tr;

namespace
{
// Map a choice index to bars for the fras and langd parameters as songSettings reads them; fras
// choice 2 is 16 bars.
constexpr int kFrasBars[4] = { 4, 8, 16, 32 };
constexpr int kLangdBars[5] = { 64, 128, 192, 256, 512 };
// Indexed by the key after readOut reduces it to 0..11.
const char* const kNoteNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::String phaseText (int phase)
{
    return juce::String::fromUTF8 (grum::phaseName (static_cast<grum::Phase> ((std::uint32_t) phase)));
}
} // namespace

const juce::String& styleNameOf (int style, const juce::String& learnedName)
{
    // The result lives in one shared static, so each call overwrites what earlier calls returned.
    // A caller must use or copy it before calling again.
    static juce::String name;
    // Any index outside the built-in styles names the learned style, or a fixed label when the
    // learned style has no name.
    if (style >= 0 && style < grum::kNumStyles)
        name = utf8 (grum::kStyles[style].name);
    else
        name = learnedName.isNotEmpty() ? learnedName : tr ("LÄRD");
    return name;
}

//==============================================================================
GrumPanel::GrumPanel (GrumProcessor& p)
    : processor (p),
      aboutOverlay ("GRUM", tr ("Techno-dirigent · bygger låten medan den spelar")),
      standalone (p.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
{
    // The look-and-feel is a member; the destructor clears it again before the member is
    // destroyed.
    setLookAndFeel (&lnf);
    auto& tree = processor.parameters();

    seed.attach (tree, "seed", "SEED");
    kaos.attach (tree, "kaos", "KAOS");
    energi.attach (tree, "energi", "ENERGI");
    svang.attach (tree, "svang", utf8 ("SVÄNG"));
    pump.attach (tree, "pump", "PUMP");
    volym.attach (tree, "volym", "VOLYM");
    tempo.attach (tree, "tempo", "TEMPO");
    kaos.slider.setColour (juce::Slider::rotarySliderFillColourId, sodium);
    energi.slider.setColour (juce::Slider::rotarySliderFillColourId, cold);
    pump.slider.setColour (juce::Slider::rotarySliderFillColourId, cold);
    // Added hidden; showTab decides which controls are visible.
    for (auto* knob : { &seed, &kaos, &energi, &svang, &pump, &volym, &tempo })
        addChildComponent (*knob);

    seedDie.setTooltip (tr ("Ny låt: slumpa seed"));
    addChildComponent (seedDie);

    setUpCombo (stil, "stil", "Rytmgrammatiken dirigenten följer. AUTO: seeden väljer, och med STILVANDRING glider den vidare mellan bågarna.");
    setUpCombo (fras, "fras", "Takter mellan mutationerna.");
    setUpCombo (langd, "langd", "Takter per låtbåge.");
    setUpCombo (rot, "rot", "Grundton. Eller spela en tangent in i GRUM.");
    setUpCombo (kanaler, "kanaler", "MIDI UT: GM-kanaler eller ett spår per kanal (KICK 1 ... STAB 6).");
    setUpCombo (kit, "kit", "Ljuden från DORVAN. AUTO väljer ett kit som passar stilen och byter när stilen vandrar.");

    kitDie.setTooltip (tr ("Slumpa ett annat kit"));
    addChildComponent (kitDie);

    setUp (nyIde, "NY IDÉ", "En helt ny idé: ny låt, stil, kit och grundton. Den förra sparas, gå tillbaka med pilen.");
    nyIde.setColour (juce::TextButton::buttonColourId, sodiumDk);
    setUp (liknande, "LIKNANDE", "Samma stil och kit, nytt mönster.");
    setUp (forra, "◀", "Förra idén");
    setUp (nasta, "▶", "Nästa idé");
    setUp (gnista, "GNISTA", "En oväntad förändring live: nytt ljud på ett spår, en ny bana, eko, kit, kaos eller sväng. Låten fortsätter.");
    gnista.setColour (juce::TextButton::buttonColourId, coldDk.darker (0.3f));
    for (auto* b : { &nyIde, &liknande, &forra, &nasta, &gnista })
        addAndMakeVisible (*b);

    for (int t = 0; t < 6; ++t)
    {
        // One die per track row, labelled and coloured by its lane.
        trackDice[(size_t) t] = std::make_unique<DiceButton> (tr ("Nytt ljud av samma sort på ") + tr (grum::laneName (t)));
        trackDice[(size_t) t]->colour = laneColour (t);
    }
    setUpStrip();

    setUpToggle (autoEnergi, "AUTO", "På: låtens båge styr energin. Av: ENERGI-ratten styr, live.", "energiAuto");
    setUpToggle (spela, "SPELA", "", "spela");
    setUpToggle (midiUt, "MIDI UT", "Skickar noterna ut ur GRUM.", "midiUt");
    setUpToggle (evighet, "EVIGHET", "Nya bågar föds i stället för att låten loopar. Går i evigheter utan att upprepa sig.", "evighet");
    setUpToggle (stilVandring, "STILVANDRING", "Med STIL = AUTO glider stilen över i en granne vid nya bågar, ett spår per fras.", "stilVandring");
    setUpToggle (tonVandring, "TONVANDRING", "Grundtonen vandrar en kvart eller kvint vid nya bågar.", "tonVandring");

    setUp (larMidi, "LÄR MIDI...", "Välj en eller flera MIDI-loopar. GRUM räknar fram en egen stil ur dem.");
    setUp (gilla, "GILLA", "Fäst det som spelas nu: från nästa takt kretsar allt kring just detta.");
    gilla.setColour (juce::TextButton::buttonColourId, sodiumDk);
    setUp (angra, "ÅNGRA", "Ta bort det senaste fästet.");
    setUp (exportMidi, "EXPORT MIDI...", "Spara hela låten som MIDI-fil, ett spår per instrument.");
    for (auto* b : { &larMidi, &gilla, &angra, &exportMidi })
        addChildComponent (*b);

    const juce::String tabTexts[] = { tr ("DIRIGENT"), tr ("BANOR"), tr ("STÖK") };
    for (int i = 0; i < 3; ++i)
    {
        auto& b = tabButtons[(size_t) i];
        b = std::make_unique<juce::TextButton>();
        b->setButtonText (tabTexts[i]);
        b->onClick = [this, i] { showTab (i); };
        addAndMakeVisible (*b);
    }

    for (int lane = 0; lane < 8; ++lane)
    {
        banaPanels.push_back (std::make_unique<BanaPanel> (processor, lane));
        addChildComponent (*banaPanels.back());
    }
    setUp (slumpaBanor, "SLUMPA BANOR", "Nya banor efter receptet: 3–5 igång, olika mål, spår och takter.");
    addChildComponent (slumpaBanor);

    kross.attach (tree, "kross", "KROSS");
    skev.attach (tree, "skev", "SKEV");
    aterkoppling.attach (tree, "ekoFb", utf8 ("ÅTERKOPPLING"));
    ton.attach (tree, "ekoTon", "TON");
    niva.attach (tree, "ekoNiv", utf8 ("NIVÅ"));
    for (auto* k : { &kross, &skev, &aterkoppling, &ton, &niva })
        addChildComponent (*k);
    setUpCombo (tid, "ekoTid", "");

    addChildComponent (aboutOverlay);
    wireActions();

    setSize (kWidth, kHeight);
    // Sets every tab-dependent visibility, so nothing added hidden above stays in the wrong state.
    showTab (0);
    refreshSlots();
    // The installed plug-ins the menus offer are looked for from now on, in
    // the background, so that the first menu opened has them.
    if (PluginDiscovery::kMenusListInstalled)
        processor.hostRack().installedPlugins().start();
    // Learns completed before the panel opened are not news; one completed
    // before the first tick is.
    lastMacroLinks = processor.hostRack().linkCount();
    // shown and ahead are filled before the timer starts, so the first refresh compares against
    // the real state rather than an empty Frame.
    shown = readFrame();
    ahead.update (songSettings(), shown.v.currentBar);
    // 33 ms is about 30 ticks a second; the once-a-second check in refresh counts on this.
    startTimer (33);
}

GrumPanel::~GrumPanel()
{
    // Stops the ticks first. Clearing the look-and-feel leaves no component pointing at lnf when
    // it is destroyed.
    stopTimer();
    setLookAndFeel (nullptr);
}

void GrumPanel::setUp (juce::TextButton& b, const char* text, const char* tooltip)
{
    b.setButtonText (tr (text));
    // An empty tooltip, whose first character is 0, is left unset.
    if (*tooltip != 0)
        b.setTooltip (tr (tooltip));
}

void GrumPanel::setUpToggle (juce::TextButton& b, const char* text, const char* tooltip, const char* id)
{
    setUp (b, text, tooltip);
    b.setClickingTogglesState (true);
    // The attachment is kept in buttonAttachments for the panel's lifetime, which keeps the button
    // and its parameter in step.
    buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters(), id, b));
    addChildComponent (b);
}

void GrumPanel::setUpCombo (juce::ComboBox& box, const char* id, const char* tooltip)
{
    // Item IDs start at 1 because ComboBoxAttachment maps choice i to ID i + 1. A non-choice ID
    // leaves the box empty.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters().getParameter (id)))
        box.addItemList (choice->choices, 1);
    box.setJustificationType (juce::Justification::centred);
    if (*tooltip != 0)
        box.setTooltip (tr (tooltip));
    comboAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.parameters(), id, box));
    addChildComponent (box);
}

std::vector<GrumPanel::KnobControl> GrumPanel::knobs()
{
    // Repeats the parameter IDs used when the controls were attached in the constructor, so a
    // renamed parameter must change in both places.
    return { { &seed, "seed" }, { &kaos, "kaos" }, { &energi, "energi" }, { &svang, "svang" }, { &pump, "pump" }, { &volym, "volym" }, { &tempo, "tempo" }, { &kross, "kross" }, { &skev, "skev" }, { &aterkoppling, "ekoFb" }, { &ton, "ekoTon" }, { &niva, "ekoNiv" } };
}

std::vector<GrumPanel::ComboControl> GrumPanel::combos()
{
    return { { &stil, "stil" }, { &fras, "fras" }, { &langd, "langd" }, { &rot, "rot" }, { &kanaler, "kanaler" }, { &kit, "kit" }, { &tid, "ekoTid" } };
}

std::vector<GrumPanel::ToggleControl> GrumPanel::toggles()
{
    return { { &autoEnergi, "energiAuto" }, { &spela, "spela" }, { &midiUt, "midiUt" }, { &evighet, "evighet" }, { &stilVandring, "stilVandring" }, { &tonVandring, "tonVandring" } };
}

//==============================================================================
void GrumPanel::showTab (int i)
{
    // Out-of-range tabs are clamped, which keeps hints[tab] in paintBottom in range.
    tab = juce::jlimit (0, 2, i);
    for (int t = 0; t < 3; ++t)
        tabButtons[(size_t) t]->setColour (juce::TextButton::buttonColourId, t == tab ? sodiumDk : raised);

    const bool d = tab == dirigent;
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &seed, &kaos, &energi, &svang, &pump, &volym, &seedDie, &kitDie, &stil, &fras, &langd, &rot, &kanaler, &kit,
             &autoEnergi, &midiUt, &evighet, &stilVandring, &tonVandring, &larMidi, &gilla, &angra, &exportMidi })
        c->setVisible (d);
    // The tempo knob and SPELA show only in the standalone wrapper.
    tempo.setVisible (d && standalone);
    spela.setVisible (d && standalone);

    for (auto& lane : banaPanels)
    {
        lane->setVisible (tab == banor);
        if (tab == banor)
            lane->refreshRing(); // not read while hidden
    }
    slumpaBanor.setVisible (tab == banor);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &kross, &skev, &aterkoppling, &ton, &niva, &tid })
        c->setVisible (tab == stok);
    repaint();
}

void GrumPanel::setStatus (const juce::String& text)
{
    statusText = text;
    // Repaints only the status line, where paintBottom shows statusText in place of the pin count.
    repaint (statusLine);
}

//==============================================================================
void GrumPanel::showMenu (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> onResult)
{
    // While prompts are held, the menu and its callback wait in heldMenu for answerMenu. A second
    // held menu replaces the first, and the first one's callback is dropped.
    if (holdingPrompts)
    {
        heldMenu = { std::move (menu), &target, std::move (onResult) };
        return;
    }
    // The menu's callback can run after the panel is gone, so it checks a SafePointer first.
    juce::Component::SafePointer<GrumPanel> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [safe, onResult = std::move (onResult)] (int id) {
                            // The panel may be gone (language switch, editor closed).
                            if (safe != nullptr && onResult)
                                onResult (id);
                        });
}

void GrumPanel::openChooser (const juce::String& title, const juce::File& start, const juce::String& patterns,
                             int chooserFlags, std::function<void (const juce::Array<juce::File>&)> onChosen)
{
    // Holds the chooser the same way showMenu holds a menu.
    if (holdingPrompts)
    {
        heldChooser = { title, patterns, start, chooserFlags, std::move (onChosen) };
        return;
    }
    // Destroying the older chooser closes its dialog without an answer, so
    // only the newest dialog's choice is acted on.
    chooser = std::make_unique<juce::FileChooser> (title, start, patterns);
    juce::Component::SafePointer<GrumPanel> safe (this);
    chooser->launchAsync (chooserFlags, [safe, onChosen = std::move (onChosen)] (const juce::FileChooser& fc) {
        const auto files = fc.getResults();
        // A cancelled dialog gives no files, and onChosen is then not called.
        if (safe != nullptr && ! files.isEmpty() && onChosen)
            onChosen (files);
    });
}

bool GrumPanel::answerMenu (int id)
{
    // Returns false when no menu is held, so the caller can tell that the answer went nowhere.
    if (! heldMenu.onResult)
        return false;
    // Taken out first: the answer may open the next prompt.
    auto onResult = std::move (heldMenu.onResult);
    heldMenu = {};
    onResult (id);
    return true;
}

bool GrumPanel::answerChooser (const juce::Array<juce::File>& files)
{
    if (! heldChooser.onChosen)
        return false;
    auto onChosen = std::move (heldChooser.onChosen);
    heldChooser = {};
    // An empty list uses up the held chooser without calling onChosen, as a cancelled dialog
    // would.
    if (! files.isEmpty())
        onChosen (files);
    return true;
}

void GrumPanel::mouseDown (const juce::MouseEvent& e)
{
    // Only clicks on the logo open the card. toFront(false) raises it over every other child
    // without taking keyboard focus.
    if (logo.contains (e.getPosition()))
    {
        aboutOverlay.setVisible (true);
        aboutOverlay.toFront (false);
    }
}

juce::String GrumPanel::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String GrumPanel::tooltipAt (juce::Point<int> position) const
{
    // Only the header's description line has a tooltip. It shows the style description whole,
    // since the painted line may be cut short to fit.
    return headerDescription.contains (position) ? readOut().description : juce::String();
}

//==============================================================================
void GrumPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    // Keeps a 14-pixel margin. The areas then stack downward: header 64, gap 8, arc strip 58, gap
    // 10, tracks 292, gap 10, and the rest is the bottom area. So the arc strip starts at y = 86,
    // the tracks at 154 and the bottom at 456.
    auto inner = juce::Rectangle<int> (14, 14, juce::jmax (0, W - 28), juce::jmax (0, H - 28));
    header = inner.removeFromTop (64);
    inner.removeFromTop (8);
    arcStrip = inner.removeFromTop (58);
    inner.removeFromTop (10);
    tracks = inner.removeFromTop (292);
    inner.removeFromTop (10);
    bottom = inner;
    // The logo's click area is the header's first 120 pixels, where paintHeader draws the title.
    logo = header.withWidth (juce::jmin (header.getWidth(), 120));
    {
        // The header's parts as paintHeader places them.
        const int mw = juce::jmin (header.getWidth(), 150);
        // Must match paintHeader's meter arithmetic, because refresh repaints exactly these
        // rectangles. With a header at least 150 wide, mw is 150 and mx is the header's right edge
        // minus 150.
        const int mx = header.getRight() - mw - (150 - mw) / 2;
        // With the 64-pixel header, my is the header top + 26 − 8, which is the header top + 18.
        const int my = header.getY() + (header.getHeight() - 12) / 2 - 8;
        const int pw = juce::jmin (header.getWidth(), 440);
        headerText = { header.getX() + 120, header.getY(), juce::jmax (0, juce::jmin (header.getWidth() - 120, 340)), header.getHeight() };
        headerDescription = { headerText.getX(), header.getY() + juce::jmin (header.getHeight(), 22) + 18, headerText.getWidth(),
                              juce::jmax (0, juce::jmin (header.getHeight() - 40, 14)) };
        // Runs from the energy label, 14 above my, down to the end of the CPU text at my + 44, a
        // height of 58.
        headerMeters = juce::Rectangle<int> (mx, my - 14, 150, 58).getIntersection (header);
        // The phase text's box sits left of the meters, with a 16-pixel gap.
        headerPhase = { header.getRight() - pw, header.getY(), juce::jmax (0, pw - mw - juce::jmin (pw, 16)), header.getHeight() };
    }

    // Centres the 40-pixel buttons in the 64-pixel header, 12 pixels below its top.
    const int y0 = header.getY() + (64 - 40) / 2;
    // Fixed positions that do not follow the panel width.
    nyIde.setBounds (476, y0, 100, 40);
    liknande.setBounds (581, y0 + 4, 82, 32);
    gnista.setBounds (668, y0 + 4, 68, 32);
    forra.setBounds (741, y0 + 4, 30, 32);
    nasta.setBounds (774, y0 + 4, 30, 32);

    // Track rows: a name, LÅS, the step cells (the activity area), the two
    // knobs and a right block of sound, effect and macro controls.
    auto rowsArea = tracks.reduced (10, 8);
    for (int t = 0; t < 6; ++t)
    {
        // tracks.reduced (10, 8) leaves 276 pixels, exactly six 46-pixel rows. A shorter area
        // gives the last rows less height or none.
        auto row = rowsArea.removeFromTop (juce::jmin (rowsArea.getHeight(), 46));
        rows[(size_t) t] = row;
        layoutStripRow (t, row); // also sets the row's activity area
    }

    const int x = bottom.getX(), y = bottom.getY(), w = bottom.getWidth(), h = bottom.getHeight();
    const int e = juce::jmax (0, w - 24);
    const int tabH = juce::jmax (0, juce::jmin (h - 20, 24) - 2);
    // The tabs are 96 wide on a 102-pixel pitch.
    for (int i = 0; i < 3; ++i)
        tabButtons[(size_t) i]->setBounds (x + 12 + i * 102, y + 11, 96, tabH);
    // Right-aligned at the content's right edge.
    slumpaBanor.setBounds (x + 12 + e - 130, y + 11, 130, tabH);

    // Leaves room for the tab row, a gap and the status line: h − 70 in all.
    const int contentH = juce::jmax (0, h - 20 - 24 - 8 - 18);
    content = { x + 12, y + 42, e, contentH };
    // The status line goes directly below the content and is at most 18 high.
    statusLine = { x + 12, content.getBottom(), e, juce::jmax (0, juce::jmin (18, h - 42 - contentH)) };

    // Eight equal slots; any remainder of e / 8 stays unused at the right.
    const int slot = e / 8;
    // Each lane panel is inset 3 pixels on both sides of its slot.
    for (int lane = 0; lane < 8; ++lane)
        banaPanels[(size_t) lane]->setBounds (content.getX() + slot * lane + 3, content.getY(), juce::jmax (0, slot - 6), content.getHeight());

    layoutStok();
    layoutDirigent();
    // The overlay covers the whole panel, so its click-anywhere close works everywhere.
    aboutOverlay.setBounds (getLocalBounds());
}

void GrumPanel::layoutStok()
{
    const int top = content.getY() + 10;
    int px = content.getX();
    for (auto* k : { &kross, &skev })
    {
        // Knobs take 92-pixel slots.
        k->setBounds (px, top, 92, 110);
        px += 92;
    }
    // A 40-pixel gap separates the first knob pair from the echo group, which begins with the tid
    // combo.
    px += 40;
    tid.setBounds (px, content.getY() + 40, 120, 26);
    px += 120;
    for (auto* k : { &aterkoppling, &ton, &niva })
    {
        k->setBounds (px, top, 92, 110);
        px += 92;
    }
}

void GrumPanel::layoutDirigent()
{
    const int top = content.getY();
    // The knob block is seven 80-pixel slots in standalone and six otherwise, since the seventh
    // knob, tempo, is hidden there.
    const int block = juce::jmin (standalone ? 560 : 480, content.getWidth());
    const int knobH = juce::jmin (content.getHeight(), 110);
    Knob* const order[] = { &seed, &kaos, &energi, &svang, &pump, &volym, &tempo };
    for (int i = 0; i < 7; ++i)
        order[i]->setBounds (content.getX() + i * 80 + 4, top, 72, knobH);
    // Placed over the seed knob's top-right corner.
    seedDie.setBounds (content.getX() + 58, top, 20, 20);
    // Sits under the third knob (energi), inset 12 on each side.
    autoEnergi.setBounds (content.getX() + 2 * 80 + 12, top + knobH + 4, 80 - 24, 22);
    // Sits under the seventh knob (tempo).
    spela.setBounds (content.getX() + 6 * 80 + 8, top + knobH + 4, 80 - 16, 22);

    const int cx = content.getX() + block + 16;
    const int cw = juce::jmax (0, juce::jmin (content.getRight() - cx, 250));
    juce::ComboBox* const column[] = { &stil, &kit, &fras, &langd, &rot, &kanaler };
    for (int i = 0; i < 6; ++i)
    {
        const int rowY = top + i * 32;
        // The column's left 64 pixels are the caption gutter; paintBottom draws each caption at
        // the box's x − 64, 58 wide.
        const int gutter = juce::jmin (cw, 64);
        int comboW = cw - gutter;
        if (column[i] == &kit)
        {
            // The kit row gives up a cell of up to 24 pixels plus 4 for the die, and the die is
            // centred in that cell.
            const int cell = juce::jmin (comboW, 24);
            kitDie.setBounds (cx + cw - cell + (cell - 22) / 2, rowY + (28 - 22) / 2, 22, 22);
            comboW = juce::jmax (0, comboW - cell - 4);
        }
        column[i]->setBounds (cx + gutter, rowY + 2, comboW, 24);
    }

    const int tx = cx + cw + 16;
    const int tw = juce::jmax (0, juce::jmin (content.getRight() - tx, 140));
    juce::TextButton* const toggleColumn[] = { &evighet, &stilVandring, &tonVandring, &midiUt };
    // Toggles form a column to the right, on the same 32-pixel row pitch.
    for (int i = 0; i < 4; ++i)
        toggleColumn[i]->setBounds (tx, top + 2 + i * 32, tw, 24);

    const int ax = tx + tw + 16;
    const int aw = juce::jmax (0, content.getRight() - ax);
    juce::TextButton* const actions[] = { &larMidi, &gilla, &angra, &exportMidi };
    // The action buttons take all the remaining width.
    for (int i = 0; i < 4; ++i)
        actions[i]->setBounds (ax, top + 2 + i * 32, aw, 24);
}

juce::Rectangle<int> GrumPanel::cpuMeterArea() const noexcept
{
    // Repeats paintHeader's meter arithmetic. The area runs from the CPU bar at my + 24 to the end
    // of its text at my + 44.
    const int mw = juce::jmin (header.getWidth(), 150);
    const int mx = header.getRight() - mw - (150 - mw) / 2;
    const int my = header.getY() + (header.getHeight() - 12) / 2 - 8;
    return { mx, my + 24, 150, 20 };
}

//==============================================================================
grum::Settings GrumPanel::songSettings() const
{
    auto& tree = processor.parameters();
    // The atomics are read relaxed, since the look-ahead only needs a recent value of each.
    auto value = [&tree] (const char* id) { return tree.getRawParameterValue (id)->load (std::memory_order_relaxed); };
    // Rounded and clamped, so even an out-of-range value gives a valid table index.
    auto index = [&value] (const char* id, int lo, int hi) { return juce::jlimit (lo, hi, (int) std::lround (value (id))); };

    // Only what decides the arcs: the look-ahead shows sections, not notes.
    grum::Settings s;
    s.seed = index ("seed", 1, 9999);
    // Choice 0 gives −1, and choices 1 to 17 give styles 0 to 16.
    s.style = index ("stil", 0, 17) - 1;
    s.phraseBars = kFrasBars[index ("fras", 0, 3)];
    s.songBars = kLangdBars[index ("langd", 0, 4)];
    // Toggles count as on above 0.5.
    s.endless = value ("evighet") > 0.5f;
    s.styleWander = value ("stilVandring") > 0.5f;
    s.keyWander = value ("tonVandring") > 0.5f;
    return s;
}

GrumPanel::Frame GrumPanel::readFrame() const
{
    Frame f;
    f.v = processor.display();
    f.kit = processor.kitInForceIndex();
    const float cpu = juce::jlimit (0.0f, 1.0f, f.v.cpuLoad);
    f.cpuPercent = juce::roundToInt (cpu * 100.0f);
    // Widths and percent are rounded here, so the comparisons below change only when the drawn
    // pixels would. A load of 0.503 gives 50% and a 75-pixel bar.
    f.cpuWidth = juce::roundToInt (150.0f * cpu);
    f.energyWidth = juce::roundToInt (150.0f * juce::jlimit (0.0f, 1.0f, f.v.energy));
    // The learned name is part of the Frame, so a newly learned style repaints the style line and
    // the arc strip.
    if (processor.hasLearnedStyle())
        f.learnedName = utf8 (processor.learnedStyle().name);
    return f;
}

bool GrumPanel::sameStyleLine (const Frame& a, const Frame& b) const noexcept
{
    // Covers what the style and kit line draws.
    return a.v.barStyle == b.v.barStyle && a.kit == b.kit && a.learnedName == b.learnedName;
}

bool GrumPanel::sameMeters (const Frame& a, const Frame& b) const noexcept
{
    // Phase is included because it picks the energy bar's colour, and the 0.7 threshold because it
    // picks the CPU bar's colour.
    return a.energyWidth == b.energyWidth && a.v.phase == b.v.phase && a.cpuWidth == b.cpuWidth
        && a.cpuPercent == b.cpuPercent && (a.v.cpuLoad > 0.7f) == (b.v.cpuLoad > 0.7f);
}

bool GrumPanel::samePhase (const Frame& a, const Frame& b) const noexcept
{
    // Covers what the phase text and the bar-and-key line show.
    return a.v.playing == b.v.playing && a.v.phase == b.v.phase && a.v.currentBar == b.v.currentBar && a.v.key == b.v.key;
}

bool GrumPanel::sameArcStrip (const Frame& a, const Frame& b) const noexcept
{
    if (a.v.arcIndex != b.v.arcIndex || a.v.pendingStyle != b.v.pendingStyle || a.v.density != b.v.density
        || a.v.densityTarget != b.v.densityTarget || a.v.arcLength != b.v.arcLength || a.v.arcStart != b.v.arcStart
        || a.v.currentBar != b.v.currentBar || a.v.arcSectionCount != b.v.arcSectionCount || a.learnedName != b.learnedName)
        return false;
    // Only the first arcSectionCount entries are drawn, so entries past it are ignored.
    for (int s = 0; s < a.v.arcSectionCount; ++s)
        if (a.v.arcSections[s].phase != b.v.arcSections[s].phase || a.v.arcSections[s].startBar != b.v.arcSections[s].startBar)
            return false;
    return true;
}

namespace
{
int stepCount (const grum::DisplayValues& v, int t)
{
    // Lane lengths are drawn clamped to 1..32 cells.
    return juce::jlimit (1, 32, (int) v.laneLength[t]);
}

int currentCell (const grum::DisplayValues& v, int t)
{
    if (! v.playing)
        return -1;
    const auto n = (std::int64_t) stepCount (v, t);
    // Keeps the result in 0..n−1; current step 37 on a 16-step lane is cell 5.
    return (int) (((v.currentStep % n) + n) % n);
}

juce::Colour litCell (int t, bool active, bool current, float flash)
{
    const auto c = current ? laneColour (t).brighter (flash + 0.4f) : laneColour (t);
    // Lit cells are nearly opaque on active lanes and faint on inactive ones; the current cell is
    // brightened by flash + 0.4.
    return c.withAlpha ((juce::uint8) (active ? 0xE6 : 0x40));
}
} // namespace

// Two frames match when every cell this track's activity area draws would come out the same. The
// flash is compared through the final colour of a lit current cell, so flash changes too small to
// alter that colour cost no repaint.
bool GrumPanel::sameTrack (const Frame& a, const Frame& b, int t, float flashA, float flashB) const noexcept
{
    const int cellA = currentCell (a.v, t), cellB = currentCell (b.v, t);
    if (a.v.laneActive[t] != b.v.laneActive[t] || a.v.laneLength[t] != b.v.laneLength[t]
        || a.v.stepMask[t] != b.v.stepMask[t] || cellA != cellB)
        return false;
    // The flash only tints a lit current cell.
    if (cellA >= 0 && ((a.v.stepMask[t] >> cellA) & 1u) != 0)
        return litCell (t, a.v.laneActive[t], true, flashA) == litCell (t, b.v.laneActive[t], true, flashB);
    return true;
}

void GrumPanel::timerCallback()
{
    refresh();
}

int GrumPanel::refresh()
{
    // The flashes decay every tick, whichever tab is shown.
    for (int t = 0; t < 6; ++t)
    {
        auto& f = flash[(size_t) t];
        // jmax lets a new hit restart the flash at full while older ones fade by 0.82 per tick.
        // From 1.0, the flash drops below 0.02 after 20 ticks (0.82^20 ≈ 0.019), about two thirds
        // of a second.
        f = juce::jmax (f * 0.82f, processor.takeActivity (t));
        // Below 2% the fade no longer shows; ending it there keeps the last
        // few invisible shades from costing a repaint each.
        if (f < 0.02f)
            f = 0.0f;
    }
    // Counts ticks for the once-a-second check below.
    ++ticks;

    // A restored song whose plug-ins are not all here says so, once, in the
    // language the editor shows now.
    if (const int restored = processor.restoreCount(); restored != lastRestores)
    {
        // restoreCount changes once per restore, so this block runs once for each.
        lastRestores = restored;
        if (const auto status = processor.hostRackStatus(); status.isNotEmpty())
            setStatus (status);
        refreshSlots();
    }

    const int kitNow = processor.kitInForceIndex();
    if (kitNow != lastKit)
    {
        lastKit = kitNow;
        refreshSlots();
    }
    {
        // The strip follows the host rack: at once after a change or a
        // completed learn, every tick while a learn waits (the macro blinks),
        // and once a second for anything else.
        auto& hosts = processor.hostRack();
        const int links = hosts.linkCount(), changes = hosts.changeCount();
        // With 33 ms ticks, ticks % 30 == 0 comes roughly once a second.
        if (links != lastMacroLinks || changes != lastRackChanges || learnPending() || ticks % 30 == 0)
        {
            if (links != lastMacroLinks)
                setStatus (tr ("Kopplad! Dirigenten styr nu den ratten."));
            lastMacroLinks = links;
            lastRackChanges = changes;
            refreshSlots();
        }
    }
    const auto now = readFrame();
    updateIdeaButtons();
    angra.setEnabled (now.v.pinCount > 0);
    // Rebuilt every tick, so the return value counts only this call's areas.
    invalidatedAreas.clear();
    // Every repaint below goes through invalidate, so the list matches what was requested.
    auto invalidate = [this] (juce::Rectangle<int> area) {
        repaint (area);
        invalidatedAreas.addWithoutMerging (area);
    };

    if (! sameStyleLine (now, shown))
        invalidate (headerText);
    if (! sameMeters (now, shown))
        invalidate (headerMeters);
    if (! samePhase (now, shown))
        invalidate (headerPhase);
    // Called every tick so the look-ahead follows both bar and settings changes; it reports
    // whether what it holds changed.
    const bool aheadChanged = ahead.update (songSettings(), now.v.currentBar);
    if (aheadChanged || ! sameArcStrip (now, shown))
    {
        invalidate (arcStrip);
    }
    for (int t = 0; t < 6; ++t)
    {
        const bool nameChanged = now.v.laneActive[t] != shown.v.laneActive[t] || now.v.laneLength[t] != shown.v.laneLength[t];
        // A change of activity or length alters the row's name colour and length label, so the
        // whole row is repainted; otherwise only the step cells are.
        if (nameChanged)
        {
            invalidate (rows[(size_t) t]);
        }
        else if (! sameTrack (now, shown, t, flash[(size_t) t], drawnFlash[(size_t) t]))
        {
            invalidate (activity[(size_t) t]);
        }
    }
    // Rings are read only on the BANOR tab. showTab refreshes them when the tab opens, because
    // they are not read while hidden.
    if (tab == banor)
    {
        // One area over the rings that moved: the software renderer pays per
        // clip rectangle for every shape it draws, far more than for the few
        // pixels between the rings.
        juce::Rectangle<int> rings;
        for (auto& lane : banaPanels)
            if (lane->refreshRing())
                rings = rings.getUnion (lane->ringSquare() + lane->getPosition());
        if (! rings.isEmpty())
            invalidate (rings);
    }
    // The pin count appears only when there is no status text, so only then does a change in it
    // need a repaint.
    if (now.v.pinCount != shown.v.pinCount && statusText.isEmpty())
    {
        invalidate (statusLine);
    }
    // Remembered as what the invalidated areas will draw: paint reads the
    // same frame, so a value that changes between here and the paint shows
    // on the next tick.
    shown = now;
    // The flash values the coming paint uses; the next tick's sameTrack compares against them.
    drawnFlash = flash;
    // Counts only this tick's areas.
    return invalidatedAreas.getNumRectangles();
}

//==============================================================================
void GrumPanel::paint (juce::Graphics& g)
{
    // Fills the clip with the background, then redraws only the areas the clip touches, so a small
    // repaint stays small.
    g.fillAll (ground);
    const auto clip = g.getClipBounds();
    if (clip.intersects (header))
        paintHeader (g, header);
    if (clip.intersects (arcStrip))
        paintArcStrip (g, arcStrip);
    if (clip.intersects (tracks))
        paintTracks (g);
    if (clip.intersects (bottom))
        paintBottom (g);
}

GrumPanel::ReadOut GrumPanel::readOut() const
{
    const auto& v = shown.v;
    ReadOut r;
    // Before play, a waiting label replaces the phase name.
    r.phase = v.playing ? tr (phaseText (v.phase)) : tr ("VÄNTAR PÅ PLAY");
    // Wraps any key into 0..11, so key −1 shows as B.
    const int key = ((v.key % 12) + 12) % 12;
    // Bars are shown 1-based: bar 0 reads as 1.
    r.barAndKey = tr ("TAKT ") + juce::String (v.currentBar + 1) + "   " + tr ("ROT ") + kNoteNames[key] + "m";
    r.style = tr (styleNameOf (v.barStyle, shown.learnedName));
    if (v.barStyle >= 0 && v.barStyle < grum::kNumStyles)
    {
        const auto& style = grum::kStyles[v.barStyle];
        // Only built-in styles have a description. A learned style leaves it empty, and
        // paintHeader then skips the line.
        r.description = tr (style.description) + utf8 (" · ~") + juce::String (style.bpm) + " BPM";
    }
    // An out-of-range kit index leaves only the prefix.
    r.kit = "KIT " + (shown.kit >= 0 && shown.kit < grum::kNumKits ? utf8 (grum::kKits[shown.kit].name).toUpperCase() : juce::String());
    r.arc = tr ("BÅGE ") + juce::String (v.arcIndex + 1);
    // A pendingStyle of −1 means nothing is mixing in, and the text stays empty.
    if (v.pendingStyle >= 0)
        r.mixing = tr ("MIXAR IN → ") + tr (styleNameOf (v.pendingStyle, shown.learnedName));
    // The target is set at the first phrase's end; before it there is none.
    r.density = tr ("TÄTHET ") + juce::String (v.density) + (v.densityTarget > 0 ? "/" + juce::String (v.densityTarget) : juce::String());
    // nextDrop counts from the look-ahead's first bar; adding first() gives the song bar, shown
    // 1-based.
    if (ahead.nextDrop() >= 0)
        r.nextDrop = tr ("NÄSTA DROPP: TAKT ") + juce::String (ahead.first() + ahead.nextDrop() + 1);
    return r;
}

void GrumPanel::paintHeader (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto texts = readOut();
    const auto& v = shown.v;
    const int hx = area.getX(), hy = area.getY(), hw = area.getWidth(), hh = area.getHeight();

    g.setColour (sodium);
    g.setFont (ui::font (44.0f, true, 0.85f));
    // Same 120-pixel width as the logo's click area set in resized.
    g.drawText ("GRUM", hx, hy, juce::jmin (hw, 120), hh, juce::Justification::centredLeft, false);

    const int cx = hx + 120, cw = juce::jmax (0, juce::jmin (hw - 120, 340));
    g.setFont (ui::font (10.5f));
    g.drawText (tr ("TECHNO-DIRIGENT · VALSGROPEN"), cx, hy + 6, cw, juce::jmin (hh, 22) - 6, juce::Justification::bottomLeft, true);

    const int y1 = hy + juce::jmin (hh, 22), lineH = juce::jmax (0, juce::jmin (hh - 22, 18));
    const auto& styleName = texts.style;
    const auto styleFont = ui::font (13.0f, true);
    g.setColour (cold);
    g.setFont (styleFont);
    g.drawText (styleName, cx, y1, cw, lineH, juce::Justification::centredLeft, true);
    // The kit name follows the style name's measured width plus 12 pixels, so it moves when the
    // style changes; this is why sameStyleLine compares both.
    const int kitX = cx + (int) std::ceil (styleFont.getStringWidthFloat (styleName)) + 12;
    g.setColour (sodium);
    g.setFont (ui::font (11.0f, true));
    g.drawText (texts.kit, kitX, y1, juce::jmax (0, cx + cw - kitX), lineH, juce::Justification::centredLeft, true);

    if (texts.description.isNotEmpty())
    {
        // Narrowed to fit where it can be; a line still too long ends in an
        // ellipsis and shows whole as the line's tooltip.
        g.setColour (muted);
        g.setFont (ui::font (9.5f));
        // Must match headerDescription in resized, which places the tooltip over this same
        // rectangle.
        g.drawFittedText (texts.description, cx, y1 + 18, cw, juce::jmax (0, juce::jmin (hh - 40, 14)),
                          juce::Justification::centredLeft, 1, kNarrowestDescription);
    }

    // Meters.
    const int mw = juce::jmin (hw, 150);
    // Same arithmetic as headerMeters and cpuMeterArea.
    const int mx = hx + hw - mw - (150 - mw) / 2;
    const int my = hy + (hh - 12) / 2 - 8;
    g.setColour (muted);
    g.setFont (ui::font (9.5f));
    g.drawText (tr ("ENERGI"), mx, my - 14, 150, 12, juce::Justification::centredLeft, false);
    g.setColour (raised);
    g.fillRoundedRectangle ((float) mx, (float) my, 150.0f, 12.0f, 3.0f);
    g.setColour (phaseColour (v.phase));
    // energyWidth and cpuWidth are the values readFrame already rounded.
    g.fillRoundedRectangle ((float) mx, (float) my, (float) shown.energyWidth, 12.0f, 3.0f);
    g.setColour (raised);
    g.fillRoundedRectangle ((float) mx, (float) my + 24.0f, 150.0f, 6.0f, 2.0f);
    g.setColour (v.cpuLoad > 0.7f ? sodium : coldDk);
    g.fillRoundedRectangle ((float) mx, (float) my + 24.0f, (float) shown.cpuWidth, 6.0f, 2.0f);
    g.setColour (muted);
    g.drawText ("CPU " + juce::String (shown.cpuPercent) + "%", mx, my + 32, 150, 12, juce::Justification::centredLeft, false);

    // Phase, bar and key.
    const int pw = juce::jmin (hw, 440);
    const int px = hx + hw - pw, pWidth = juce::jmax (0, pw - mw - juce::jmin (pw, 16));
    g.setFont (ui::font (26.0f, true, 0.9f));
    // Uses the phase colour only while playing and for phases 0 to 3; otherwise muted.
    g.setColour (v.playing && v.phase >= 0 && v.phase <= 3 ? phaseColour (v.phase) : muted);
    g.drawText (texts.phase, px, hy, pWidth, juce::jmin (hh, 38), juce::Justification::bottomRight, false);
    g.setColour (text);
    g.setFont (ui::font (11.0f));
    g.drawText (texts.barAndKey, px, hy + juce::jmin (hh, 38), pWidth, juce::jmax (0, hh - 38), juce::Justification::topRight, false);
}

void GrumPanel::paintArcStrip (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto& v = shown.v;
    const auto texts = readOut();
    drawPanel (g, area);
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The arc number, mixing note and density share this one line, placed left, centre and right.
    const juce::Rectangle<int> textLine (x + 12, y + 10, w - 24, juce::jmax (0, juce::jmin (h - 20, 12)));

    g.setFont (ui::font (9.5f, true));
    g.setColour (muted);
    g.drawText (texts.arc, textLine, juce::Justification::centredLeft, false);
    g.setColour (cold);
    g.drawText (texts.mixing, textLine, juce::Justification::centred, false);
    g.setColour (muted);
    g.drawText (texts.density, textLine, juce::Justification::centredRight, false);
    // The song ahead: where the next drop lands, beside the arc number.
    g.setColour (sodium);
    // Trimmed by 80 pixels so that it starts after the arc number on the same line.
    g.drawText (texts.nextDrop, textLine.withTrimmedLeft (80), juce::Justification::centredLeft, false);

    const auto timeline = juce::Rectangle<float> ((float) x + 12.0f, (float) y + 26.0f, (float) w - 24.0f,
                                                  juce::jmax (0.0f, (float) h - 36.0f));
    // At least 1, so the divisions below never divide by zero.
    const float L = (float) juce::jmax (v.arcLength, 1);
    for (int s = 0; s < v.arcSectionCount; ++s)
    {
        const float a = (float) v.arcSections[s].startBar;
        // A section ends where the next begins, and the last one runs to the arc's end. With a
        // 128-bar arc on a 600-pixel timeline, a section from bar 32 to bar 64 spans x 150 to 300.
        const float b = s + 1 < v.arcSectionCount ? (float) v.arcSections[s + 1].startBar : L;
        const float x0 = timeline.getX() + timeline.getWidth() * a / L;
        const float x1 = timeline.getX() + timeline.getWidth() * b / L;
        const auto colour = phaseColour (v.arcSections[s].phase);
        g.setColour (colour.withAlpha ((juce::uint8) 0x59));
        g.fillRoundedRectangle (x0 + 1.0f, timeline.getY(), juce::jmax (x1 - x0 - 2.0f, 1.0f), timeline.getHeight(), 3.0f);
        // Labels go only in sections wider than 40 pixels.
        if (x1 - x0 > 40.0f)
        {
            g.setColour (colour);
            g.setFont (ui::font (9.0f, true));
            g.drawText (tr (phaseText (v.arcSections[s].phase)), juce::Rectangle<float> (x0 + 5.0f, timeline.getY(), x1 - x0 - 8.0f, timeline.getHeight()),
                        juce::Justification::centredLeft, false);
        }
    }
    // Bars since the arc started, clamped to the arc, so the playhead stays on the timeline.
    const float p = (float) juce::jlimit<std::int64_t> (0, (std::int64_t) L, v.currentBar - v.arcStart);
    g.setColour (text);
    g.fillRect (timeline.getX() + timeline.getWidth() * p / L - 1.0f, timeline.getY() - 2.0f, 2.0f, timeline.getHeight() + 4.0f);

    // The look-ahead band in the strip's bottom margin: one cell per coming
    // bar, in its phase's colour, with a notch where a new arc begins.
    const auto band = juce::Rectangle<float> (timeline.getX(), timeline.getBottom() + 3.0f, timeline.getWidth(), 4.0f);
    // The band is drawn only when the strip is tall enough to hold it above its bottom edge.
    if (band.getBottom() <= (float) area.getBottom() - 1.0f)
    {
        // kBars equal cells, each drawn 1 pixel narrower to leave a gap.
        const float cell = band.getWidth() / (float) grum::LookAhead::kBars;
        for (int i = 0; i < grum::LookAhead::kBars; ++i)
        {
            const auto& bar = ahead.bar (i);
            g.setColour (phaseColour ((int) bar.phase).withAlpha ((juce::uint8) 0xB0));
            g.fillRect (band.getX() + cell * (float) i, band.getY(), cell - 1.0f, band.getHeight());
            // Draws a 1-pixel notch before any bar whose arc differs from the previous bar's.
            if (i > 0 && bar.arcIndex != ahead.bar (i - 1).arcIndex)
            {
                g.setColour (text);
                g.fillRect (band.getX() + cell * (float) i - 1.0f, band.getY() - 1.0f, 1.0f, band.getHeight() + 2.0f);
            }
        }
    }
}

void GrumPanel::paintTracks (juce::Graphics& g)
{
    const auto& v = shown.v;
    drawPanel (g, tracks);
    for (int t = 0; t < 6; ++t)
    {
        const auto row = rows[(size_t) t];
        const auto nameArea = row.withWidth (juce::jmin (row.getWidth(), 64));
        g.setFont (ui::font (12.0f, true));
        g.setColour (v.laneActive[t] ? laneColour (t) : muted.withAlpha ((juce::uint8) 0x99));
        g.drawText (grum::laneName (t), nameArea, juce::Justification::centredLeft, false);

        const int n = stepCount (v, t);
        // Lanes of other than 16 steps show their length beside the name.
        if (v.laneLength[t] != 16)
        {
            g.setColour (muted);
            g.setFont (ui::font (9.0f));
            g.drawText (juce::String (n) + "/16", nameArea.withTrimmedLeft (40), juce::Justification::centredLeft, false);
        }

        const auto a = activity[(size_t) t].toFloat();
        // The cell width comes from max(n, 16). Lanes of 16 steps or fewer keep the 16-step cell
        // size and leave the rest of the row empty, while a 32-step lane gets half-width cells.
        const float cw = juce::jmax (a.getWidth(), 0.0f) / (float) juce::jmax (n, 16);
        const int now = currentCell (v, t);
        for (int i = 0; i < n; ++i)
        {
            const juce::Rectangle<float> cell (a.getX() + (float) i * cw + 1.5f, a.getY() + 12.0f,
                                               juce::jmax (cw - 3.0f, 0.0f), juce::jmax (a.getHeight() - 24.0f, 0.0f));
            // Beat marks fall on every fourth cell, on 16-step lanes only.
            g.setColour (n == 16 && i % 4 == 0 ? line2 : line);
            g.fillRoundedRectangle (cell, 2.5f);
            if (((v.stepMask[t] >> i) & 1u) != 0)
            {
                g.setColour (litCell (t, v.laneActive[t], i == now, drawnFlash[(size_t) t]));
                // The inset shrinks on narrow cells so that it never exceeds half the cell.
                g.fillRoundedRectangle (cell.reduced (juce::jmin (2.0f, cell.getWidth() / 2.0f), juce::jmin (3.0f, cell.getHeight() / 2.0f)), 2.0f);
            }
            if (i == now)
            {
                g.setColour (text.withAlpha ((juce::uint8) 0xCC));
                g.drawRoundedRectangle (cell, 2.5f, 1.2f);
            }
        }
    }
}

void GrumPanel::paintBottom (juce::Graphics& g)
{
    drawPanel (g, bottom);
    const int x = bottom.getX(), y = bottom.getY(), w = bottom.getWidth(), h = bottom.getHeight();
    // The hint's width leaves room for the tab buttons at the left, and on the BANOR tab also for
    // the 130-pixel button at the right.
    const int hintW = juce::jmax (0, w - 24 - 316 - (tab == banor ? 140 : 0));
    const juce::String hints[] = {
        tr ("en förändring per fras · KAOS ger fler · LÅS fryser · tärningen ger ny låt · GILLA fäster"),
        tr ("åtta euklidiska banor rycker i ljudet i egen takt · M1–M4 styr även dina VST:er · tärning per bana"),
        tr ("KROSS och SKEV på allt utom kicken · EKO: sändning per spår med EKO-ratten, eller kasta med en bana"),
    };
    g.setColour (muted);
    g.setFont (ui::font (10.0f));
    // hints[tab] relies on showTab clamping tab to 0..2.
    g.drawText (hints[tab], x + 328, y + 10, hintW, juce::jmax (0, juce::jmin (h - 20, 24)), juce::Justification::centredRight, true);

    g.setFont (ui::font (10.0f, true));
    if (tab == stok)
    {
        g.drawText (tr ("STÖK"), kross.getX(), content.getY(), 200, 10, juce::Justification::centredLeft, false);
        g.drawText (tr ("DUB-EKO"), tid.getX(), content.getY(), 300, 10, juce::Justification::centredLeft, false);
        g.drawText (tr ("TID"), tid.getX(), tid.getY() - 14, tid.getWidth(), 12, juce::Justification::centredLeft, false);
    }
    const std::pair<juce::ComboBox*, juce::String> captions[] = {
        { &stil, tr ("STIL") },
        { &kit, tr ("KIT") },
        { &fras, tr ("FRAS") },
        { &langd, tr ("LÄNGD") },
        { &rot, tr ("ROT") },
        { &kanaler, tr ("KANALER") },
    };
    // Captions are drawn only for visible boxes, which means only on the DIRIGENT tab, in the
    // gutter left of each box.
    for (const auto& [box, caption] : captions)
        if (box->isVisible())
            g.drawText (caption, box->getX() - 64, box->getY(), 58, box->getHeight(), juce::Justification::centredRight, false);

    g.setFont (ui::font (11.0f));
    // Status text takes the line when set; otherwise it shows the pin count and a fixed hint.
    if (statusText.isNotEmpty())
    {
        g.setColour (cold);
        g.drawText (statusText, statusLine, juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (muted);
        g.drawText (tr ("Fästen: ") + juce::String (shown.v.pinCount)
                        + tr ("  ·  Spola i Bitwig: samma seed ger alltid samma takt på samma ställe."),
                    statusLine, juce::Justification::centredLeft, true);
    }
}
