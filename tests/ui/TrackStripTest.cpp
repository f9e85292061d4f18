// The track strip through the real editor: the row layout, each control, the
// sound, effect and macro menus answered by code (the panel holds them), and
// refreshSlots' texts, colours and tooltips. Hosted plug-ins are GRUM's own
// LV2 test plug-ins (one bundle with the sine instrument and the gain effect);
// favourites go to a scratch file, never the user's.

#include "EditorFixture.h"

#include "host/HostRack.h"
#include "host/PluginDiscovery.h"
#include "samples/SampleLibrary.h"
#include "ui/Sprak.h"

#include <cstdlib>
#include <set>
#include <utility>

using namespace editor_tests;
using namespace GrumColours;

namespace
{
const juce::String kSine = "https://dovhammar.se/plugins/test/sine";
const juce::String kGain = "https://dovhammar.se/plugins/test/gain";
const juce::File kBundle = juce::File (GRUM_TEST_LV2_FOLDER).getChildFile ("GrumTestPlugins.lv2");

struct Item
{
    int id = 0;
    juce::String text;
    bool ticked = false, enabled = true, header = false;
    const juce::PopupMenu* sub = nullptr;
};

std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        if (i.isSeparator)
            continue;
        items.push_back ({ i.itemID, i.text, i.isTicked, i.isEnabled, i.isSectionHeader, i.subMenu.get() });
    }
    return items;
}

