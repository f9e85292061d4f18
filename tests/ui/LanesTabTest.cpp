// The BANOR tab: the ring's dots and playhead, the lane controls bound to
// their parameters both ways, the ring following the lane while the song
// plays (only while the tab is shown), and the lane die.

#include "EditorFixture.h"

#include "Parameters.h"

#include <set>

using namespace editor_tests;

namespace
{
// Turns a ring bitmask into the indices of its set bits, checking bits 0 to 31; for example,
// 0x1111 gives {0, 4, 8, 12}.
std::set<int> dotsOf (std::uint32_t mask)
{
    std::set<int> dots;
    for (int i = 0; i < 32; ++i)
        if (((mask >> i) & 1u) != 0)
            dots.insert (i);
    return dots;
}

// Builds {0, …, n-1}; it is empty for n ≤ 0.
std::set<int> everyDot (int n)
{
    std::set<int> dots;
    for (int i = 0; i < n; ++i)
        dots.insert (i);
    return dots;
}

// Checks dotCount and hitMask against a table: the hits spread as evenly as they can over the
// steps, shifted by the rotation modulo the length. For example, 8 steps with rotation 9 starts at
// step 1, so 2 hits land on {1, 5}.
TEST (BanaRing, HitDotsSpreadTheHitsOverTheStepsFromTheRotation)
{
    const struct
    {
        int steps, hits, rotation;
        // The expected number of dots drawn; it stays 1 when the lane has zero steps.
        int dots;
        std::set<int> lit;
    } cases[] = {
        { 16, 4, 0, 16, { 0, 4, 8, 12 } },
        { 16, 4, 1, 16, { 1, 5, 9, 13 } },
        { 8, 2, 9, 8, { 1, 5 } },         // a rotation past the length wraps
        { 5, 3, 0, 5, { 0, 2, 4 } },      // uneven: as evenly as it goes
        { 8, 12, 0, 8, everyDot (8) },    // more hits than steps: every dot
        { 32, 32, 3, 32, everyDot (32) }, // the longest lane, every bit
        { 16, 0, 0, 16, {} },             // no hits: small dots only
        { 1, 1, 0, 1, { 0 } },
        { 0, 2, 0, 1, { 0 } }, // no steps: one dot at the top
        { 0, 0, 0, 1, {} },
    };
    for (const auto& c : cases)
    {
        // Labels each failure with its steps/hits/rotation triple.
        SCOPED_TRACE (testing::Message() << c.steps << "/" << c.hits << "/" << c.rotation);
        EXPECT_EQ (BanaPanel::dotCount (c.steps), c.dots);
        EXPECT_EQ (dotsOf (BanaPanel::hitMask (c.steps, c.hits, c.rotation)), c.lit);
    }
}

// currentDot gives the step modulo the lane length while playing, and -1 when stopped or when the
// step is negative. A lane of zero steps keeps its single dot 0 lit, and step 1000003 checks that
// large counts wrap.
TEST (BanaRing, ThePlayheadShowsOnlyWhilePlayingAStartedLane)
{
    const struct
    {
        bool playing;
        std::int64_t step;
        int steps, dot;
    } cases[] = {
        { true, 21, 16, 5 }, { true, 0, 16, 0 }, { true, 7, 0, 0 }, { true, 1000003, 7, 1000003 % 7 }, { false, 21, 16, -1 }, // stopped
        { true, -1, 16, -1 },                                                                                                 // the lane has not started
    };
    for (const auto& c : cases)
        EXPECT_EQ (BanaPanel::currentDot (c.playing, c.step, c.steps), c.dot) << c.playing << " " << c.step << " " << c.steps;
}

// The eight lane panels are 145 wide on a 151 pitch starting at x 29, so lane 7 sits at 29 + 1057
// = 1086 and ends at 1231, inside the content area.
TEST_F (Editor, LanePanelsSitInTheirSlotsWithTheirControlsInPlace)
{
    auto editor = open();
    auto& panel = editor->panel();
    panel.showTab (GrumPanel::banor);
    for (int lane = 0; lane < 8; ++lane)
    {
        auto& b = panel.banaPanel (lane);
        EXPECT_EQ (b.lane(), lane);
        EXPECT_TRUE (b.isVisible());
        EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (29 + 151 * lane, 498, 145, 280));
    }
    const auto& b = panel.banaPanel (0);
    // Bounds are relative to the lane panel; lane 0 stands for all eight.
    const std::pair<const juce::Component*, juce::Rectangle<int>> places[] = {
        { &b.dice, { 119, 4, 20, 20 } },
        { &b.target, { 6, 74, 133, 22 } },
        { &b.track, { 6, 99, 133, 22 } },
        { &b.rate, { 6, 124, 133, 22 } },
        { &b.steps, { 6, 151, 133, 17 } },
        { &b.hits, { 6, 170, 133, 17 } },
        { &b.rotation, { 6, 189, 133, 17 } },
        { &b.depth, { 6, 210, 66, 66 } },
        { &b.decay, { 72, 210, 67, 66 } },
    };
    EXPECT_EQ (b.ringArea(), juce::Rectangle<int> (6, 4, 133, 66));
    // The square spans x 41 to 104, left of the die at 119.
    EXPECT_EQ (b.ringSquare(), juce::Rectangle<int> (41, 6, 63, 62)); // clear of the die
    for (const auto& [c, place] : places)
        EXPECT_EQ (c->getBounds(), place) << c->getName();

