// The track strip's menus and actions: the sound menu, the effect menu, the
// macro buttons, the die, and the plug-in items both menus share. Every one
// runs on the message thread; menus and file dialogs open through showMenu
// and openChooser, and their answers come back later on the same thread.

#include "ui/GrumPanel.h"

#include "PluginProcessor.h"
#include "host/PluginDiscovery.h"
#include "samples/Kits.h"
#include "samples/SampleLibrary.h"
#include "sound/AcidEngine.h"
#include "ui/Sprak.h"

using sprak::tr;

namespace
{
// Menu item ids. 0 is a dismissed menu, which does nothing.
enum : int
{
    kLoadPlugin = 1,
    kRemovePlugin = 2,
    kShowEffect = 5,
    kFromKit = 10,
    kSynth = 11,
    kShuffle = 12,
    kNudge = 20,
    kRandomize = 21,
    kUndo = 22,
    kAutoLink = 23,
    // A list item's id is its base plus its index, so favourite 3 is 3003. kListRoom caps
    // favourites and siblings at 100 items each, so 3000..3099 and 4000..4099 never reach the next
    // base.
    kSampleBase = 1000,
    kRecipeBase = 2000,
    kFavoriteBase = 3000,
    kSiblingBase = 4000,
    kListRoom = 100, // favourites and siblings per menu
    // Installed plug-ins take ids 5000..5999. The id just past that range, 6000, is used only by
    // the disabled item shown while the search is still running.
    kInstalledBase = 5000,
    kInstalledRoom = 1000, // installed plug-ins per menu
};
constexpr int kChooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
    | juce::FileBrowserComponent::canSelectDirectories; // a bundle is a folder
// Ids of the macro menu. It has a handler of its own, so these may reuse values from the enum
// above.
enum : int
{
    kRelearn = 1,
    kUnlink = 2,
};

juce::String trackName (int t)
{
    return tr (grum::laneName (t));
}

// "K29_Stad_Kick_F" is shown as "Stad Kick F".
juce::String displayForm (const juce::String& sampleName)
{
    return sampleName.fromFirstOccurrenceOf ("_", false, false).replaceCharacter ('_', ' ');
}
} // namespace