// Non-ASCII test texts are UTF-8.
juce::String u (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// The item with this text (searching submenus too), or a default Item with id -1.
Item find (const juce::PopupMenu& menu, const juce::String& text)
{
    for (const auto& i : itemsOf (menu))
    {
        if (i.text == text)
            return i;
        if (i.sub != nullptr)
            if (auto inner = find (*i.sub, text); inner.id != -1)
                return inner;
    }
    Item none;
    none.id = -1;
    return none;
}

// Every ticked item's id, submenus included.
std::vector<int> ticked (const juce::PopupMenu& menu)
{
    std::vector<int> ids;
    for (const auto& i : itemsOf (menu))
    {
        if (i.ticked)
            ids.push_back (i.id);
        if (i.sub != nullptr)
            for (int id : ticked (*i.sub))
                ids.push_back (id);
    }
    return ids;
}

juce::Colour colourOf (juce::Button& b)
{
    return b.findColour (juce::TextButton::buttonColourId);
}

class Strip : public Editor
{
protected:
    void SetUp() override
    {
        Editor::SetUp();
        setenv ("LV2_PATH", GRUM_TEST_LV2_FOLDER, 1);
        HostRack::Favorites::overrideFile (favorites.getFile());
        editor = open();
    }
    void TearDown() override
    {
        editor.reset();
        HostRack::Favorites::overrideFile ({});
        favorites.getFile().deleteFile();
        Editor::TearDown();
    }
    GrumPanel& panel() { return editor->panel(); }
    HostRack& rack() { return host.processor().hostRack(); }
    void hostOn (int track, const juce::String& uri, bool effect)
    {
        juce::PluginDescription d;
        ASSERT_EQ (rack().describe (uri, d), "");
        ASSERT_EQ (rack().loadDescription (track, d, {}, effect), "");
        panel().refreshSlots();
    }
    // Opens the track's sound menu through its button and returns the held menu.
    const juce::PopupMenu& soundMenu (int t)
    {
        panel().holdPrompts (true);
        panel().strip (t).sound.triggerClick();
        EXPECT_TRUE (pumpUntil ([this] { return panel().pendingMenu() != nullptr; }));
        EXPECT_EQ (panel().pendingMenu()->target, &panel().strip (t).sound);
        return panel().pendingMenu()->menu;
    }
    const juce::PopupMenu& effectMenu (int t)
    {
        panel().holdPrompts (true);
        panel().strip (t).fx.triggerClick();
        EXPECT_TRUE (pumpUntil ([this] { return panel().pendingMenu() != nullptr; }));
        EXPECT_EQ (panel().pendingMenu()->target, &panel().strip (t).fx);
        return panel().pendingMenu()->menu;
    }

    juce::TemporaryFile favorites { ".xml" };
    std::unique_ptr<GrumEditor> editor;
};

//==============================================================================
TEST_F (Strip, RowsAreLaidOutAsPlannedAndShowOnEveryTab)
{
    auto& p = panel();
    for (int t : { 0, 5 })
    {
        SCOPED_TRACE (t);
        const int y = 162 + 46 * t;
        auto& row = p.strip (t);
        EXPECT_EQ (p.rowArea (t), juce::Rectangle<int> (24, y, 1212, 46));
        EXPECT_EQ (p.activityArea (t), juce::Rectangle<int> (140, y, 508, 46));
        EXPECT_EQ (row.las.getBounds(), juce::Rectangle<int> (88, y + 12, 44, 22));
        EXPECT_EQ (row.eko.getBounds(), juce::Rectangle<int> (656, y + 1, 52, 46));
        EXPECT_EQ (row.niv.getBounds(), juce::Rectangle<int> (710, y + 1, 52, 46));
        EXPECT_EQ (row.sound.getBounds(), juce::Rectangle<int> (770, y + 10, 148, 26));
        EXPECT_EQ (p.trackDie (t).getBounds(), juce::Rectangle<int> (923, y + 12, 22, 22));
        EXPECT_EQ (row.fx.getBounds(), juce::Rectangle<int> (950, y + 10, 62, 26));
        EXPECT_EQ (row.visa.getBounds(), juce::Rectangle<int> (1016, y + 10, 48, 26));
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ (row.macros[(size_t) m].getBounds(), juce::Rectangle<int> (1070 + 42 * m, y + 10, 38, 26));
    }
    for (int tab : { 0, 1, 2 })
    {
        p.showTab (tab);
        for (int t = 0; t < 6; ++t)
        {
            auto& row = p.strip (t);
            for (juce::Component* c : std::initializer_list<juce::Component*> { &row.las, &row.niv, &row.eko, &row.sound, &p.trackDie (t),
                                                                                &row.fx, &row.visa, &row.macros[0], &row.macros[3] })
                EXPECT_TRUE (c->isVisible()) << "tab " << tab << " track " << t;
        }
    }
}

TEST_F (Strip, LockAndKnobsMoveTheirTrackParametersAsGestures)
{
    HostSide side;
    host.processor().addListener (&side);
    auto& row = panel().strip (grum::PERC);

    row.las.triggerClick();
    pumpUntil ([this] { return param ("las3").getValue() > 0.5f; });
    EXPECT_GT (param ("las3").getValue(), 0.5f);
    EXPECT_EQ (side.begins[indexOf ("las3")], 1);
    param ("las3").setValueNotifyingHost (0.0f); // automation turns it off again
    EXPECT_FALSE (row.las.getToggleState());

    for (auto [knob, id] : { std::pair { &row.niv, "lvl3" }, std::pair { &row.eko, "eko3" } })
    {
        SCOPED_TRACE (id);
        auto& s = knob->slider;
        const float cx = (float) s.getWidth() / 2.0f, cy = (float) s.getHeight() / 2.0f;
        const float before = param (id).getValue();
        s.mouseDown (clickAt (s, cx, cy));
        s.mouseDrag (clickAt (s, cx, cy - 30.0f));
        s.mouseUp (clickAt (s, cx, cy - 30.0f));
        EXPECT_GT (param (id).getValue(), before);
        EXPECT_EQ (side.begins[indexOf (id)], 1);
        EXPECT_EQ (side.ends[indexOf (id)], 1);
    }
    EXPECT_EQ (row.niv.slider.findColour (juce::Slider::rotarySliderFillColourId), laneColour (grum::PERC));
    EXPECT_EQ (row.eko.slider.findColour (juce::Slider::rotarySliderFillColourId), cold);
    host.processor().removeListener (&side);
}

//==============================================================================
TEST_F (Strip, SoundMenuListsTheTracksChoicesInOrder)
{
    const auto names = SampleLibrary::get().names();
    const auto& menu = soundMenu (grum::BAS);
    const auto items = itemsOf (menu);
    ASSERT_GE (items.size(), 19u);
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, u ("BAS  ·  kit ") + juce::String::fromUTF8 (grum::kKits[host.processor().kitInForceIndex()].name));
    EXPECT_EQ (items[1].id, 10);
    EXPECT_TRUE (items[1].ticked); // the track follows its kit
    EXPECT_EQ (items[2].text, "GRUMs synt");
    ASSERT_NE (items[3].sub, nullptr);
    const auto recipes = itemsOf (*items[3].sub);
    ASSERT_EQ (recipes.size(), 10u);
    EXPECT_EQ (recipes[0].text, "HYPNOS");
    EXPECT_EQ (recipes[9].id, 2009);
    EXPECT_EQ (items[4].id, 12);
    // One submenu per category, in table order, an empty one too.
    for (int c = 0; c < kNumSampleCategories; ++c)
    {
        const auto& item = items[(size_t) (5 + c)];
        EXPECT_EQ (item.text, juce::String::fromUTF8 (kSampleCategories[c].name));
        ASSERT_NE (item.sub, nullptr);
        EXPECT_TRUE (item.enabled);
        for (const auto& sample : itemsOf (*item.sub))
            EXPECT_EQ (SampleLibrary::categoryOf (names[sample.id - 1000]), kSampleCategories[c].code);
    }
    const int kick = names.indexOf ("K29_Stad_Kick_F");
    ASSERT_GE (kick, 0);
    EXPECT_EQ (find (menu, "Stad Kick F").id, 1000 + kick);
    EXPECT_EQ (items[16].text, "Favoriter");
    EXPECT_FALSE (items[16].enabled); // nothing remembered yet
    EXPECT_EQ (items[17].text, "VALSGROPEN");
    EXPECT_EQ (items[17].enabled, ! HostRack::findSiblings (false).isEmpty());
    // The installed plug-ins, or word that the search for them is under way.
    EXPECT_TRUE (items[18].text == "Installerade" || items[18].text == "Letar efter installerade plugins...") << items[18].text;
    EXPECT_EQ (items.back().id, 1); // no plug-in: loading is the last item
    EXPECT_EQ (items.back().text, "Ladda VST3/LV2...");
    EXPECT_EQ (find (menu, "Knuffa pluggens rattar lite").id, -1);
    panel().answerMenu (0); // dismissed: nothing changes
    EXPECT_EQ (host.processor().laneSource (grum::BAS), "");
    EXPECT_EQ (panel().status(), "");
}