    // Leaving the tab hides the lane panels along with it.
    panel.showTab (GrumPanel::dirigent);
    EXPECT_FALSE (b.isVisible());
}

// Lanes 0 and 7 check both ends of the per-lane parameter ids.
TEST_F (Editor, LaneControlsMoveTheirParametersAndFollowAutomation)
{
    auto editor = open();
    auto& panel = editor->panel();
    panel.showTab (GrumPanel::banor);
    HostSide side;
    host.processor().addListener (&side);

    for (int lane : { 0, 7 })
    {
        auto& b = panel.banaPanel (lane);
        const auto id = [lane] (int which) { return params::laneParamId (lane, which); };
        SCOPED_TRACE (lane);

        const std::pair<juce::ComboBox*, int> combos[] = { { &b.target, params::mal }, { &b.track, params::spar }, { &b.rate, params::takt } };
        for (const auto& [box, which] : combos)
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (host.processor().parameters().getParameter (id (which)));
            ASSERT_NE (choice, nullptr);
            ASSERT_EQ (box->getNumItems(), choice->choices.size());
            EXPECT_EQ (box->getItemText (0), choice->choices[0]);
            // The next choice's 1-based item id, wrapping: index 2 of 4 gives 3 % 4 + 1 = 4, and
            // index 3 gives 1.
            const int pick = (choice->getIndex() + 1) % box->getNumItems() + 1;
            box->setSelectedId (pick, juce::sendNotificationSync);
            EXPECT_EQ (choice->getIndex(), pick - 1);
            // Each box drives its own parameter, so that parameter's count is exactly one gesture.
            EXPECT_EQ (side.begins[choice->getParameterIndex()], 1);
            // Normalized 0 is the first choice, so the box must show item id 1.
            choice->setValueNotifyingHost (0.0f);
            EXPECT_EQ (box->getSelectedId(), 1);
        }

        // The bars show their value with a prefix and take typed numbers.
        const struct
        {
            juce::Slider* slider;
            int which;
            float value;
            const char* shown;
        } bars[] = { { &b.steps, params::steg, 12.0f, "STEG 12" }, { &b.hits, params::slag, 0.0f, "SLAG 0" }, { &b.rotation, params::laneRot, 31.0f, "ROT 31" } };
        for (const auto& bar : bars)
        {
            auto& p = *host.processor().parameters().getParameter (id (bar.which));
            p.setValueNotifyingHost (p.convertTo0to1 (bar.value));
            EXPECT_EQ (bar.slider->getValue(), bar.value);
            EXPECT_EQ (bar.slider->getTextFromValue (bar.slider->getValue()), bar.shown);
            EXPECT_EQ (bar.slider->getValueFromText (bar.shown), bar.value);

            bar.slider->setValue (3.0, juce::sendNotificationSync); // what a drag ends with
            // Converts the normalized value back to its real range and rounds it, since the
            // parameter stores the value normalized.
            EXPECT_EQ (juce::roundToInt (p.convertFrom0to1 (p.getValue())), 3);
        }

        // Automation at 0.75 must move the knob, and setting the knob to 0.25's real value must
        // bring the parameter back to 0.25 normalized.
        for (auto [knob, which] : { std::pair<Knob*, int> { &b.depth, params::djup }, { &b.decay, params::decay } })
        {
            auto& p = *host.processor().parameters().getParameter (id (which));
            p.setValueNotifyingHost (0.75f);
            EXPECT_NEAR (knob->slider.getValue(), p.convertFrom0to1 (0.75f), 1e-4);
            knob->slider.setValue (p.convertFrom0to1 (0.25f), juce::sendNotificationSync);
            EXPECT_NEAR (p.getValue(), 0.25f, 1e-4f);
        }
    }
    host.processor().removeListener (&side);
}