//==============================================================================
void GrumPanel::addPluginItems (juce::PopupMenu& menu, bool forEffect)
{
    // Favourites are read again each time a menu is built. Only the first kListRoom become items,
    // and the submenu is greyed out when the list is empty.
    const auto favorites = HostRack::Favorites::load (forEffect);
    juce::PopupMenu favoriteItems;
    for (int i = 0; i < juce::jmin (favorites.list.size(), (int) kListRoom); ++i)
        favoriteItems.addItem (kFavoriteBase + i, favorites.list[i]->name);
    menu.addSubMenu (tr ("Favoriter"), favoriteItems, ! favorites.list.isEmpty());

    // Found again on each build. The handler looks them up again too, so both see the same order
    // as long as the folder has not changed in between.
    const auto siblings = HostRack::findSiblings (forEffect);
    juce::PopupMenu siblingItems;
    for (int i = 0; i < juce::jmin (siblings.size(), (int) kListRoom); ++i)
        siblingItems.addItem (kSiblingBase + i, siblings[i].getFileNameWithoutExtension());
    menu.addSubMenu (tr ("VALSGROPEN"), siblingItems, ! siblings.isEmpty());

    // What is installed, one submenu per maker; found in the background, so
    // a menu opened before the search ends says so instead of waiting.
    if (! PluginDiscovery::kMenusListInstalled)
        return;
    // start() is asked for on every menu build. ready() then decides whether a finished list can
    // be shown or only the placeholder.
    auto& scan = processor.hostRack().installedPlugins();
    scan.start();
    if (! scan.ready())
    {
        // Disabled, so it can never be chosen. Its id lies outside the installed range that
        // handlePluginItem accepts.
        menu.addItem (kInstalledBase + kInstalledRoom, tr ("Letar efter installerade plugins..."), false);
        return;
    }
    const auto installed = scan.list (forEffect);
    juce::PopupMenu makers, current;
    juce::String maker;
    // Ends the current maker's group. A group with items becomes a submenu, named with the
    // unknown-maker text when the maker string is empty. Then an empty group is started.
    auto closeMaker = [&] {
        if (current.getNumItems() > 0)
            makers.addSubMenu (maker.isNotEmpty() ? maker : tr ("Okänd tillverkare"), current);
        current = {};
    };
    // The list comes ordered by maker (letter case aside) and then by name.
    auto sameMaker = [&installed] (int a, int b) {
        return PluginScan::makerOf (installed.getReference (a)).equalsIgnoreCase (PluginScan::makerOf (installed.getReference (b)));
    };
    // The cap keeps every id inside 5000..5999. The twin check looks only within the same cap.
    const int listed = juce::jmin (installed.size(), (int) kInstalledRoom);
    for (int i = 0; i < listed; ++i)
    {
        const auto& d = installed.getReference (i);
        // A new group starts at the first item and wherever the maker changes. The comparison
        // ignores case, so "Acme" and "ACME" share one submenu, named with the spelling that came
        // first.
        if (i == 0 || ! sameMaker (i - 1, i))
        {
            closeMaker();
            maker = PluginScan::makerOf (d);
        }
        // The format is named only where one maker has the same name twice.
        const bool twin = (i > 0 && sameMaker (i - 1, i) && installed.getReference (i - 1).name == d.name)
            || (i + 1 < listed && sameMaker (i + 1, i) && installed.getReference (i + 1).name == d.name);
        // Because names are sorted within a maker, equal names are neighbours, so checking i - 1
        // and i + 1 finds every twin. A plug-in "Verb" offered as both VST3 and LV2 shows as "Verb
        // (VST3)" and "Verb (LV2)"; a single "Verb" shows plainly.
        current.addItem (kInstalledBase + i, twin ? d.name + " (" + d.pluginFormatName + ")" : d.name);
    }
    closeMaker();
    // The installed submenu is greyed out when the scan found nothing of this kind.
    menu.addSubMenu (tr ("Installerade"), makers, ! installed.isEmpty());
}

// Handles the ids that the sound menu and the effect menu share, and returns true when it claimed
// the id so the caller stops there. A list id whose index no longer exists is still claimed, and
// then does nothing.
bool GrumPanel::handlePluginItem (int t, bool forEffect, int id)
{
    auto& rack = processor.hostRack();
    if (id >= kFavoriteBase && id < kFavoriteBase + kListRoom)
    {
        // Read again: the id names the list as it is now.
        const auto favorites = HostRack::Favorites::load (forEffect);
        const int i = id - kFavoriteBase;
        // The favourites may have shrunk since the menu was built, so the index is checked against
        // the list as read now.
        if (i < favorites.list.size())
            loadDescription (t, forEffect, *favorites.list[i]);
        return true;
    }
    if (id >= kInstalledBase && id < kInstalledBase + kInstalledRoom)
    {
        // The list never changes once found, so the id names what was shown.
        const auto installed = rack.installedPlugins().list (forEffect);
        if (const int i = id - kInstalledBase; i < installed.size())
            loadDescription (t, forEffect, installed.getReference (i));
        return true;
    }
    if (id >= kSiblingBase && id < kSiblingBase + kListRoom)
    {
        // As with favourites, the index is checked against the folder as it is found now, not as
        // it was shown.
        const auto siblings = HostRack::findSiblings (forEffect);
        const int i = id - kSiblingBase;
        if (i < siblings.size())
            loadPlugin (t, forEffect, siblings[i]);
        return true;
    }
    switch (id)
    {
        case kNudge:
        case kRandomize:
        {
            // Nudge passes 0.25 as the amount and randomise passes 1.0. n is the number of knobs
            // touched, and n == 1 picks the singular words, for example "1 ratt knuffad" against
            // "3 rattar knuffade".
            const int n = rack.randomize (t, forEffect, id == kNudge ? 0.25f : 1.0f);
            const bool one = n == 1;
            setStatus (juce::String (n) + tr (one ? " ratt " : " rattar ") + tr (id == kNudge ? (one ? "knuffad" : "knuffade") : (one ? "slumpad" : "slumpade"))
                       + tr (". Ångra finns i menyn."));
            return true;
        }
        case kUndo:
            rack.undoRandomize (t, forEffect);
            setStatus (tr ("Slumpen ångrad."));
            return true;
        case kAutoLink:
        {
            // n counts the knobs newly linked. The strip is refreshed because the macro buttons
            // show the links.
            const int n = rack.autoLink (t);
            setStatus (n >= 1 ? juce::String (n) + tr (n == 1 ? " ratt kopplad till M1–M4." : " rattar kopplade till M1–M4.")
                              : tr ("Hittade inga lediga rattar med kända namn. Koppla själv med M1–M4."));
            refreshSlots();
            return true;
        }
        default:
            // Anything else is left to the menu's own handler.
            return false;
    }
}