TEST_F (Strip, SoundMenuChoicesSetTheSourceTickItAndReport)
{
    const auto names = SampleLibrary::get().names();
    const int sample = names.indexOf ("B21_Techno_Bas_F");
    ASSERT_GE (sample, 0);
    auto& proc = host.processor();
    struct Case
    {
        int id;
        const char* wantSource; // prefix
        bool reports;
    };
    const Case cases[] = {
        { 11, "synt", false },
        { 2003, "grum:3:", true },
        { 1000 + sample, "B21_Techno_Bas_F", true },
        { 10, "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        panel().setStatus ({});
        soundMenu (grum::BAS);
        panel().answerMenu (c.id);
        const auto source = proc.laneSource (grum::BAS);
        EXPECT_TRUE (source.startsWith (c.wantSource)) << source;
        EXPECT_EQ (source.isEmpty(), c.id == 10);
        const auto name = proc.laneSoundName (grum::BAS);
        if (c.reports)
        {
            EXPECT_TRUE (panel().status().startsWith ("BAS: " + name)) << panel().status();
        }
        else
        {
            EXPECT_EQ (panel().status(), "");
        }
        // The button shows the sound at once, coloured as a chosen sound.
        EXPECT_EQ (panel().strip (grum::BAS).sound.getButtonText(), name.toUpperCase() + " ▾");
        EXPECT_EQ (colourOf (panel().strip (grum::BAS).sound), source.isEmpty() ? raised : sodiumDk.darker (0.6f));
        const auto ticks = ticked (soundMenu (grum::BAS));
        EXPECT_EQ (ticks, std::vector<int> { c.id });
        panel().answerMenu (0);
    }

    // The recipe's variant is a number 1-999, drawn again on each choice.
    soundMenu (grum::BAS);
    panel().answerMenu (2003);
    const int variant = proc.laneSource (grum::BAS).fromLastOccurrenceOf (":", false, false).getIntValue();
    EXPECT_GE (variant, 1);
    EXPECT_LE (variant, 999);
    EXPECT_TRUE (panel().status().endsWith (u (". Tärningen ger nya varianter.")));

    // A new sound of the same kind, from the menu and from the die.
    for (int round = 0; round < 2; ++round)
    {
        panel().setStatus ({});
        if (round == 0)
        {
            soundMenu (grum::KICK);
            panel().answerMenu (12);
        }
        else
        {
            panel().trackDie (grum::KICK).triggerClick();
            pumpUntil ([this] { return panel().status().isNotEmpty(); });
        }
        EXPECT_NE (proc.laneSource (grum::KICK), "");
        EXPECT_EQ (panel().status(), "KICK: " + proc.laneSoundName (grum::KICK));
    }
}

//==============================================================================
TEST_F (Strip, HostedInstrumentTurnsTheMenuIntoPluginCommands)
{
    hostOn (grum::BAS, kSine, false);
    auto& row = panel().strip (grum::BAS);
    EXPECT_EQ (row.sound.getButtonText(), "GRUM TEST SINE ▾");
    EXPECT_EQ (colourOf (row.sound), coldDk.darker (0.5f));
    EXPECT_TRUE (row.visa.isEnabled());

    const auto& menu = soundMenu (grum::BAS);
    EXPECT_TRUE (ticked (menu).empty()); // nothing of GRUM's own plays
    EXPECT_EQ (find (menu, "Ta bort pluggen GRUM Test Sine").id, 2);
    EXPECT_FALSE (find (menu, u ("Ångra slumpen")).enabled);
    panel().answerMenu (20);
    EXPECT_TRUE (panel().status().endsWith (u ("1 ratt knuffad. Ångra finns i menyn."))) << panel().status(); // Level is left alone
    EXPECT_GE (panel().status().getIntValue(), 1);
    EXPECT_TRUE (find (soundMenu (grum::BAS), u ("Ångra slumpen")).enabled);

    panel().answerMenu (22);
    EXPECT_EQ (panel().status(), "Slumpen ångrad.");
    EXPECT_FALSE (rack().slot (grum::BAS, false).hasUndo());
    EXPECT_FALSE (find (soundMenu (grum::BAS), u ("Ångra slumpen")).enabled);

    panel().answerMenu (23);
    EXPECT_EQ (panel().status(), "1 ratt kopplad till M1–M4.");
    EXPECT_EQ (colourOf (row.macros[0]), coldDk);
    soundMenu (grum::BAS);
    panel().answerMenu (23); // nothing left to link: the mappings stay
    EXPECT_EQ (panel().status(), "Hittade inga lediga rattar med kända namn. Koppla själv med M1–M4.");
    EXPECT_FALSE (rack().slot (grum::BAS, false).macros[0].empty());

    // The die nudges the plug-in and leaves the track's own sound alone.
    panel().trackDie (grum::BAS).triggerClick();
    pumpUntil ([this] { return panel().status().startsWith ("GRUM Test Sine: "); });
    EXPECT_TRUE (panel().status().endsWith (u ("1 ratt knuffad. Ångra finns i menyn."))) << panel().status(); // Level is left alone
    EXPECT_EQ (host.processor().laneSource (grum::BAS), "");
    EXPECT_TRUE (rack().slot (grum::BAS, false).hasUndo());

    // A sound of GRUM's own takes the track back; the menu then ticks it.
    const int sample = SampleLibrary::get().names().indexOf ("B21_Techno_Bas_F");
    soundMenu (grum::BAS);
    panel().answerMenu (1000 + sample);
    EXPECT_FALSE (rack().slot (grum::BAS, false).loaded());
    EXPECT_EQ (host.processor().laneSource (grum::BAS), "B21_Techno_Bas_F");
    EXPECT_EQ (ticked (soundMenu (grum::BAS)), std::vector<int> { 1000 + sample });
    panel().answerMenu (0);
    EXPECT_FALSE (row.visa.isEnabled());

    hostOn (grum::BAS, kSine, false);
    soundMenu (grum::BAS);
    panel().answerMenu (2);
    EXPECT_FALSE (rack().slot (grum::BAS, false).loaded());
    EXPECT_EQ (row.sound.getButtonText(), host.processor().laneSoundName (grum::BAS).toUpperCase() + " ▾");
}

TEST_F (Strip, LoadingABundleTakesTheKindTheSlotWants)
{
    // The sound menu's "Ladda VST3/LV2...": a chooser for bundles, files or
    // folders, opening in the user's plug-in folder where there is one.
    EXPECT_EQ (find (soundMenu (grum::BAS), "Ladda VST3/LV2...").id, 1);
    panel().answerMenu (1);
    const auto* chooser = panel().pendingChooser();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->title, "Välj plugin för BAS");
    EXPECT_EQ (chooser->patterns, "*.vst3;*.lv2");
    EXPECT_EQ (chooser->start, PluginDiscovery::chooserFolder());
    EXPECT_NE (chooser->flags & juce::FileBrowserComponent::canSelectDirectories, 0);
    panel().answerChooser ({}); // cancelled
    EXPECT_FALSE (rack().slot (grum::BAS, false).loaded());
    EXPECT_EQ (panel().status(), "");

    // The bundle holds two instruments: the user picks one, by name.
    soundMenu (grum::BAS);
    panel().answerMenu (1);
    panel().answerChooser ({ kBundle });
    ASSERT_NE (panel().pendingMenu(), nullptr);
    const auto instruments = itemsOf (panel().pendingMenu()->menu);
    ASSERT_EQ (instruments.size(), 3u);
    EXPECT_TRUE (instruments[0].header);
    EXPECT_EQ (instruments[0].text, "GrumTestPlugins.lv2");
    EXPECT_EQ (instruments[1].text, "GRUM Test Bad");
    EXPECT_EQ (instruments[2].text, "GRUM Test Sine");
    panel().answerMenu (instruments[2].id);
    const auto& bas = rack().slot (grum::BAS, false);
    ASSERT_TRUE (bas.loaded()) << panel().status();
    EXPECT_EQ (bas.description().fileOrIdentifier, kSine);
    EXPECT_EQ (panel().status(), "GRUM Test Sine spelar nu BAS. 1 ratt kopplad till M1–M4 automatiskt: dirigenten och banorna rör den.");

    EXPECT_EQ (find (effectMenu (grum::STAB), "Ladda effekt (VST3/LV2)...").id, 1);
    panel().answerMenu (1);
    ASSERT_NE (panel().pendingChooser(), nullptr);
    EXPECT_EQ (panel().pendingChooser()->title, "Välj effekt för STAB");
    panel().answerChooser ({ kBundle });
    const auto& stab = rack().slot (grum::STAB, true);
    ASSERT_TRUE (stab.loaded()) << panel().status();
    EXPECT_EQ (stab.description().fileOrIdentifier, kGain); // the bundle's effect
    EXPECT_EQ (panel().status(), "GrumTestPlugins ligger nu efter STAB. FX-menyn: VISA, knuffa eller slumpa rattarna.");
    EXPECT_EQ (panel().strip (grum::STAB).fx.getButtonText(), "GRUM TES"); // cut to 8 characters
    EXPECT_EQ (colourOf (panel().strip (grum::STAB).fx), coldDk.darker (0.5f));

    // A bundle with only an effect, loaded as an instrument: the effect is
    // taken, and with nothing to link the status says how to link by hand.
    const juce::TemporaryFile scratch;
    const auto onlyGain = scratch.getFile().getChildFile ("OnlyGain.lv2");
    ASSERT_TRUE (onlyGain.createDirectory());
    ASSERT_TRUE (onlyGain.getChildFile ("manifest.ttl").replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n<" + kGain + "> a lv2:Plugin .\n"));
    panel().loadPlugin (grum::KICK, false, onlyGain);
    EXPECT_EQ (rack().slot (grum::KICK, false).description().fileOrIdentifier, kGain);
    EXPECT_EQ (panel().status(), "OnlyGain spelar nu KICK. Tryck M1–M4 och vrid en ratt för att koppla dirigenten.");
    scratch.getFile().deleteRecursively();

    // A file without a plug-in: the slot keeps what it had.
    const juce::TemporaryFile text (".txt");
    ASSERT_TRUE (text.getFile().replaceWithText ("no plug-in here"));
    panel().loadPlugin (grum::STAB, true, text.getFile());
    EXPECT_EQ (panel().status(), "Hittade inget plugin i filen.");
    EXPECT_EQ (stab.description().fileOrIdentifier, kGain);
}

// Debian's mda bundle declares 36 plug-ins with a prefix: the sound menu's
// file path offers its instruments, and the one picked plays the track.
TEST_F (Strip, TheFilePathLoadsJx10FromTheMdaBundle)
{
    const juce::File mda ("/usr/lib/lv2/mda.lv2");
    ASSERT_TRUE (mda.isDirectory()) << "install mda-lv2 (make deps)";
    soundMenu (grum::BAS);
    panel().answerMenu (1);
    ASSERT_TRUE (panel().answerChooser ({ mda }));

    const auto* choice = panel().pendingMenu();
    ASSERT_NE (choice, nullptr);
    EXPECT_EQ (choice->target, &panel().strip (grum::BAS).sound);
    const auto jx10 = find (choice->menu, "MDA JX10");
    ASSERT_NE (jx10.id, -1);
    EXPECT_NE (find (choice->menu, "MDA DX10").id, -1);
    EXPECT_EQ (find (choice->menu, "MDA Overdrive").id, -1); // an effect: not for the sound slot
    panel().answerMenu (jx10.id);
    const auto& bas = rack().slot (grum::BAS, false);
    ASSERT_TRUE (bas.loaded()) << panel().status();
    EXPECT_EQ (bas.description().fileOrIdentifier, "http://drobilla.net/plugins/mda/JX10");
    EXPECT_TRUE (panel().status().startsWith ("MDA JX10 spelar nu BAS. ")) << panel().status();

    // It plays BAS's notes.
    for (int t = 0; t < grum::kNumLanes; ++t)
        ASSERT_EQ (host.set ("lvl" + juce::String (t), t == grum::BAS ? 1.0f : 0.0f), "");
    host.collectAudio = true;
    host.playHead().seek (16 * 4);
    play (2.0);
    EXPECT_GT (host.audio.getRMSLevel (0, 0, host.audio.getNumSamples()), 0.001f);

    // Dismissing the choice loads nothing.
    soundMenu (grum::KICK);
    panel().answerMenu (1);
    panel().answerChooser ({ mda });
    ASSERT_NE (panel().pendingMenu(), nullptr);
    panel().answerMenu (0);
    EXPECT_FALSE (rack().slot (grum::KICK, false).loaded());
}

// The search for installed plug-ins starts with the editor. Here it is held
// up at a VST3 bundle (the module lock is taken) until the test lets it go.
class StripWhileSearching : public Strip
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (vst3.getFile().getChildFile ("Empty.vst3").createDirectory());
        setenv ("VST3_PATH", vst3.getFile().getFullPathName().toRawUTF8(), 1);
        PluginDiscovery::moduleLock().lock();
        held = true;
        Strip::SetUp();
    }
    void TearDown() override
    {
        release();
        Strip::TearDown();
        unsetenv ("VST3_PATH");
        vst3.getFile().deleteRecursively();
    }
    void release()
    {
        if (std::exchange (held, false))
            PluginDiscovery::moduleLock().unlock();
    }
    juce::TemporaryFile vst3;
    bool held = false;
};

