// The editor as a user and a host meet it: every control moves its parameter
// as a host gesture and follows automation, the language switch, the about
// card, the read-outs after playing to a known bar, and the refresh tick that
// repaints only what changed. Runs under a virtual display in `make test`.

#include "EditorFixture.h"
#include "ui/Fonts.h"

using namespace editor_tests;

namespace
{

TEST_F (Editor, EveryControlMovesItsParameterAsAGestureAndFollowsAutomation)
{
    auto editor = open();
    auto& panel = editor->panel();
    HostSide side;
    host.processor().addListener (&side);

    for (const auto& [knob, id] : panel.knobs())
    {
        SCOPED_TRACE (id);
        auto& p = param (id);
        p.setValueNotifyingHost (0.2f);
        auto& s = knob->slider;
        const float cx = (float) s.getWidth() / 2.0f, cy = (float) s.getHeight() / 2.0f;
        s.mouseDown (clickAt (s, cx, cy)); // the user drags the knob up
        s.mouseDrag (clickAt (s, cx, cy - 40.0f));
        s.mouseUp (clickAt (s, cx, cy - 40.0f));
        EXPECT_GT (p.getValue(), 0.2f + 1e-4f);
        EXPECT_NEAR (p.getValue(), p.convertTo0to1 ((float) s.getValue()), 1e-4f);
        EXPECT_EQ (side.begins[indexOf (id)], 1);
        EXPECT_EQ (side.ends[indexOf (id)], 1);

        p.setValueNotifyingHost (0.8f); // the host automates it
        EXPECT_NEAR (knob->slider.getValue(), p.convertFrom0to1 (0.8f), 1e-3 * std::max (1.0f, std::abs (p.convertFrom0to1 (0.8f))));
        EXPECT_EQ (side.begins[indexOf (id)], 1); // automation is not a gesture
    }

    for (const auto& [box, id] : panel.combos())
    {
        SCOPED_TRACE (id);
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param (id));
        ASSERT_NE (choice, nullptr);
        ASSERT_EQ (box->getNumItems(), choice->choices.size());
        const int pick = (choice->getIndex() + 1) % box->getNumItems() + 1;
        box->setSelectedId (pick, juce::sendNotificationSync); // what choosing from the list does
        EXPECT_EQ (choice->getIndex(), pick - 1);
        EXPECT_EQ (side.begins[indexOf (id)], 1);
        EXPECT_EQ (side.ends[indexOf (id)], 1);

        choice->setValueNotifyingHost (1.0f);
        EXPECT_EQ (box->getSelectedId(), box->getNumItems());
    }

    for (const auto& [button, id] : panel.toggles())
    {
        SCOPED_TRACE (id);
        auto& p = param (id);
        const bool before = p.getValue() > 0.5f;
        EXPECT_EQ (button->getToggleState(), before);
        EXPECT_TRUE (button->getClickingTogglesState());
        button->setToggleState (! before, juce::sendNotificationSync);
        EXPECT_EQ (p.getValue() > 0.5f, ! before);
        EXPECT_EQ (side.begins[indexOf (id)], 1);

        p.setValueNotifyingHost (before ? 1.0f : 0.0f);
        EXPECT_EQ (button->getToggleState(), before);
    }
    host.processor().removeListener (&side);
}