// Loads a known description into track t's slot. On success an instrument slot also gets its
// macros linked automatically. The strip is refreshed whether loading worked or not, so a failed
// load still shows its state.
void GrumPanel::loadDescription (int t, bool forEffect, const juce::PluginDescription& description)
{
    auto& rack = processor.hostRack();
    const auto error = rack.loadDescription (t, description, {}, forEffect);
    if (error.isEmpty())
    {
        if (! forEffect)
            rack.autoLink (t);
        setStatus (description.name + tr (" laddad."));
    }
    else
    {
        setStatus (error);
    }
    refreshSlots();
}

// Opens a plug-in from a chosen file or bundle. Empty, one or many matching types lead to a status
// line, a direct load, or a pick menu. Each path ends by refreshing the strip, immediately or once
// the pick menu answers.
void GrumPanel::loadPlugin (int t, bool forEffect, const juce::File& file)
{
    auto& rack = processor.hostRack();
    const auto types = rack.typesInFile (file);
    if (types.isEmpty())
    {
        setStatus (tr ("Hittade inget plugin i filen."));
        refreshSlots();
        return;
    }
    // The kind the slot wants, or else whatever the file holds.
    juce::Array<juce::PluginDescription> wanted;
    // isInstrument != forEffect keeps instruments for the sound slot and non-instruments for the
    // effect slot.
    for (const auto& d : types)
        if (d.isInstrument != forEffect)
            wanted.add (d);
    if (wanted.isEmpty())
        wanted = types;
    // With one candidate, the file's name is shown rather than the plug-in's, for example
    // "Verb.vst3" is shown as "Verb".
    if (wanted.size() == 1)
    {
        loadPlugin (t, forEffect, wanted.getFirst(), file.getFileNameWithoutExtension());
        return;
    }

    // A bundle of several (an LV2 collection, a VST3 shell): the user picks.
    juce::PopupMenu menu;
    menu.addSectionHeader (file.getFileName());
    // Items are numbered from 1, because 0 is what a dismissed menu returns.
    for (int i = 0; i < wanted.size(); ++i)
        menu.addItem (i + 1, wanted.getReference (i).name);
    // t is clamped to 0..5 before indexing stripRows, and the menu hangs under the button of the
    // slot being filled.
    auto& row = stripRows[(size_t) juce::jlimit (0, 5, t)];
    showMenu (menu, forEffect ? static_cast<juce::Component&> (row.fx) : static_cast<juce::Component&> (row.sound),
              [this, t, forEffect, wanted] (int id) {
                  // Only ids 1..wanted.size() load; 0, from a dismissed menu, does nothing.
                  if (juce::isPositiveAndNotGreaterThan (id, wanted.size()) && id > 0)
                      loadPlugin (t, forEffect, wanted.getReference (id - 1), wanted.getReference (id - 1).name);
              });
}