TEST_F (Editor, TheRingShowsTheLanesSettingsAndWhereItPlays)
{
    // Ids are 1-based, so "b2" belongs to banaPanel(1).
    host.set ("b2mal", 0.0f); // "Av"
    host.set ("b2steg", 16.0f);
    host.set ("b2slag", 4.0f);
    host.set ("b2rot", 1.0f);
    auto editor = open();
    auto& panel = editor->panel();
    panel.showTab (GrumPanel::banor);
    auto& off = panel.banaPanel (1);

    auto view = off.ringView();
    EXPECT_EQ (view.dots, 16);
    // 4 hits over 16 steps with rotation 1 light every fourth dot from 1.
    EXPECT_EQ (dotsOf (view.hits), (std::set<int> { 1, 5, 9, 13 }));
    EXPECT_EQ (view.current, -1); // stopped
    EXPECT_FALSE (view.on);

    // A lane that is off still shows where it would be, without a glow.
    play (2.3);
    // Two bars in, lane 2 has started, so its step is non-negative.
    panel.refresh();
    const auto v = host.processor().display();
    ASSERT_GE (v.laneStep[1], 0);
    view = off.ringView();
    EXPECT_EQ (view.current, (int) (v.laneStep[1] % 16));
    // The lane is off, so it shows a playhead but never a glow.
    EXPECT_EQ (view.glow, 0);

    // A lane that plays lights up while its output is up.
    auto& on = panel.banaPanel (0);
    EXPECT_TRUE (on.ringView().on);
    bool glowed = false;
    // Plays in 1/32-bar ticks for up to two bars, checking at each tick that the glow tracks the
    // lane's level above 0.01.
    for (int i = 0; i < 64 && ! glowed; ++i)
    {
        play (1.0 / 32.0);
        panel.refresh();
        glowed = on.ringView().glow > 0;
        EXPECT_EQ (glowed, host.processor().display().laneLevel[0] > 0.01f);
    }
    EXPECT_TRUE (glowed);

    // Stopping takes the playhead away.
    host.playHead().setPlaying (false);
    // One stopped block lets the processor publish that the transport has stopped.
    host.render (512);
    panel.refresh();
    EXPECT_EQ (off.ringView().current, -1);
}

TEST_F (Editor, TheRingShowsTheRotationAnotherLaneAdds)
{
    // Lane 1 turns lane 2 on every one of its hits; lane 2 has one hit.
    for (const auto& [id, value] : { std::pair<const char*, float> { "b1mal", 11.0f }, { "b1steg", 16.0f }, { "b1slag", 3.0f }, { "b1rot", 0.0f }, { "b1takt", 1.0f }, { "b2mal", 1.0f }, { "b2steg", 16.0f }, { "b2slag", 1.0f }, { "b2rot", 0.0f } })
        host.set (id, value);
    auto editor = open();
    auto& panel = editor->panel();
    panel.showTab (GrumPanel::banor);

    int extra = 0;
    // Plays quarter bars, at most ten bars in all, until the rotation added to lane 2 is no longer
    // a multiple of 16, so that its single hit visibly moves.
    for (int i = 0; i < 40 && extra % 16 == 0; ++i)
    {
        play (0.25);
        extra = host.processor().display().laneRotation[1];
    }
    ASSERT_NE (extra % 16, 0) << "lane 1 never turned lane 2";
    panel.refresh();
    // Lane 2's own rotation is 0, so its single hit sits at the added rotation modulo 16.
    EXPECT_EQ (dotsOf (panel.banaPanel (1).ringView().hits), (std::set<int> { extra % 16 }));
    // 3 hits spread over 16 steps; the source lane's ring is unaffected by what it does to lane 2.
    EXPECT_EQ (dotsOf (panel.banaPanel (0).ringView().hits), (std::set<int> { 0, 6, 11 }));
}

TEST_F (Editor, RingsRepaintOnlyWhileTheLanesTabIsShownAndSomethingMoved)
{
    play (4.5);
    auto editor = open();
    auto& panel = editor->panel();
    panel.showTab (GrumPanel::banor);
    // Sixty ticks let the flash of the notes just played fade out, so later ticks have nothing
    // left to redraw.
    auto settle = [&panel] {
        for (int tick = 0; tick < 60; ++tick)
            panel.refresh();
    };
    settle();
    EXPECT_EQ (panel.refresh(), 0);

    play (0.25);
    panel.refresh();
    bool ringRepainted = false;
    for (int lane = 0; lane < 8; ++lane)
    {
        const auto& b = panel.banaPanel (lane);
        // ringSquare is local to the lane panel, so it is shifted by the panel's position into the
        // coordinates of lastInvalidated.
        ringRepainted = ringRepainted || panel.lastInvalidated().containsRectangle (b.ringSquare() + b.getPosition());
    }
    EXPECT_TRUE (ringRepainted);

    panel.showTab (GrumPanel::dirigent);
    settle();
    play (0.25);
    panel.refresh();
    // With the lanes tab hidden, the moving song must invalidate nothing in the content area.
    EXPECT_FALSE (panel.lastInvalidated().intersects (panel.contentArea()));
}

TEST_F (Editor, TheLaneDieRerollsItsLaneAndSaysSo)
{
    auto editor = open();
    auto& panel = editor->panel();
    panel.showTab (GrumPanel::banor);
    HostSide side;
    host.processor().addListener (&side);
    // pressButton returns only after the click's queued work has run.
    pressButton (panel.banaPanel (2).dice);
    host.processor().removeListener (&side);

    // The status names the lane 1-based: panel 2 is the third lane.
    EXPECT_EQ (panel.status(), juce::String::fromUTF8 ("Bana 3 slumpad."));
    for (int which = 0; which < params::kNumLaneParams; ++which)
    {
        // The die begins a gesture on every parameter of its own lane and on none of the next
        // lane's; toRawUTF8 is there because indexOf takes a C string.
        EXPECT_EQ (side.begins[indexOf (params::laneParamId (2, which).toRawUTF8())], 1) << which;
        EXPECT_EQ (side.begins[indexOf (params::laneParamId (3, which).toRawUTF8())], 0) << which;
    }
}
} // namespace