TEST_F (Editor, TabsShowTheirOwnControlsAndAPlugInHasNoTempoOrPlay)
{
    auto editor = open();
    auto& panel = editor->panel();
    ASSERT_FALSE (panel.isStandalone());
    EXPECT_EQ (editor->getWidth(), 1260);
    EXPECT_EQ (editor->getHeight(), 820);

    std::map<juce::String, Knob*> knobs;
    for (const auto& [knob, id] : panel.knobs())
        knobs[id] = knob;
    for (int tab = 0; tab < 3; ++tab)
    {
        panel.showTab (tab);
        EXPECT_EQ (panel.currentTab(), tab);
        EXPECT_EQ (knobs["kaos"]->isVisible(), tab == 0);
        EXPECT_EQ (knobs["kross"]->isVisible(), tab == 2);
        EXPECT_EQ (panel.slumpaBanorButton().isVisible(), tab == 1);
        EXPECT_FALSE (knobs["tempo"]->isVisible());
        for (const auto& [button, id] : panel.toggles())
            EXPECT_EQ (button->isVisible(), tab == 0 && juce::String (id) != "spela") << id;
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ (panel.tabButton (t).findColour (juce::TextButton::buttonColourId),
                       t == tab ? GrumColours::sodiumDk : GrumColours::raised);
    }
    panel.showTab (7);
    EXPECT_EQ (panel.currentTab(), 2);

    // The layout the user sees, at the fixed size.
    EXPECT_EQ (panel.headerArea(), juce::Rectangle<int> (14, 14, 1232, 64));
    EXPECT_EQ (panel.arcStripArea(), juce::Rectangle<int> (14, 86, 1232, 58));
    EXPECT_EQ (panel.trackArea(), juce::Rectangle<int> (14, 154, 1232, 292));
    EXPECT_EQ (panel.contentArea(), juce::Rectangle<int> (26, 498, 1208, 280));
    EXPECT_EQ (panel.statusArea(), juce::Rectangle<int> (26, 778, 1208, 18));
    EXPECT_EQ (panel.slumpaBanorButton().getBounds(), juce::Rectangle<int> (1104, 467, 130, 22));
    EXPECT_EQ (knobs["svang"]->getBounds(), juce::Rectangle<int> (270, 498, 72, 110));
    EXPECT_EQ (knobs["ekoFb"]->getBounds(), juce::Rectangle<int> (370, 508, 92, 110));
}

TEST_F (Editor, TheStandaloneApplicationShowsTempoAndPlayOnTheConductorTab)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    GrumProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    GrumEditor editor (standalone);
    auto& panel = editor.panel();
    ASSERT_TRUE (panel.isStandalone());
    Knob* tempo = nullptr;
    for (const auto& [knob, id] : panel.knobs())
        if (juce::String (id) == "tempo")
            tempo = knob;
    juce::TextButton* spela = panel.toggles()[1].button;
    for (int tab = 0; tab < 3; ++tab)
    {
        panel.showTab (tab);
        EXPECT_EQ (tempo->isVisible(), tab == 0);
        EXPECT_EQ (spela->isVisible(), tab == 0);
    }
    // The knob block is one slot wider, and the columns move with it.
    EXPECT_EQ (tempo->getBounds(), juce::Rectangle<int> (510, 498, 72, 110));
    EXPECT_EQ (spela->getBounds(), juce::Rectangle<int> (514, 612, 64, 22));
    EXPECT_EQ (panel.combos()[0].box->getX(), 26 + 560 + 16 + 64);
}

TEST_F (Editor, LanguageSwitchRebuildsThePanelInTheOtherLanguageAndKeepsTheTab)
{
    auto editor = open();
    EXPECT_EQ (editor->panel().tabButton (0).getButtonText(), "DIRIGENT");
    editor->panel().showTab (1);

    editor->languageButton().onClick(); // as a click does
    EXPECT_EQ (savedLanguage(), "en");
    ASSERT_TRUE (pumpUntil ([&] { return editor->panel().tabButton (0).getButtonText() == "CONDUCTOR"; }));
    auto& panel = editor->panel();
    EXPECT_EQ (panel.currentTab(), 1);
    EXPECT_EQ (panel.tabButton (0).getButtonText(), "CONDUCTOR");
    EXPECT_EQ (panel.undoButton().getButtonText(), "UNDO");
    EXPECT_EQ (panel.undoButton().getTooltip(), "Remove the latest pin.");
    EXPECT_EQ (panel.combos()[5].box->getItemText (0), "AUTO (follows the style)");
    EXPECT_EQ (panel.getBounds(), editor->getLocalBounds());
    EXPECT_EQ (editor->getIndexOfChildComponent (&editor->languageButton()), editor->getNumChildComponents() - 1);

    // Two quick clicks: two rebuilds, ending in the language chosen last.
    editor->languageButton().onClick();
    editor->languageButton().onClick();
    pumpFor (100);
    EXPECT_EQ (savedLanguage(), "en");
    EXPECT_EQ (editor->panel().tabButton (0).getButtonText(), "CONDUCTOR");
    EXPECT_EQ (editor->panel().currentTab(), 1);

    // A reopened editor shows the language saved last.
    editor.reset();
    saveLanguage ("sv");
    editor = open();
    EXPECT_EQ (editor->panel().tabButton (0).getButtonText(), "DIRIGENT");

    // Closed between the click and the rebuild: the rebuild does nothing.
    editor->languageButton().onClick();
    editor.reset();
    pumpFor (100);
    EXPECT_EQ (savedLanguage(), "en");
}