// What is installed, by maker: instruments in the sound menu, effects in
// the effect menu, GRUM in neither; an item loads its plug-in.
TEST_F (StripWhileSearching, InstalledPluginsAreOfferedByMaker)
{
    // A menu opened while the search runs opens at once and says so.
    EXPECT_FALSE (find (soundMenu (grum::KICK), "Letar efter installerade plugins...").enabled);
    EXPECT_EQ (find (panel().pendingMenu()->menu, "Installerade").id, -1);
    panel().answerMenu (0);
    release();
    ASSERT_TRUE (rack().installedPlugins().waitUntilReady (120000));

    const auto& sound = soundMenu (grum::KICK);
    const auto installed = find (sound, "Installerade");
    ASSERT_NE (installed.sub, nullptr);
    EXPECT_TRUE (installed.enabled);
    std::vector<juce::String> makers;
    for (const auto& maker : itemsOf (*installed.sub))
        makers.push_back (maker.text);
    EXPECT_NE (std::find (makers.begin(), makers.end(), "David Robillard"), makers.end()); // mda's maker
    EXPECT_EQ (makers.back(), u ("Okänd tillverkare"));                                    // the test bundle names none
    EXPECT_EQ (find (*installed.sub, "MDA Overdrive").id, -1);
    EXPECT_EQ (find (*installed.sub, "GRUM").id, -1);
    const auto jx10 = find (*installed.sub, "MDA JX10");
    ASSERT_GE (jx10.id, 5000);
    panel().answerMenu (jx10.id);
    ASSERT_TRUE (rack().slot (grum::KICK, false).loaded());
    EXPECT_EQ (rack().slot (grum::KICK, false).description().fileOrIdentifier, "http://drobilla.net/plugins/mda/JX10");
    EXPECT_EQ (panel().status(), "MDA JX10 laddad.");

    const auto overdrive = find (effectMenu (grum::HAT), "MDA Overdrive");
    ASSERT_GE (overdrive.id, 5000);
    EXPECT_EQ (find (panel().pendingMenu()->menu, "MDA JX10").id, -1);
    EXPECT_NE (find (panel().pendingMenu()->menu, "GRUM Test Gain").id, -1);
    panel().answerMenu (overdrive.id);
    EXPECT_EQ (rack().slot (grum::HAT, true).description().name, "MDA Overdrive");
}