// Loads the picked description and tells what happened. An effect gets a hint about the effect
// menu. An instrument gets its macros linked, and the status reports how many knobs were linked,
// or how to link them by hand when none were.
void GrumPanel::loadPlugin (int t, bool forEffect, const juce::PluginDescription& chosen, const juce::String& shownName)
{
    auto& rack = processor.hostRack();
    const auto error = rack.loadDescription (t, chosen, {}, forEffect);
    if (error.isNotEmpty())
    {
        setStatus (error);
    }
    else if (forEffect)
    {
        setStatus (shownName + tr (" ligger nu efter ") + trackName (t) + tr (". FX-menyn: VISA, knuffa eller slumpa rattarna."));
    }
    else
    {
        const int n = rack.autoLink (t);
        setStatus (shownName + tr (" spelar nu ") + trackName (t)
                   + (n == 0 ? tr (". Tryck M1–M4 och vrid en ratt för att koppla dirigenten.")
                             : ". " + juce::String (n)
                              + tr (n == 1 ? " ratt kopplad till M1–M4 automatiskt: dirigenten och banorna rör den."
                                           : " rattar kopplade till M1–M4 automatiskt: dirigenten och banorna rör dem.")));
    }
    refreshSlots();
}

//==============================================================================
void GrumPanel::slotMenu (int t)
{
    // The handler indexes the name list as it was when the menu was built.
    const auto names = SampleLibrary::get().names();
    // t is clamped to 0..5 before picking the button to open the menu under.
    showMenu (buildSlotMenu (t, names), stripRows[(size_t) juce::jlimit (0, 5, t)].sound,
              [this, t, names] (int id) { slotMenuResult (t, id, names); });
}

// The ticks mark the sound in use, and none is ticked while a plug-in is hosted. An empty source
// ticks the kit and "synt" ticks the synth. A source beginning "grum:r:" ticks recipe r, so
// "grum:3:512" ticks recipe 3. Any other source ticks the sample of that exact name.
juce::PopupMenu GrumPanel::buildSlotMenu (int t, const juce::StringArray& names)
{
    const bool hosted = processor.hostRack().slot (t, false).loaded();
    const auto source = processor.laneSource (t);
    const int kitIndex = processor.kitInForceIndex();

    juce::PopupMenu menu;
    // The kit's name is added only when the kit index is inside the kit table; otherwise the
    // header ends after the kit label.
    menu.addSectionHeader (trackName (t) + tr ("  ·  kit ")
                           + (juce::isPositiveAndBelow (kitIndex, grum::kNumKits) ? juce::String::fromUTF8 (grum::kKits[kitIndex].name) : juce::String()));
    menu.addItem (kFromKit, tr ("Från kitet"), true, ! hosted && source.isEmpty());
    menu.addItem (kSynth, tr ("GRUMs synt"), true, ! hosted && source == "synt");
    juce::PopupMenu recipes;
    for (int r = 0; r < grum::kNumAcidRecipes; ++r)
        recipes.addItem (kRecipeBase + r, tr (juce::String::fromUTF8 (grum::acidRecipes[r].name)), true,
                         ! hosted && source.startsWith ("grum:" + juce::String (r) + ":"));
    menu.addSubMenu (tr ("Gamla GRUM-synten"), recipes);
    menu.addItem (kShuffle, tr ("Slumpa ett nytt ljud av samma sort"));
    menu.addSeparator();

    for (const auto& category : kSampleCategories)
    {
        // Every category is listed, an empty one too, so the menu keeps its shape.
        juce::PopupMenu samples;
        // Each sample's id is kSampleBase plus its index in `names`, the same list the handler
        // receives, so id 1000 + n maps back to names[n].
        for (int n = 0; n < names.size(); ++n)
            if (SampleLibrary::categoryOf (names[n]) == category.code)
                samples.addItem (kSampleBase + n, displayForm (names[n]), true, ! hosted && names[n] == source);
        menu.addSubMenu (tr (juce::String::fromUTF8 (category.name)), samples, true);
    }
    menu.addSeparator();

    addPluginItems (menu, false);
    menu.addItem (kLoadPlugin, tr ("Ladda " + PluginDiscovery::formatNames() + "..."));
    // The plug-in actions appear only while an instrument is loaded. Undo is greyed out until the
    // slot has something to undo.
    if (hosted)
    {
        const auto& slot = processor.hostRack().slot (t, false);
        menu.addSeparator();
        menu.addItem (kNudge, tr ("Knuffa pluggens rattar lite"));
        menu.addItem (kRandomize, tr ("Slumpa pluggens rattar vilt"));
        menu.addItem (kUndo, tr ("Ångra slumpen"), slot.hasUndo());
        menu.addItem (kAutoLink, tr ("Koppla M1–M4 automatiskt"));
        menu.addItem (kRemovePlugin, tr ("Ta bort pluggen ") + slot.description().name);
    }
    return menu;
}