TEST_F (Editor, AboutCardOpensFromTheLogoAndClosesOnAnyClick)
{
    auto editor = open();
    auto& panel = editor->panel();
    EXPECT_FALSE (panel.about().isVisible());
    panel.mouseDown (clickAt (panel, 200.0f, 40.0f)); // the header, outside the logo
    EXPECT_FALSE (panel.about().isVisible());
    panel.mouseDown (clickAt (panel, 60.0f, 40.0f));
    EXPECT_TRUE (panel.about().isVisible());
    EXPECT_EQ (panel.about().getBounds(), panel.getLocalBounds());
    for (int i = panel.getIndexOfChildComponent (&panel.about()) + 1; i < panel.getNumChildComponents(); ++i)
        EXPECT_NE (dynamic_cast<juce::TooltipWindow*> (panel.getChildComponent (i)), nullptr); // only tips above it
    panel.about().mouseDown (clickAt (panel.about(), 630.0f, 400.0f));                         // on the card itself
    EXPECT_FALSE (panel.about().isVisible());
}

// What `grum bars` says about one bar (the command's own code, in process).
juce::var barFromTool (int seed, std::int64_t bar)
{
    const std::string args[] = { "--seed", std::to_string (seed), "--from", std::to_string (bar), "--to", std::to_string (bar) };
    const char* argv[6];
    for (int i = 0; i < 6; ++i)
        argv[i] = args[i].c_str();
    std::ostringstream out, err;
    if (grum::runBarsCommand (6, argv, out, err) != 0)
        return {};
    return juce::JSON::parse (juce::String (out.str()));
}

