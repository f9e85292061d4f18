// A producer's session from start to finish, through the real editor only:
// a hosted instrument loaded from the sound menu, a macro learned by turning
// the plug-in's knob, a pin, a new idea and a step back, a MIDI export, then
// the project saved, everything destroyed and the project opened again in a
// new processor and editor. The reopened project shows the same strip and
// pins, and plays the same audio.

#include "EditorFixture.h"

#include "host/HostRack.h"
#include "midi/Smf.h"

#include <cstdlib>

using namespace editor_tests;

namespace
{
const juce::File kBundle = juce::File (GRUM_TEST_LV2_FOLDER).getChildFile ("GrumTestPlugins.lv2");

class UserSession : public Editor
{
protected:
    void SetUp() override
    {
        Editor::SetUp();
        setenv ("LV2_PATH", GRUM_TEST_LV2_FOLDER, 1);
        HostRack::Favorites::overrideFile (scratch.getFile().getChildFile ("favorites.xml"));
        scratch.getFile().createDirectory();
    }
    void TearDown() override
    {
        HostRack::Favorites::overrideFile ({});
        scratch.getFile().deleteRecursively();
        Editor::TearDown();
    }

    static void playBars (grum::OfflineHost& h, double bars)
    {
        h.playHead().setPlaying (true);
        h.render ((std::int64_t) std::llround (bars * 4.0 * 60.0 / h.playHead().bpm() * h.sampleRate()));
    }

    // What a host does when the project is played from a bar: prepare, put
    // the play head there, play. Returns the audio of `bars` bars.
    static juce::AudioBuffer<float> playFrom (grum::OfflineHost& h, double beat, double bars)
    {
        h.processor().prepareToPlay (h.sampleRate(), h.blockSize());
        h.playHead().seek (beat);
        const auto from = h.position();
        playBars (h, bars);
        const int n = (int) (h.position() - from);
        juce::AudioBuffer<float> out (2, n);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, 0, h.audio, ch, (int) from, n);
        return out;
    }

    // What the strip shows and the rack holds, per track.
    struct Shown
    {
        juce::String sound[6], fx[6], source[6];
        int macroParameter[6][4] {};
        bool operator== (const Shown& o) const
        {
            for (int t = 0; t < 6; ++t)
            {
                if (sound[t] != o.sound[t] || fx[t] != o.fx[t] || source[t] != o.source[t])
                    return false;
                for (int m = 0; m < 4; ++m)
                    if (macroParameter[t][m] != o.macroParameter[t][m])
                        return false;
            }
            return true;
        }
    };
    static Shown shownBy (GrumEditor& editor, GrumProcessor& p)
    {
        Shown s;
        for (int t = 0; t < 6; ++t)
        {
            s.sound[t] = editor.panel().strip (t).sound.getButtonText();
            s.fx[t] = editor.panel().strip (t).fx.getButtonText();
            s.source[t] = p.laneSource (t);
            for (int m = 0; m < 4; ++m)
                s.macroParameter[t][m] = p.hostRack().slot (t, false).macros[(size_t) m].parameter;
        }
        return s;
    }

    juce::TemporaryFile scratch;
};

