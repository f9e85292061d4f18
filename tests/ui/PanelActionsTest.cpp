// What the main panel's action controls do when clicked: the dice, the idea
// buttons and their arrows, GILLA and ÅNGRA, learning a style from MIDI files
// and the MIDI export with its menu and dialog, answered the way a user would.

#include "EditorFixture.h"

#include "Parameters.h"
#include "midi/Smf.h"
#include "samples/Kits.h"

#include <set>

using namespace editor_tests;

namespace
{
// Reads the literal as UTF-8, so expected texts with Å, Ä, É or "·" become those characters and
// compare equal to the panel's strings.
juce::String u (const char* text) { return juce::String::fromUTF8 (text); }

// Maps the parameter's normalised 0..1 value back into its own range and rounds to the nearest
// integer. This gives a choice index such as a kit number, or an integer value such as a seed.
int choiceOf (juce::RangedAudioParameter& p) { return juce::roundToInt (p.convertFrom0to1 (p.getValue())); }

// Index 0 of "kit" is AUTO, so every click must land in 1..kNumKits. The processor's kit in force
// is zero-based, hence kit - 1 in the checks below.
TEST_F (Editor, TheKitDieAlwaysPicksARealKitAndNamesIt)
{
    auto editor = open();
    auto& panel = editor->panel();
    HostSide side;
    // The listener counts gesture begins per parameter. It is attached only around the clicks, so
    // the count holds just these 200.
    host.processor().addListener (&side);
    std::set<int> drawn;
    constexpr int clicks = 200;
    for (int i = 0; i < clicks; ++i)
    {
        pressButton (panel.kitDiceButton());
        const int kit = choiceOf (param ("kit"));
        ASSERT_GE (kit, 1) << "AUTO drawn at click " << i;
        ASSERT_LE (kit, grum::kNumKits);
        drawn.insert (kit);
        // The tracks switched at once, and the status names the kit in force.
        EXPECT_EQ (host.processor().kitInForceIndex(), kit - 1);
        EXPECT_EQ (panel.status(), "Kit: " + u (grum::kKits[kit - 1].name));
    }
    host.processor().removeListener (&side);
    EXPECT_EQ (side.begins[indexOf ("kit")], clicks); // each a gesture the host records
    EXPECT_GT (drawn.size(), 15u);                    // a die, not a constant
}

// Twenty clicks must each give a seed in 1..9999 and start one gesture. More than ten distinct
// seeds shows real spread. The die sets no status text.
TEST_F (Editor, TheSeedDieDrawsASeedAsAGesture)
{
    auto editor = open();
    HostSide side;
    host.processor().addListener (&side);
    std::set<int> seeds;
    for (int i = 0; i < 20; ++i)
    {
        pressButton (editor->panel().seedDiceButton());
        const int seed = choiceOf (param ("seed"));
        EXPECT_GE (seed, 1);
        EXPECT_LE (seed, 9999);
        seeds.insert (seed);
    }
    host.processor().removeListener (&side);
    EXPECT_EQ (side.begins[indexOf ("seed")], 20);
    EXPECT_GT (seeds.size(), 10u);
    EXPECT_TRUE (editor->panel().status().isEmpty());
}

// The editor opens with one idea at index 0, so both arrows start disabled.
TEST_F (Editor, IdeaButtonsMakeAndWalkIdeasAndTheArrowsKnowTheEnds)
{
    auto editor = open();
    auto& panel = editor->panel();
    auto& back = panel.previousIdeaButton();
    auto& forward = panel.nextIdeaButton();
    // One idea: nowhere to go, and a click on a disabled arrow does nothing.
    EXPECT_FALSE (back.isEnabled());
    EXPECT_FALSE (forward.isEnabled());
    pressButton (back);
    EXPECT_TRUE (panel.status().isEmpty());
    EXPECT_EQ (host.processor().currentIdeaIndex(), 0);

    // Kept so that stepping back to idea 1 can be checked to restore this exact seed.
    const int firstSeed = choiceOf (param ("seed"));
    // A new idea is appended and made current (2 of 2) with a different seed. That leaves back
    // enabled and forward disabled, since the current idea is the last.
    pressButton (panel.newIdeaButton());
    EXPECT_TRUE (panel.status().startsWith (u ("IDÉ 2/2"))) << panel.status();
    const int secondSeed = choiceOf (param ("seed"));
    EXPECT_NE (secondSeed, firstSeed);
    EXPECT_TRUE (back.isEnabled());
    EXPECT_FALSE (forward.isEnabled());

    // LIKNANDE: a new pattern (seed) with the style, kit and key kept, as
    // the idea's description after its number shows them.
    const auto afterNumber = [] (const juce::String& s) { return s.fromFirstOccurrenceOf (u ("·"), false, false); };
    // The text after "·" describes the idea's style, kit and key. LIKNANDE must keep it word for
    // word while changing only the seed.
    const auto described = afterNumber (panel.status());
    const int kitPlaying = host.processor().kitInForceIndex();
    pressButton (panel.similarIdeaButton());
    EXPECT_TRUE (panel.status().startsWith (u ("IDÉ 3/3"))) << panel.status();
    EXPECT_NE (choiceOf (param ("seed")), secondSeed);
    EXPECT_EQ (afterNumber (panel.status()), described);
    EXPECT_EQ (host.processor().kitInForceIndex(), kitPlaying);

    // Two steps back go from idea 3 to idea 1. The arrows must be updated inside the click itself,
    // with no timer tick in between.
    pressButton (back);
    pressButton (back);
    EXPECT_TRUE (panel.status().startsWith (u ("IDÉ 1/3"))) << panel.status();
    EXPECT_EQ (choiceOf (param ("seed")), firstSeed);
    EXPECT_FALSE (back.isEnabled()); // at once, not a tick later
    EXPECT_TRUE (forward.isEnabled());

    pressButton (forward);
    EXPECT_TRUE (panel.status().startsWith (u ("IDÉ 2/3"))) << panel.status();
    EXPECT_EQ (choiceOf (param ("seed")), secondSeed);
    EXPECT_TRUE (back.isEnabled());
    EXPECT_TRUE (forward.isEnabled());
}

TEST_F (Editor, SparkChangesTheSongAndSaysHow)
{
    auto editor = open();
    auto& panel = editor->panel();
    // A song fingerprint: the whole parameter state as XML, followed by each of the six lanes'
    // sources after a "|". A change to either part changes the string.
    const auto songNow = [this] {
        auto text = host.processor().parameters().copyState().toXmlString();
        for (int t = 0; t < 6; ++t)
            text << "|" << host.processor().laneSource (t);
        return text;
    };
    const auto before = songNow();
    const char* const kinds[] = { "GNISTA: nytt ljud på ", "GNISTA: bana ", "GNISTA: eko på ", "GNISTA: kit ", "GNISTA: KAOS ", "GNISTA: SVÄNG " };
    // Twelve sparks, each of which must report one of the six kinds of change by its status
    // prefix.
    for (int i = 0; i < 12; ++i)
    {
        pressButton (panel.sparkButton());
        bool known = false;
        for (const auto* kind : kinds)
            known = known || panel.status().startsWith (u (kind));
        EXPECT_TRUE (known) << panel.status();
    }
    EXPECT_NE (songNow(), before);

    // With every track locked there is nothing a spark may touch.
    for (int t = 0; t < 6; ++t)
        host.set (params::trackParamId ("las", t), 1.0f);
    // Taken after the locks are set, so the lock changes themselves are not counted against the
    // spark.
    const auto locked = songNow();
    pressButton (panel.sparkButton());
    EXPECT_EQ (panel.status(), u ("GNISTA: inget att ändra just nu."));
    EXPECT_EQ (songNow(), locked);
}

// The undo button follows the display's pin count, and that count only changes once the audio side
// has served a request. So each click is followed by a short play and a refresh before the button
// is checked.
TEST_F (Editor, UndoIsClickableOnlyWhilePinsExist)
{
    auto editor = open();
    auto& panel = editor->panel();
    panel.refresh();
    EXPECT_FALSE (panel.undoButton().isEnabled());
    pressButton (panel.undoButton());
    EXPECT_TRUE (panel.status().isEmpty()); // disabled: the click did nothing

    play (1.0);
    pressButton (panel.pinButton());
    EXPECT_EQ (panel.status(), u ("Fäst! Från nästa takt kretsar allt kring detta."));
    play (0.25); // the next block serves the request
    panel.refresh();
    EXPECT_EQ (host.processor().display().pinCount, 1);
    EXPECT_TRUE (panel.undoButton().isEnabled());

    pressButton (panel.undoButton());
    EXPECT_EQ (panel.status(), u ("Senaste fästet borttaget."));
    play (0.25);
    panel.refresh();
    EXPECT_EQ (host.processor().display().pinCount, 0);
    EXPECT_FALSE (panel.undoButton().isEnabled());
}

//==============================================================================
class PanelExport : public Editor
{
protected:
    // Creates the temporary folder and plays a quarter at 120 BPM, so the display reports the
    // tempo the export menu uses for its minutes.
    void SetUp() override
    {
        Editor::SetUp();
        dir.getFile().createDirectory();
        host.playHead().setTempo (120.0);
        play (0.25); // the panel reads the tempo the song plays at
    }
    void TearDown() override
    {
        // The folder and everything written into it are removed before the base fixture tears down
        // the editor and host.
        dir.getFile().deleteRecursively();
        Editor::TearDown();
    }
    // Clicks EXPORT MIDI... and answers its menu; returns the menu's items.
    std::vector<std::pair<int, juce::String>> openMenu (GrumPanel& panel)
    {
        pressButton (panel.exportMidiButton());
        std::vector<std::pair<int, juce::String>> items;
        // If the press left no menu pending, the list stays empty and the caller's comparison
        // fails. Section headers are listed with id −1.
        if (auto* pending = panel.pendingMenu())
        {
            EXPECT_EQ (pending->target, &panel.exportMidiButton());
            for (juce::PopupMenu::MenuItemIterator it (pending->menu); it.next();)
                items.push_back ({ it.getItem().isSectionHeader ? -1 : it.getItem().itemID, it.getItem().text });
        }
        return items;
    }
    // Used as a folder path: SetUp creates it as a directory and TearDown deletes it recursively.
    juce::TemporaryFile dir;
};

TEST_F (PanelExport, TheMenuOffersSixLengthsWithTheirMinutesAtTheTempoPlayed)
{
    auto editor = open();
    auto& panel = editor->panel();
    // Held prompts stay pending on the panel instead of opening, so the test answers them itself
    // through answerMenu and answerChooser.
    panel.holdPrompts (true);
    ASSERT_NEAR (host.processor().display().bpm, 120.0, 1e-9);
    // At 120 BPM and four beats a bar, a bar lasts 2 s, and the minutes are rounded to the nearest
    // whole. For example, 256 bars take 512 s ≈ 8.5 min, shown as 9, and 2048 bars take 4096 s ≈
    // 68.3 min, shown as 68.
    const std::vector<std::pair<int, juce::String>> expected = {
        { -1, u ("Hur många takter?") },
        { 1, u ("64 takter (~2 min)") },
        { 2, u ("128 takter (~4 min)") },
        { 3, u ("256 takter (~9 min)") },
        { 4, u ("512 takter (~17 min)") },
        { 5, u ("1024 takter (~34 min)") },
        { 6, u ("2048 takter (~68 min)") },
    };
    EXPECT_EQ (openMenu (panel), expected);

    // Dismissed: no dialog and no message.
    EXPECT_TRUE (panel.answerMenu (0));
    EXPECT_EQ (panel.pendingChooser(), nullptr);
    EXPECT_TRUE (panel.status().isEmpty());
}

TEST_F (PanelExport, ANameWithoutExtensionIsSavedAsARealMidiFileWithSixTracks)
{
    // Set before opening, so the suggested name carries seed 126 and the 64 bars chosen below.
    host.set ("seed", 126.0f);
    auto editor = open();
    auto& panel = editor->panel();
    panel.holdPrompts (true);
    openMenu (panel);
    ASSERT_TRUE (panel.answerMenu (1)); // 64 bars

    const auto* chooser = panel.pendingChooser();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->title, u ("Spara MIDI"));
    EXPECT_EQ (chooser->patterns, "*.mid");
    EXPECT_EQ (chooser->start, juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("GRUM_seed126_64takter.mid"));
    using Browser = juce::FileBrowserComponent;
    EXPECT_EQ (chooser->flags, Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting);