TEST_F (Editor, ReadOutsShowTheBarTheConductorPlays)
{
    auto editor = open();
    auto& panel = editor->panel();
    EXPECT_EQ (panel.readOut().phase, juce::String::fromUTF8 ("VÄNTAR PÅ PLAY"));

    struct Case
    {
        int seed;
        double bars;
    };
    // (bar 3 lies before the first phrase's end, where no density target is set yet)
    for (const auto& c : { Case { 126, 39.5 }, Case { 4242, 70.25 }, Case { 9, 133.75 }, Case { 126, 3.5 } })
    {
        SCOPED_TRACE (c.seed);
        host.processor().parameters().getParameter ("seed")->setValueNotifyingHost (
            param ("seed").convertTo0to1 ((float) c.seed));
        // Jump to a bar before it, as a host's locate does, and play on.
        host.playHead().seek ((c.bars - 1.0) * 4.0);
        play (1.0);
        panel.refresh();

        const auto bar = (std::int64_t) std::floor (c.bars);
        const auto expected = barFromTool (c.seed, bar);
        ASSERT_TRUE (expected.isObject());
        const char* const phases[] = { "INTRO", "GROOVE", "SPÄNNING", "DROPP", "SLÄPP" };
        const char* const notes[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        const int key = ((43 + (int) expected["keyOffset"]) % 12 + 12) % 12;

        const auto shown = panel.readOut();
        EXPECT_EQ (shown.phase, juce::String::fromUTF8 (phases[(int) expected["phase"]]));
        EXPECT_EQ (shown.barAndKey, "TAKT " + juce::String (bar + 1) + "   ROT " + notes[key] + "m");
        EXPECT_EQ (shown.arc, juce::String::fromUTF8 ("BÅGE ") + juce::String ((int) expected["arcIndex"] + 1));
        const int target = (int) expected["densityTarget"];
        EXPECT_EQ (shown.density, juce::String::fromUTF8 ("TÄTHET ") + juce::String ((int) expected["density"]) + (target > 0 ? "/" + juce::String (target) : ""));
        EXPECT_EQ (shown.style, juce::String::fromUTF8 (grum::kStyles[(int) expected["style"]].name));
    }
}

TEST_F (Editor, WithoutAudioTheTracksShowTheSongAsItWouldPlay)
{
    // No block has run (a stand-alone app without an audio device): after a
    // few of the processor's ticks the display holds bar 0 of the song.
    auto editor = open();
    auto& panel = editor->panel();
    pumpUntil ([this] { return host.processor().display().laneLength[grum::KICK] > 0; });
    panel.refresh();
    const auto v = host.processor().display();
    const auto expected = barFromTool (126, 0);
    ASSERT_TRUE (expected.isObject());
    EXPECT_FALSE (v.playing);
    EXPECT_EQ (v.currentBar, 0);
    EXPECT_EQ (v.stepMask[grum::KICK], 0x1111u); // four on the floor, not one empty cell
    EXPECT_EQ (v.laneLength[grum::KICK], 16);
    EXPECT_EQ (panel.readOut().style, juce::String::fromUTF8 (grum::kStyles[(int) expected["style"]].name));
    EXPECT_EQ (panel.readOut().density, juce::String::fromUTF8 ("TÄTHET ") + juce::String ((int) expected["density"]));

    // Another song while still quiet: shown within a few ticks.
    param ("seed").setValueNotifyingHost (param ("seed").convertTo0to1 (4242.0f));
    const auto other = barFromTool (4242, 0);
    pumpUntil ([this, &other] { return host.processor().display().barStyle == (int) other["style"]; });
    EXPECT_EQ (host.processor().display().barStyle, (int) other["style"]);
}

TEST_F (Editor, AStateLoadedWhileStoppedShowsItsSongAtOnce)
{
    play (20.5);
    host.playHead().setPlaying (false);
    host.render (512);
    ASSERT_FALSE (host.processor().isPlaying());
    auto editor = open();
    auto& panel = editor->panel();

    // A saved song of another seed, loaded while the transport stands still.
    GrumProcessor other;
    other.parameters().getParameter ("seed")->setValueNotifyingHost (param ("seed").convertTo0to1 (4242.0f));
    juce::MemoryBlock state;
    other.getStateInformation (state);
    host.processor().setStateInformation (state.getData(), (int) state.getSize());
    host.render (512); // a stopped block
    panel.refresh();

    const auto expected = barFromTool (4242, 20);
    ASSERT_TRUE (expected.isObject());
    const auto shown = panel.readOut();
    EXPECT_EQ (shown.style, juce::String::fromUTF8 (grum::kStyles[(int) expected["style"]].name));
    EXPECT_TRUE (shown.barAndKey.startsWith ("TAKT 21")) << shown.barAndKey;
    EXPECT_EQ (shown.arc, juce::String::fromUTF8 ("BÅGE ") + juce::String ((int) expected["arcIndex"] + 1));
    EXPECT_EQ (host.processor().display().phase, (int) expected["phase"]);
}

TEST_F (Editor, EveryStyleDescriptionFitsItsLineAndShowsWholeAsItsTooltip)
{
    for (const char* lang : { "sv", "en" })
    {
        saveLanguage (lang);
        auto editor = open();
        auto& panel = editor->panel();
        const auto header = panel.headerArea();
        const juce::Point<int> overLine (header.getX() + 200, header.getY() + 22 + 18 + 7), overStyle (header.getX() + 200, header.getY() + 30);
        for (int style = 0; style < grum::kNumStyles; ++style)
        {
            param ("stil").setValueNotifyingHost (param ("stil").convertTo0to1 ((float) style + 1.0f));
            play (1.0);
            panel.refresh();
            const auto line = panel.readOut().description;
            SCOPED_TRACE (line);
            EXPECT_TRUE (line.endsWith (juce::String (grum::kStyles[style].bpm) + " BPM"));
            // Narrowed as far as the header allows, the line fits the text column.
            EXPECT_LE (ui::font (9.5f).getStringWidthFloat (line) * GrumPanel::kNarrowestDescription, 340.0f);
            EXPECT_EQ (panel.tooltipAt (overLine), line);
            EXPECT_EQ (panel.tooltipAt (overStyle), "");
        }
    }
}

TEST_F (Editor, ARefreshTickThatChangesNothingRepaintsNothing)
{
    play (8.5);
    auto editor = open();
    auto& panel = editor->panel();
    // The notes just played flash the current cells; the flash fades out
    // within a second or so, and then a tick has nothing to redraw.
    auto settle = [&panel] {
        int last = 0;
        for (int tick = 1; tick <= 60; ++tick)
            if (panel.refresh() > 0)
                last = tick;
        return last;
    };
    EXPECT_LT (settle(), 40);
    EXPECT_EQ (panel.refresh(), 0);

    play (0.25); // the song moves on
    EXPECT_GT (panel.refresh(), 0);
    EXPECT_LT (settle(), 40);
    EXPECT_EQ (panel.refresh(), 0);

    // The status line: pins and hint while empty; a message replaces it.
    EXPECT_FALSE (panel.undoButton().isEnabled());
    EXPECT_TRUE (panel.status().isEmpty());
    panel.setStatus ("Kit: Test");
    EXPECT_EQ (panel.status(), "Kit: Test");
}
} // namespace