// Applies the sound menu's choice. Id 0 (dismissed) and the shared plug-in ids are dealt with
// first. An id matching none of the cases below returns without a refresh.
void GrumPanel::slotMenuResult (int t, int id, const juce::StringArray& names)
{
    if (id == 0 || handlePluginItem (t, false, id))
        return;
    auto& rack = processor.hostRack();
    // Choosing a sound of GRUM's own takes the track back from a plug-in,
    // or lets go of one the song names but this computer lacks.
    const bool hosted = rack.slot (t, false).loaded() || rack.slot (t, false).missing();
    auto unhost = [&] {
        if (hosted)
            rack.unloadSlot (t, false);
    };

    if (id == kSynth || id == kFromKit)
    {
        // Any hosted or missing plug-in is let go before GRUM's own sound takes over. An empty
        // source means the kit's own sound.
        unhost();
        // Setting a source applies it under the kit in force.
        processor.setLaneSource (t, id == kSynth ? "synt" : "");
    }
    else if (id >= kRecipeBase && id < kRecipeBase + grum::kNumAcidRecipes)
    {
        unhost();
        // nextInt (999) gives 0..998, so the variant is 1..999, and a source looks like
        // "grum:2:517".
        const int variant = juce::Random::getSystemRandom().nextInt (999) + 1;
        processor.setLaneSource (t, "grum:" + juce::String (id - kRecipeBase) + ":" + juce::String (variant));
        setStatus (trackName (t) + ": " + processor.laneSoundName (t) + tr (". Tärningen ger nya varianter."));
    }
    else if (id == kShuffle)
    {
        unhost();
        processor.shuffleLaneSound (t);
        setStatus (trackName (t) + ": " + processor.laneSoundName (t));
    }
    else if (id == kLoadPlugin)
    {
        // Returns at once without a refresh: the chooser answers later, and loadPlugin refreshes
        // the strip itself.
        openChooser (tr ("Välj plugin för ") + trackName (t), PluginDiscovery::chooserFolder(),
                     PluginDiscovery::chooserPatterns(), kChooserFlags,
                     [this, t] (const juce::Array<juce::File>& files) { loadPlugin (t, false, files.getFirst()); });
        return;
    }
    else if (id >= kSampleBase && id - kSampleBase < names.size())
    {
        unhost();
        // The index was checked against the same `names` copy the menu was built from.
        processor.setLaneSource (t, names[id - kSampleBase]);
        setStatus (trackName (t) + ": " + processor.laneSoundName (t));
    }
    else if (id == kRemovePlugin)
    {
        // This item is offered only while a plug-in is hosted.
        rack.unloadSlot (t, false);
    }
    else
    {
        return;
    }
    refreshSlots();
}

//==============================================================================
void GrumPanel::fxMenu (int t)
{
    // The effect menu hangs under the fx button of the clamped row.
    showMenu (buildFxMenu (t), stripRows[(size_t) juce::jlimit (0, 5, t)].fx, [this, t] (int id) { fxMenuResult (t, id); });
}

// The header names the loaded effect after the track. VISA and the knob actions appear only while
// an effect is loaded, and undo is greyed out when there is nothing to undo.
juce::PopupMenu GrumPanel::buildFxMenu (int t)
{
    const auto& slot = processor.hostRack().slot (t, true);
    juce::PopupMenu menu;
    menu.addSectionHeader (tr ("EFFEKT PÅ ") + trackName (t) + (slot.loaded() ? juce::String::fromUTF8 ("  ·  ") + slot.description().name : juce::String()));
    addPluginItems (menu, true);
    menu.addItem (kLoadPlugin, tr ("Ladda effekt (" + PluginDiscovery::formatNames() + ")..."));
    if (slot.loaded())
    {
        menu.addSeparator();
        menu.addItem (kShowEffect, tr ("VISA"));
        menu.addItem (kNudge, tr ("Knuffa rattarna lite"));
        menu.addItem (kRandomize, tr ("Slumpa rattarna vilt"));
        menu.addItem (kUndo, tr ("Ångra slumpen"), slot.hasUndo());
        menu.addItem (kRemovePlugin, tr ("Ta bort effekten"));
    }
    return menu;
}