    // The name is typed without an extension. The file must appear with ".mid" added, and no
    // extensionless file may be left behind.
    panel.answerChooser ({ dir.getFile().getChildFile ("song") });
    const auto saved = dir.getFile().getChildFile ("song.mid");
    EXPECT_FALSE (dir.getFile().getChildFile ("song").exists());
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_EQ (panel.status(), u ("Sparad: song.mid"));

    grum::smf::FileContents contents;
    // An empty string from readFile means the file was read without error.
    ASSERT_EQ (grum::smf::readFile (saved.getFullPathName().toStdString(), contents), "");
    EXPECT_EQ (contents.format, 1);
    for (int t = 0; t < 6; ++t)
        EXPECT_NE (std::find (contents.trackNames.begin(), contents.trackNames.end(), grum::laneName (t)), contents.trackNames.end()) << grum::laneName (t);
    EXPECT_FALSE (contents.notes.empty());
    // 64 bars of four beats is 256 beats; the tolerance of one bar allows for a trailing partial
    // bar or note end.
    EXPECT_NEAR (contents.lengthBeats, 64 * 4.0, 4.0); // the 64 bars asked for
}

TEST_F (PanelExport, AnExistingFileIsReplacedOnlyAfterTheDialogAskedAboutIt)
{
    const auto existing = dir.getFile().getChildFile ("song.mid");
    ASSERT_TRUE (existing.replaceWithText ("mine"));
    auto editor = open();
    auto& panel = editor->panel();
    panel.holdPrompts (true);
    openMenu (panel);
    panel.answerMenu (1);
    // Typed without the extension: the dialog's overwrite warning was about
    // "song", so it is asked again about "song.mid" before anything happens.
    panel.answerChooser ({ dir.getFile().getChildFile ("song") });
    EXPECT_EQ (existing.loadFileAsString(), "mine");
    ASSERT_NE (panel.pendingChooser(), nullptr);
    EXPECT_EQ (panel.pendingChooser()->start, existing);
    EXPECT_TRUE (panel.status().isEmpty());

    panel.answerChooser ({}); // cancelled
    EXPECT_EQ (existing.loadFileAsString(), "mine");

    // Chosen in the dialog itself (which warned): replaced.
    openMenu (panel);
    panel.answerMenu (1);
    // Picked in the dialog itself, which had already warned about this exact file, so it is
    // written over at once.
    panel.answerChooser ({ existing });
    EXPECT_NE (existing.loadFileAsString(), "mine");
    EXPECT_EQ (panel.status(), u ("Sparad: song.mid"));
}

