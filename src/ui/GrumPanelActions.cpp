// What the main panel's action controls do: the seed and kit dice, the idea
// buttons, GILLA and ÅNGRA, learning a style from MIDI loops, the MIDI export
// and the lane dice. Message thread, inside the controls' click callbacks and
// the answers of their menus and dialogs. They reach the music only through
// parameters (as host gestures, so hosts record and undo them), the
// processor's operations and its pin request flags; each ends with one line
// in the status line.

#include "ui/GrumPanel.h"

#include "PluginProcessor.h"
#include "samples/Kits.h"
#include "ui/Sprak.h"

#include <cmath>

using sprak::tr;

void GrumPanel::wireActions()
{
    auto& random = juce::Random::getSystemRandom();

    seedDie.onClick = [this, &random] { setAsGesture ("seed", (float) (random.nextInt (9999) + 1)); };

    kitDie.onClick = [this, &random] {
        // One of the 44 kits, never AUTO: the die means "another kit", and
        // AUTO could land on the very kit that plays.
        setAsGesture ("kit", (float) (random.nextInt (grum::kNumKits) + 1));
        processor.refreshSounds();
        const int k = processor.kitInForceIndex();
        setStatus (tr ("Kit: ") + (k >= 0 && k < grum::kNumKits ? juce::String::fromUTF8 (grum::kKits[k].name) : juce::String()));
        refreshSlots();
    };

    // The idea operations store and apply whole songs; each reports where
    // it landed and the track strip shows the new sounds at once.
    const std::pair<juce::TextButton*, std::function<juce::String()>> ideaActions[] = {
        { &nyIde, [this] { return processor.newIdea(); } },
        { &liknande, [this] { return processor.similarIdea(); } },
        { &forra, [this] { return processor.stepIdea (-1); } },
        { &nasta, [this] { return processor.stepIdea (+1); } },
        { &gnista, [this] { return processor.spark(); } },
    };
    for (const auto& [button, action] : ideaActions)
        button->onClick = [this, action = action] {
            setStatus (sprak::trFras (action()));
            updateIdeaButtons();
            refreshSlots();
        };

    gilla.onClick = [this] {
        processor.requestPin();
        setStatus (tr ("Fäst! Från nästa takt kretsar allt kring detta."));
    };
    angra.onClick = [this] {
        processor.requestUnpin();
        setStatus (tr ("Senaste fästet borttaget."));
    };

    larMidi.onClick = [this] { learnMidi(); };
    exportMidi.onClick = [this] { chooseExportLength(); };

    slumpaBanor.onClick = [this] { setStatus (sprak::trFras (processor.randomizeBanor())); };
    for (auto& lane : banaPanels)
        lane->onDice = [this, l = lane->lane()] {
            processor.randomizeBana (l);
            setStatus (tr ("Bana ") + juce::String (l + 1) + tr (" slumpad."));
        };

    updateIdeaButtons();
}

void GrumPanel::setAsGesture (const char* id, float plainValue)
{
    // A parameter missing from the tree makes this step a no-op.
    if (auto* param = processor.parameters().getParameter (id))
    {
        param->beginChangeGesture();
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
        param->endChangeGesture();
    }
}

void GrumPanel::updateIdeaButtons()
{
    const int at = processor.currentIdeaIndex(), count = processor.ideaCount();
    forra.setEnabled (at > 0);
    nasta.setEnabled (at + 1 < count);
}

//==============================================================================
void GrumPanel::learnMidi()
{
    using Browser = juce::FileBrowserComponent;
    openChooser (tr ("Välj MIDI-loopar att lära av"), juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                 "*.mid;*.midi", Browser::openMode | Browser::canSelectFiles | Browser::canSelectMultipleItems,
                 [this] (const juce::Array<juce::File>& files) {
                     juce::StringArray paths;
                     for (const auto& f : files)
                         paths.add (f.getFullPathName());
                     const auto result = processor.learnFromMidi (paths);
                     // Learning is asked for to be heard: the style choice
                     // goes to the learned style, as a gesture the host records.
                     if (processor.hasLearnedStyle() && result != juce::String::fromUTF8 ("Kunde inte läsa någon MIDI-fil."))
                     {
                         setAsGesture ("stil", 17.0f);
                         processor.refreshSounds();
                     }
                     setStatus (sprak::trFras (result));
                     refreshSlots();
                 });
}

void GrumPanel::chooseExportLength()
{
    // Playing time in whole minutes at the tempo heard now, four beats a bar.
    const double bpm = juce::jmax (1.0, processor.display().bpm);
    juce::PopupMenu menu;
    menu.addSectionHeader (tr ("Hur många takter?"));
    for (int k = 0; k < 6; ++k)
    {
        const int bars = kExportBars[k];
        const auto minutes = (int) std::lround ((double) bars * 4.0 / bpm);
        menu.addItem (k + 1, juce::String (bars) + tr (" takter (~") + juce::String (minutes) + " min)");
    }
    showMenu (std::move (menu), exportMidi, [this] (int id) {
        if (id >= 1 && id <= 6)
            chooseExportFile (kExportBars[id - 1]);
    });
}

void GrumPanel::chooseExportFile (int bars)
{
    int seedValue = 126;
    if (auto* p = processor.parameters().getRawParameterValue ("seed"))
        seedValue = juce::roundToInt (p->load());
    const auto name = "GRUM_seed" + juce::String (seedValue) + "_" + juce::String (bars) + "takter.mid";
    using Browser = juce::FileBrowserComponent;
    openChooser (tr ("Spara MIDI"), juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile (name), "*.mid",
                 Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting,
                 [this, bars] (const juce::Array<juce::File>& files) { exportTo (files.getFirst(), bars, true); });
}

void GrumPanel::exportTo (juce::File file, int bars, bool askedToReplace)
{
    if (! file.hasFileExtension (".mid"))
    {
        file = file.withFileExtension (".mid");
        // The dialog warned about the name as typed, not about this one:
        // an existing file of this name is replaced only after asking again.
        askedToReplace = false;
    }
    if (! askedToReplace && file.exists())
    {
        using Browser = juce::FileBrowserComponent;
        openChooser (tr ("Spara MIDI"), file, "*.mid", Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting,
                     [this, bars] (const juce::Array<juce::File>& files) { exportTo (files.getFirst(), bars, true); });
        return;
    }
    const auto problem = processor.exportMidi (file, bars);
    setStatus (problem.isEmpty() ? tr ("Sparad: ") + file.getFileName() : tr (problem));
}