namespace
{
TEST_F (Editor, HeldPromptsWaitForTheirAnswerAndANewerOneReplacesTheOlder)
{
    auto editor = open();
    auto& panel = editor->panel();
    panel.holdPrompts (true);
    EXPECT_FALSE (panel.answerMenu (1));
    EXPECT_FALSE (panel.answerChooser ({}));

    std::vector<int> answers;
    juce::PopupMenu first, second;
    first.addItem (1, "a");
    second.addItem (7, "b");
    panel.showMenu (first, panel, [&] (int id) { answers.push_back (-id); });
    panel.showMenu (second, panel, [&] (int id) { answers.push_back (id); });
    ASSERT_NE (panel.pendingMenu(), nullptr);
    EXPECT_EQ (panel.pendingMenu()->menu.getNumItems(), 1);
    EXPECT_TRUE (panel.answerMenu (7));
    EXPECT_EQ (answers, std::vector<int> { 7 }); // only the newer menu answered
    EXPECT_EQ (panel.pendingMenu(), nullptr);

    // A menu whose answer opens a dialog: the dialog waits in turn.
    juce::Array<juce::File> chosen;
    int calls = 0;
    panel.showMenu (first, panel, [&] (int) {
        panel.openChooser ("t", {}, "*.mid", 0, [&] (const juce::Array<juce::File>& files) {
            chosen = files;
            ++calls;
        });
    });
    EXPECT_TRUE (panel.answerMenu (1));
    ASSERT_NE (panel.pendingChooser(), nullptr);
    EXPECT_EQ (panel.pendingChooser()->patterns, "*.mid");
    EXPECT_TRUE (panel.answerChooser ({})); // cancelled: nothing is called
    EXPECT_EQ (calls, 0);

    panel.showMenu (first, panel, [&] (int) { panel.openChooser ("t", {}, "*", 0, [&] (const juce::Array<juce::File>& files) { chosen = files, ++calls; }); });
    panel.answerMenu (1);
    EXPECT_TRUE (panel.answerChooser ({ juce::File ("/tmp/x.mid") }));
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (chosen, juce::Array<juce::File> { juce::File ("/tmp/x.mid") });
}
} // namespace