TEST_F (PanelExport, AFileThatCannotBeWrittenSaysSo)
{
    auto editor = open();
    auto& panel = editor->panel();
    panel.holdPrompts (true);
    openMenu (panel);
    panel.answerMenu (2);
    // The parent folder does not exist, so the write fails and the status must say so. Menu item 2
    // is the 128-bar choice.
    panel.answerChooser ({ dir.getFile().getChildFile ("no such folder").getChildFile ("song.mid") });
    EXPECT_EQ (panel.status(), u ("Kunde inte skriva filen."));
}

//==============================================================================
// A loop written with the project's own MIDI writer: four on the floor on
// the drum channel for four bars.
juce::File writeLoop (const juce::File& folder, const char* name)
{
    // A single track holding the tempo and the drum notes.
    std::vector<grum::smf::TrackOut> tracks (1);
    tracks[0].tempo (0, 128.0);
    // At 480 ticks per quarter, 16 beats make four bars of four beats.
    for (int beat = 0; beat < 16; ++beat)
    {
        // 0x99 is a note-on on the tenth channel (drums) for note 36 at velocity 110. The matching
        // 0x89 note-off comes 120 ticks later, a sixteenth note.
        tracks[0].channel (beat * 480, 0x99, 36, 110);
        tracks[0].channel (beat * 480 + 120, 0x89, 36, 0);
    }
    const auto file = folder.getChildFile (name);
    EXPECT_EQ (grum::smf::writeFile (file.getFullPathName().toStdString(), grum::smf::write (480, tracks)), grum::smf::WriteResult::ok);
    return file;
}