// Loading through the chooser and removal refresh the strip. Opening the effect's editor does not,
// because the slot itself is unchanged.
void GrumPanel::fxMenuResult (int t, int id)
{
    if (id == 0 || handlePluginItem (t, true, id))
        return;
    auto& rack = processor.hostRack();
    if (id == kLoadPlugin)
        openChooser (tr ("Välj effekt för ") + trackName (t), PluginDiscovery::chooserFolder(),
                     PluginDiscovery::chooserPatterns(), kChooserFlags,
                     [this, t] (const juce::Array<juce::File>& files) { loadPlugin (t, true, files.getFirst()); });
    else if (id == kShowEffect)
        rack.openEditor (t, true, this);
    else if (id == kRemovePlugin)
    {
        rack.unloadSlot (t, true);
        refreshSlots();
    }
}

//==============================================================================
void GrumPanel::dieClicked (int t)
{
    // The die acts on the sound slot only. With an instrument hosted it nudges the plug-in's knobs
    // by the same 0.25 as the menu's nudge item; otherwise it shuffles the track's own sound.
    auto& rack = processor.hostRack();
    const auto& slot = rack.slot (t, false);
    if (slot.loaded())
    {
        // A hosted instrument is nudged; the track's own sound stays as it is.
        const int n = rack.randomize (t, false, 0.25f);
        setStatus (slot.description().name + tr (": ") + juce::String (n)
                   + tr (n == 1 ? " ratt knuffad. Ångra finns i menyn." : " rattar knuffade. Ångra finns i menyn."));
    }
    else
    {
        processor.shuffleLaneSound (t);
        setStatus (trackName (t) + ": " + processor.laneSoundName (t));
    }
    refreshSlots();
}

// Does nothing without a hosted instrument or when m is outside 0..kNumMacros - 1. A macro with no
// link goes straight into learning; a linked one opens a menu to relink or unlink.
void GrumPanel::macroClicked (int t, int m)
{
    auto& rack = processor.hostRack();
    const auto& slot = rack.slot (t, false);
    if (! slot.loaded() || ! juce::isPositiveAndBelow (m, HostRack::kNumMacros))
        return;
    if (slot.macros[(size_t) m].empty())
    {
        rack.startLearning (t, m);
        setStatus (tr ("LÄR M") + juce::String (m + 1) + tr (": vrid nu en ratt i ") + slot.description().name
                   + tr (" (VISA öppnar fönstret)."));
        refreshSlots();
        return;
    }
    showMenu (buildMacroMenu (t, m), stripRows[(size_t) juce::jlimit (0, 5, t)].macros[(size_t) m],
              [this, t, m] (int id) { macroMenuResult (t, m, id); });
}

juce::PopupMenu GrumPanel::buildMacroMenu (int t, int m)
{
    const auto& slot = processor.hostRack().slot (t, false);
    juce::String title;
    // The header shows the linked parameter's name, cut to 24 characters. It stays empty when the
    // plug-in is gone or the stored index is out of range.
    if (auto* plugin = slot.plugin(); plugin != nullptr && juce::isPositiveAndBelow (m, HostRack::kNumMacros))
    {
        const auto& params = plugin->getParameters();
        const int index = slot.macros[(size_t) m].parameter;
        if (juce::isPositiveAndBelow (index, params.size()))
            title = params[index]->getName (24);
    }
    juce::PopupMenu menu;
    menu.addSectionHeader (title);
    menu.addItem (kRelearn, tr ("Koppla om (LÄR)"));
    menu.addItem (kUnlink, tr ("Ta bort koppling"));
    return menu;
}

// Relearning unlinks first, so the old link is gone while learning waits for a new knob. A
// dismissed menu (0) only refreshes.
void GrumPanel::macroMenuResult (int t, int m, int id)
{
    auto& rack = processor.hostRack();
    if (id == kUnlink || id == kRelearn)
        rack.unlink (t, m);
    if (id == kRelearn)
        rack.startLearning (t, m);
    refreshSlots();
}