TEST_F (Strip, FavouritesAreListedPerKindAndLoaded)
{
    hostOn (grum::BAS, kSine, false);
    hostOn (grum::STAB, kGain, true);

    auto favourite = find (soundMenu (grum::KICK), "GRUM Test Sine");
    EXPECT_EQ (favourite.id, 3000);
    EXPECT_EQ (find (panel().pendingMenu()->menu, "GRUM Test Gain").id, -1); // effects are the other kind
    panel().answerMenu (3000);
    ASSERT_TRUE (rack().slot (grum::KICK, false).loaded());
    EXPECT_EQ (panel().status(), "GRUM Test Sine laddad.");
    EXPECT_FALSE (rack().slot (grum::KICK, false).macros[0].empty()); // auto-linked

    EXPECT_EQ (find (effectMenu (grum::HAT), "GRUM Test Gain").id, 3000);
    panel().answerMenu (3000);
    EXPECT_EQ (rack().slot (grum::HAT, true).description().fileOrIdentifier, kGain);

    // An id past the end of the list (it shrank meanwhile) does nothing.
    panel().setStatus ({});
    EXPECT_TRUE (panel().handlePluginItem (grum::CLICK, false, 3050));
    EXPECT_FALSE (rack().slot (grum::CLICK, false).loaded());
    EXPECT_EQ (panel().status(), "");
    EXPECT_FALSE (panel().handlePluginItem (grum::CLICK, false, 7));
}