// The learn chooser opens in the home folder and allows several files to be picked together.
TEST_F (PanelExport, LearningFromMidiFilesPlaysTheLearnedStyleAndSkipsWhatItCannotRead)
{
    auto editor = open();
    auto& panel = editor->panel();
    panel.holdPrompts (true);
    const auto loop = writeLoop (dir.getFile(), "floor.mid");
    const auto junk = dir.getFile().getChildFile ("junk.mid");
    ASSERT_TRUE (junk.replaceWithText ("not a MIDI file"));

    // Only unreadable files: nothing learned, nothing changed.
    pressButton (panel.learnMidiButton());
    const auto* chooser = panel.pendingChooser();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->title, u ("Välj MIDI-loopar att lära av"));
    EXPECT_EQ (chooser->patterns, "*.mid;*.midi");
    EXPECT_EQ (chooser->start, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    using Browser = juce::FileBrowserComponent;
    EXPECT_EQ (chooser->flags, Browser::openMode | Browser::canSelectFiles | Browser::canSelectMultipleItems);
    const int styleBefore = choiceOf (param ("stil"));
    // Only unreadable input: the status reports failure, no style is learned, and the style choice
    // keeps its earlier value.
    panel.answerChooser ({ junk });
    EXPECT_EQ (panel.status(), u ("Kunde inte läsa någon MIDI-fil."));
    EXPECT_FALSE (host.processor().hasLearnedStyle());
    EXPECT_EQ (choiceOf (param ("stil")), styleBefore);

    // A real loop beside the junk: learned from the one it can read, and
    // the style choice goes to "LÄRD (MIDI)".
    HostSide side;
    host.processor().addListener (&side);
    pressButton (panel.learnMidiButton());
    // With junk beside the loop, only the readable file counts ("1 fil"). The style's name comes
    // from the file name, "floor.mid" becoming "LÄRD: FLOOR". The style choice moves to "LÄRD
    // (MIDI)" as one host gesture.
    panel.answerChooser ({ junk, loop });
    host.processor().removeListener (&side);
    ASSERT_TRUE (host.processor().hasLearnedStyle());
    EXPECT_EQ (u (host.processor().learnedStyle().name), u ("LÄRD: FLOOR"));
    EXPECT_TRUE (panel.status().startsWith (u ("Lärd stil: LÄRD: FLOOR"))) << panel.status();
    EXPECT_TRUE (panel.status().contains ("1 fil)")) << panel.status();
    auto* stil = dynamic_cast<juce::AudioParameterChoice*> (&param ("stil"));
    EXPECT_EQ (stil->getCurrentChoiceName(), u ("LÄRD (MIDI)"));
    EXPECT_EQ (side.begins[indexOf ("stil")], 1);

    // Cancelled: nothing happens.
    pressButton (panel.learnMidiButton());
    const auto status = panel.status();
    // Cancelling the chooser must leave the status exactly as it was.
    panel.answerChooser ({});
    EXPECT_EQ (panel.status(), status);
}