TEST_F (UserSession, LoadLearnPinIdeaExportSaveAndReopen)
{
    auto original = std::make_unique<grum::OfflineHost> (48000.0, 512);
    original->collectEvents = original->collectMidi = false;
    auto editor = std::unique_ptr<GrumEditor> (dynamic_cast<GrumEditor*> (original->processor().createEditor()));
    ASSERT_NE (editor, nullptr);
    auto& panel = editor->panel();
    auto& proc = original->processor();
    panel.holdPrompts (true);
    playBars (*original, 2);

    // The test instrument on BAS, chosen from the sound menu's load item.
    pressButton (panel.strip (grum::BAS).sound);
    ASSERT_NE (panel.pendingMenu(), nullptr);
    ASSERT_TRUE (panel.answerMenu (1)); // "Ladda VST3/LV2..."
    ASSERT_NE (panel.pendingChooser(), nullptr);
    ASSERT_TRUE (panel.answerChooser ({ kBundle }));
    ASSERT_NE (panel.pendingMenu(), nullptr); // the bundle's two instruments: the sine is the second
    ASSERT_TRUE (panel.answerMenu (2));
    const auto& bas = proc.hostRack().slot (grum::BAS, false);
    ASSERT_TRUE (bas.loaded()) << panel.status();
    EXPECT_TRUE (panel.status().contains ("BAS")) << panel.status();
    EXPECT_TRUE (panel.strip (grum::BAS).sound.getButtonText().startsWith ("GRUM TEST SINE")) << panel.strip (grum::BAS).sound.getButtonText();
    EXPECT_TRUE (panel.strip (grum::BAS).visa.isEnabled());

    // M1 learned by turning the plug-in's last knob (a linked M1 is relearned
    // from its popup).
    auto* knob = bas.plugin()->getParameters().getLast();
    ASSERT_NE (knob, nullptr);
    pressButton (panel.strip (grum::BAS).macros[0]);
    if (panel.pendingMenu() != nullptr)
    {
        ASSERT_TRUE (panel.answerMenu (1)); // "Koppla om (LÄR)"
    }
    ASSERT_EQ (bas.learn.load(), 0);
    knob->setValueNotifyingHost (0.8f);
    panel.refresh();
    EXPECT_EQ (bas.macros[0].parameter, knob->getParameterIndex());
    EXPECT_EQ (panel.status(), juce::String::fromUTF8 ("Kopplad! Dirigenten styr nu den ratten."));
    playBars (*original, 1);

    // GILLA: pinned from the next block on.
    pressButton (panel.pinButton());
    playBars (*original, 1);
    panel.refresh();
    ASSERT_EQ (proc.pinList().count(), 1);
    EXPECT_TRUE (panel.undoButton().isEnabled());

    // NY IDÉ, then back with the arrow to where the song was.
    const float seedBefore = proc.parameters().getParameter ("seed")->convertFrom0to1 (proc.parameters().getParameter ("seed")->getValue());
    EXPECT_FALSE (panel.previousIdeaButton().isEnabled());
    pressButton (panel.newIdeaButton());
    playBars (*original, 1);
    panel.refresh();
    EXPECT_EQ (proc.ideaCount(), 2);
    EXPECT_EQ (proc.pinList().count(), 0) << "a new song starts without pins";
    EXPECT_FALSE (panel.undoButton().isEnabled());
    ASSERT_TRUE (panel.previousIdeaButton().isEnabled());
    pressButton (panel.previousIdeaButton());
    playBars (*original, 1);
    panel.refresh();
    EXPECT_EQ (proc.currentIdeaIndex(), 0);
    EXPECT_EQ (proc.parameters().getParameter ("seed")->convertFrom0to1 (proc.parameters().getParameter ("seed")->getValue()), seedBefore);
    EXPECT_TRUE (bas.loaded()) << "stepping through ideas keeps the hosted instrument";
    EXPECT_EQ (proc.pinList().count(), 1) << "the idea's pin comes back with it";

    // EXPORT MIDI...: 64 bars into a chosen file.
    pressButton (panel.exportMidiButton());
    ASSERT_TRUE (panel.answerMenu (1));
    const auto midiFile = scratch.getFile().getChildFile ("session.mid");
    ASSERT_TRUE (panel.answerChooser ({ midiFile }));
    grum::smf::FileContents contents;
    ASSERT_EQ (grum::smf::readFile (midiFile.getFullPathName().toStdString(), contents), "");
    EXPECT_NEAR (contents.lengthBeats, 64 * 4.0, 4.0);
    EXPECT_FALSE (contents.notes.empty());

    // The project is saved where the song now stands.
    panel.refresh();
    const auto shownBefore = shownBy (*editor, proc);
    const int pinsBefore = proc.pinList().count();
    ASSERT_EQ (pinsBefore, 1);
    juce::MemoryBlock project;
    proc.getStateInformation (project);
    const double beat = std::floor (original->playHead().beat() / 4.0) * 4.0 + 4.0;
    const auto before = playFrom (*original, beat, 8);
    EXPECT_GT (before.getMagnitude (0, before.getNumSamples()), 0.05f);

    editor.reset();
    original.reset();

    // Reopened: a new processor restores the project, a new editor shows it.
    auto reopened = std::make_unique<grum::OfflineHost> (48000.0, 512);
    reopened->collectEvents = reopened->collectMidi = false;
    reopened->processor().setStateInformation (project.getData(), (int) project.getSize());
    auto editorAgain = std::unique_ptr<GrumEditor> (dynamic_cast<GrumEditor*> (reopened->processor().createEditor()));
    ASSERT_NE (editorAgain, nullptr);
    editorAgain->panel().refresh();
    EXPECT_TRUE (shownBy (*editorAgain, reopened->processor()) == shownBefore);
    EXPECT_TRUE (editorAgain->panel().strip (grum::BAS).sound.getButtonText().startsWith ("GRUM TEST SINE"));
    EXPECT_EQ (reopened->processor().pinList().count(), pinsBefore);

    const auto after = playFrom (*reopened, beat, 8);
    editorAgain->panel().refresh();
    EXPECT_TRUE (editorAgain->panel().undoButton().isEnabled());
    ASSERT_EQ (after.getNumSamples(), before.getNumSamples());
    int differing = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < after.getNumSamples(); ++i)
            differing += after.getSample (ch, i) != before.getSample (ch, i) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}
} // namespace