TEST_F (Strip, EffectMenuShowsNudgesAndRemovesTheEffect)
{
    auto items = itemsOf (effectMenu (grum::STAB));
    EXPECT_EQ (items[0].text, "EFFEKT PÅ STAB");
    EXPECT_EQ (items.back().id, 1);
    panel().answerMenu (0);

    hostOn (grum::STAB, kGain, true);
    const auto& menu = effectMenu (grum::STAB);
    items = itemsOf (menu);
    EXPECT_EQ (items[0].text, "EFFEKT PÅ STAB  ·  GRUM Test Gain");
    std::vector<int> ids;
    for (const auto& i : items)
        ids.push_back (i.id);
    EXPECT_EQ (std::vector<int> (ids.end() - 6, ids.end()), (std::vector<int> { 1, 5, 20, 21, 22, 2 }));
    EXPECT_FALSE (find (menu, u ("Ångra slumpen")).enabled);

    panel().answerMenu (21);
    EXPECT_TRUE (panel().status().endsWith (u (" rattar slumpade. Ångra finns i menyn."))) << panel().status();
    if (std::getenv ("GRUM_WINDOW_TESTS") != nullptr) // a window needs a window manager
    {
        effectMenu (grum::STAB);
        panel().answerMenu (5);
        EXPECT_NE (rack().slot (grum::STAB, true).window(), nullptr);
    }
    effectMenu (grum::STAB);
    panel().answerMenu (2);
    EXPECT_FALSE (rack().slot (grum::STAB, true).loaded());
    EXPECT_EQ (panel().strip (grum::STAB).fx.getButtonText(), "FX ▾");
    EXPECT_EQ (colourOf (panel().strip (grum::STAB).fx), raised);
}