TEST_F (PanelExport, TheHeaderNamesTheLearnedStyleInBothLanguages)
{
    const auto loop = writeLoop (dir.getFile(), "floor.mid");
    for (const char* lang : { "sv", "en" })
    {
        SCOPED_TRACE (lang);
        // The language is saved before the editor opens, so each pass builds the panel in that
        // language.
        saveLanguage (lang);
        auto editor = open();
        auto& panel = editor->panel();
        panel.holdPrompts (true);
        pressButton (panel.learnMidiButton());
        panel.answerChooser ({ loop });
        ASSERT_TRUE (host.processor().hasLearnedStyle()) << panel.status();
        // The learned style takes effect only from the next bar, so a bar is played before the
        // header is read.
        play (1.0); // the learned style plays from the next bar
        panel.refresh();
        EXPECT_EQ (panel.readOut().style, u ("LÄRD: FLOOR"));
        EXPECT_EQ (panel.readOut().description, ""); // no line of a built-in style
        EXPECT_TRUE (host.processor().describeIdea().contains (u ("LÄRD: FLOOR"))) << host.processor().describeIdea();

        // A newly learned style renames the header without a change of style choice.
        const auto other = writeLoop (dir.getFile(), "other.mid");
        pressButton (panel.learnMidiButton());
        panel.answerChooser ({ other });
        // A new learned style renames the header while the style choice stays "LÄRD (MIDI)". The
        // refresh must still report a change.
        EXPECT_GT (panel.refresh(), 0);
        EXPECT_EQ (panel.readOut().style, u ("LÄRD: OTHER"));
        // Cleared so that the next language's pass starts with no learned style.
        host.processor().clearLearnedStyle();
    }
}

//==============================================================================
TEST_F (Editor, StatusLinesOfJoinedTextsAreTranslatedInEnglish)
{
    saveLanguage ("en");
    auto editor = open();
    auto& panel = editor->panel();
    // Lane dice are numbered from zero in code but shown from one, so panel 4 reports "Lane 5".
    pressButton (panel.banaPanel (4).dice);
    EXPECT_EQ (panel.status(), "Lane 5 randomised.");
    pressButton (panel.slumpaBanorButton());
    EXPECT_TRUE (panel.status().startsWith ("New lanes: ")) << panel.status();
    EXPECT_TRUE (panel.status().endsWith (" running.")) << panel.status();
    pressButton (panel.newIdeaButton());
    EXPECT_TRUE (panel.status().startsWith ("IDEA 2/2")) << panel.status();
    pressButton (panel.kitDiceButton());
    EXPECT_TRUE (panel.status().startsWith ("Kit: ")) << panel.status();
    // Six sparks, each of whose English status must hold no leftover Swedish fragment from the
    // joined text.
    for (int i = 0; i < 6; ++i)
    {
        pressButton (panel.sparkButton());
        EXPECT_TRUE (panel.status().startsWith ("SPARK: ")) << panel.status();
        EXPECT_FALSE (panel.status().contains (u (" på "))) << panel.status();
        EXPECT_FALSE (panel.status().contains ("fick ny rytm")) << panel.status();
    }
}
} // namespace