//==============================================================================
TEST_F (Strip, MacroButtonsLearnBlinkAndUnlink)
{
    auto& row = panel().strip (grum::BAS);
    const auto unmappedTip = juce::String::fromUTF8 ("Klicka, vrid sedan en ratt i pluggen: dirigenten tar över den. M1 följer energin.");
    // Without a plug-in the macros and VISA are off, and a click does nothing.
    for (auto& b : row.macros)
    {
        EXPECT_FALSE (b.isEnabled());
        EXPECT_EQ (colourOf (b), raised);
        EXPECT_EQ (b.getTooltip(), unmappedTip);
    }
    EXPECT_FALSE (row.visa.isEnabled());
    panel().macroClicked (grum::BAS, 1);
    EXPECT_EQ (rack().slot (grum::BAS, false).learn.load(), -1);

    hostOn (grum::BAS, kSine, false);
    ASSERT_TRUE (row.macros[1].isEnabled());
    row.macros[1].triggerClick();
    pumpUntil ([this] { return rack().slot (grum::BAS, false).learn.load() == 1; });
    EXPECT_EQ (rack().slot (grum::BAS, false).learn.load(), 1);
    EXPECT_EQ (panel().status(), "LÄR M2: vrid nu en ratt i GRUM Test Sine (VISA öppnar fönstret).");

    // While it waits, M2 blinks every 8 ticks.
    std::set<juce::uint32> seen;
    for (int i = 0; i < 16; ++i)
    {
        panel().refresh();
        seen.insert (colourOf (row.macros[1]).getARGB());
    }
    EXPECT_EQ (seen, (std::set<juce::uint32> { sodiumDk.getARGB(), sodium.getARGB() }));

    // Turning a knob in the plug-in completes the learn.
    auto* param = rack().slot (grum::BAS, false).plugin()->getParameters()[0];
    param->setValueNotifyingHost (0.3f);
    panel().refresh();
    EXPECT_EQ (panel().status(), "Kopplad! Dirigenten styr nu den ratten.");
    EXPECT_EQ (colourOf (row.macros[1]), coldDk);
    EXPECT_EQ (row.macros[1].getTooltip(), "M2 (klang 1) styr: " + param->getName (24));
    EXPECT_EQ (row.macros[0].getTooltip(), unmappedTip);

    // A mapped macro opens its popup, headed by the parameter's name.
    panel().holdPrompts (true);
    row.macros[1].triggerClick();
    pumpUntil ([this] { return panel().pendingMenu() != nullptr; });
    ASSERT_NE (panel().pendingMenu(), nullptr);
    const auto items = itemsOf (panel().pendingMenu()->menu);
    ASSERT_EQ (items.size(), 3u);
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, param->getName (24));
    EXPECT_EQ (items[1].text, "Koppla om (LÄR)");
    panel().answerMenu (1); // relearn: cleared and waiting again
    EXPECT_TRUE (rack().slot (grum::BAS, false).macros[1].empty());
    EXPECT_EQ (rack().slot (grum::BAS, false).learn.load(), 1);

    param->setValueNotifyingHost (0.6f);
    panel().refresh();
    ASSERT_FALSE (rack().slot (grum::BAS, false).macros[1].empty());
    // A mapped macro waiting for a learn blinks too, with its mapped tooltip.
    rack().startLearning (grum::BAS, 1);
    panel().refresh();
    EXPECT_TRUE (colourOf (row.macros[1]) == sodium || colourOf (row.macros[1]) == sodiumDk);
    EXPECT_TRUE (row.macros[1].getTooltip().startsWith (u ("M2 (klang 1) styr: ")));
    rack().slot (grum::BAS, false).learn.store (-1);

    panel().macroClicked (grum::BAS, 1);
    panel().answerMenu (2); // unlink
    EXPECT_TRUE (rack().slot (grum::BAS, false).macros[1].empty());
    EXPECT_EQ (rack().slot (grum::BAS, false).learn.load(), -1);
    EXPECT_EQ (colourOf (row.macros[1]), raised);
}

// Putting a window on the desktop needs a window manager (on a bare X server
// the framework's windows die on undefined properties): `make test` runs one
// (tests/support/with-window-manager.sh) and sets GRUM_WINDOW_TESTS=1.
TEST_F (Strip, VisaOpensTheHostedPluginsWindow)
{
    if (std::getenv ("GRUM_WINDOW_TESTS") == nullptr)
        GTEST_SKIP() << "needs a window manager; set GRUM_WINDOW_TESTS=1";
    editor->addToDesktop (0);
    editor->setTopLeftPosition (20, 30);
    editor->setVisible (true);
    hostOn (grum::HAT, kSine, false);
    panel().strip (grum::HAT).visa.triggerClick();
    pumpUntil ([this] { return rack().slot (grum::HAT, false).window() != nullptr; });
    auto* window = rack().slot (grum::HAT, false).window();
    ASSERT_NE (window, nullptr);
    pumpFor (300); // the window manager maps it and says where

    // On screen at the size its controls want, beside the editor, above it.
    EXPECT_TRUE (window->isOnDesktop() && window->isVisible());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isResizable());
    auto* content = window->getContentComponent();
    ASSERT_NE (content, nullptr);
    auto* view = content->getNumChildComponents() > 0 ? dynamic_cast<juce::Viewport*> (content->getChildComponent (0)) : nullptr;
    if (view == nullptr)
        for (auto* child : content->getChildren())
            for (auto* inner : child->getChildren())
                if (auto* v = dynamic_cast<juce::Viewport*> (inner))
                    view = v;
    ASSERT_NE (view, nullptr);
    EXPECT_GE (view->getViewHeight(), view->getViewedComponent()->getHeight()); // both controls show
    // The virtual screen (1280 wide) has no room beside the editor: the
    // window goes to the screen's right edge, top-aligned with the editor
    // (give or take the window manager's frame, which it may or may not have
    // reported yet).
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    constexpr int frame = 4;
    EXPECT_TRUE (area.expanded (frame).contains (window->getScreenBounds())) << window->getScreenBounds().toString();
    EXPECT_NEAR (window->getScreenBounds().getRight(), area.getRight(), frame);
    EXPECT_NEAR (window->getScreenY(), editor->getScreenY(), frame);
    editor->removeFromDesktop();
}

TEST_F (Strip, TheTimerFollowsChangesMadeBehindThePanelsBack)
{
    // A plug-in loaded elsewhere (a restored song, the command line) shows
    // on the next tick; a source set elsewhere within a second.
    juce::PluginDescription d;
    ASSERT_EQ (rack().describe (kGain, d), "");
    ASSERT_EQ (rack().loadDescription (grum::CLICK, d, {}, true), "");
    panel().refresh();
    EXPECT_EQ (panel().strip (grum::CLICK).fx.getButtonText(), "GRUM TES");
    EXPECT_EQ (panel().status(), ""); // a load is not a completed learn

    host.processor().setLaneSource (grum::CLICK, "synt");
    for (int i = 0; i < 30; ++i)
        panel().refresh();
    EXPECT_EQ (panel().strip (grum::CLICK).sound.getButtonText(), "SYNT ▾");
}
} // namespace
