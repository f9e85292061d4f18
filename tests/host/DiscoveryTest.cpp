// What a plug-in file or bundle holds and what is installed: the LV2 bundles
// the dependency step installs (mda, calf, dragonfly) against lilv's own
// lv2ls, a bundle outside the standard folders, GRUM's own VST3, and the
// installed list the menus offer. Also where a plug-in window goes.

#include <gtest/gtest.h>

#include "host/HostRack.h"
#include "host/PluginDiscovery.h"
#include "host/PluginScan.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace
{
const juce::File kSystemLv2 ("/usr/lib/lv2");
const juce::String kMda = "http://drobilla.net/plugins/mda/";

// What a command prints on its standard output, one line per entry.
std::set<juce::String> linesOf (const char* command)
{
    std::set<juce::String> lines;
    if (FILE* p = popen (command, "r"))
    {
        char line[1024];
        while (std::fgets (line, sizeof (line), p) != nullptr)
            if (const auto text = juce::String (line).trim(); text.isNotEmpty())
                lines.insert (text);
        pclose (p);
    }
    return lines;
}

// Catches what is written to the standard error (lilv's warnings) meanwhile.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush (stderr);
        saved = dup (2);
        const int fd = open (file.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2 (fd, 2);
        close (fd);
    }
    ~StderrCapture() { text(); }
    juce::String text()
    {
        if (saved >= 0)
        {
            std::fflush (stderr);
            dup2 (saved, 2);
            close (saved);
            saved = -1;
        }
        return file.getFile().loadFileAsString();
    }

private:
    juce::TemporaryFile file;
    int saved = -1;
};

struct Discovery : ::testing::Test
{
    Discovery() { setenv ("LV2_PATH", GRUM_TEST_LV2_FOLDER, 1); }
    ~Discovery() override { unsetenv ("VST3_PATH"); }
};

juce::File grumVst3()
{
    return juce::File (GRUM_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

//==============================================================================
TEST_F (Discovery, EveryInstalledLv2BundleListsWhatLilvLists)
{
    const auto lv2ls = linesOf ("LV2_PATH=/usr/lib/lv2 lv2ls");
    ASSERT_GE (lv2ls.size(), 36u) << "install lilv-utils and mda-lv2 (make deps)";

    HostRack rack;
    rack.discover(); // the world made before the capture: its own warnings are not ours
    std::set<juce::String> listed;
    int bundlesWithCode = 0;
    StderrCapture capture;
    for (const auto& bundle : kSystemLv2.findChildFiles (juce::File::findDirectories, false, "*.lv2"))
    {
        SCOPED_TRACE (bundle.getFullPathName().toStdString());
        const auto types = rack.typesInFile (bundle);
        // A bundle that carries a binary holds plug-ins; the others carry
        // the LV2 schemas' own vocabularies.
        if (! bundle.findChildFiles (juce::File::findFiles, true, "*.so").isEmpty())
        {
            ++bundlesWithCode;
            EXPECT_FALSE (types.isEmpty());
        }
        for (const auto& d : types)
        {
            EXPECT_EQ (d.pluginFormatName, "LV2");
            EXPECT_TRUE (listed.insert (d.fileOrIdentifier).second) << "twice: " << d.fileOrIdentifier;
        }
        if (bundle.getFileName() == "mda.lv2")
        {
            EXPECT_EQ (types.size(), 36);
            const auto jx10 = std::find_if (types.begin(), types.end(), [] (const auto& d) { return d.fileOrIdentifier == kMda + "JX10"; });
            ASSERT_NE (jx10, types.end());
            EXPECT_TRUE (jx10->isInstrument);
        }
    }
    const auto warnings = capture.text();
    EXPECT_GE (bundlesWithCode, 6); // mda, calf and dragonfly's four
    EXPECT_EQ (listed, lv2ls);
    EXPECT_EQ (std::count_if (lv2ls.begin(), lv2ls.end(), [] (const auto& uri) { return uri.startsWith (kMda); }), 36);
    EXPECT_FALSE (warnings.contains ("Reloading")) << warnings;
}

// A bundle the world does not know: installed into a folder after the world
// read it. It is read on its own (the folder's other bundle is not read
// again) and its plug-ins play. The other bundle names its plug-ins with a
// prefix.
TEST_F (Discovery, ABundleInstalledMeanwhileIsReadOnItsOwn)
{
    const juce::TemporaryFile scratch;
    const auto& folder = scratch.getFile();
    const auto fixture = juce::File (GRUM_TEST_LV2_FOLDER).getChildFile ("GrumTestPlugins.lv2");
    const auto renamed = folder.getChildFile ("Renamed.lv2");
    ASSERT_TRUE (fixture.copyDirectoryTo (renamed));
    const juce::String ours = "<https://dovhammar.se/plugins/test/", copy = "https://dovhammar.se/plugins/copy/";
    auto manifest = renamed.getChildFile ("manifest.ttl").loadFileAsString();
    manifest = "@prefix c: <" + copy + "> .\n" + manifest.replace (ours + "sine>", "c:sine").replace (ours + "gain>", "c:gain").replace (ours + "bad>", "c:bad");
    ASSERT_TRUE (renamed.getChildFile ("manifest.ttl").replaceWithText (manifest));
    const auto data = renamed.getChildFile ("plugins.ttl");
    ASSERT_TRUE (data.replaceWithText (data.loadFileAsString().replace (ours, "<" + copy)));
    EXPECT_EQ (PluginDiscovery::lv2BundleUris (renamed), juce::StringArray (copy + "bad", copy + "gain", copy + "sine"));

    setenv ("LV2_PATH", folder.getFullPathName().toRawUTF8(), 1);
    HostRack rack;
    rack.prepare (48000.0, 512);
    rack.setRemembersFavorites (false); // never the user's list
    rack.discover();                    // the world reads the folder now
    const auto late = folder.getChildFile ("Late.lv2");
    ASSERT_TRUE (fixture.copyDirectoryTo (late));

    StderrCapture capture;
    const auto known = rack.typesInFile (renamed);
    ASSERT_EQ (known.size(), 3);
    EXPECT_EQ (known[2].name, "GRUM Test Sine");
    EXPECT_EQ (known[2].fileOrIdentifier, copy + "sine");
    for (int round = 0; round < 2; ++round)
    {
        const auto types = rack.typesInFile (late);
        ASSERT_EQ (types.size(), 3) << round;
        EXPECT_EQ (types[2].fileOrIdentifier, "https://dovhammar.se/plugins/test/sine");
        EXPECT_TRUE (types[2].isInstrument);
        EXPECT_FALSE (types[1].isInstrument);
    }
    const auto warnings = capture.text();
    EXPECT_FALSE (warnings.contains ("Reloading")) << warnings;

    const auto sine = rack.typesInFile (late)[2];
    ASSERT_EQ (rack.loadDescription (grum::BAS, sine, {}, false), "");
    grum::Event e {};
    e.lane = grum::BAS;
    e.note = 57;
    e.velocity = 1.0f;
    e.length = 400;
    float l[512] = {}, r[512] = {};
    ASSERT_TRUE (rack.process (grum::BAS, &e, 1, nullptr, l, r, 512));
    EXPECT_GT (*std::max_element (l, l + 512), 0.01f);
    rack.unloadSlot (grum::BAS, false);

    // Nothing to find: a folder without a manifest, a plain file, nothing at all.
    EXPECT_TRUE (rack.typesInFile (folder).isEmpty());
    EXPECT_TRUE (rack.typesInFile (late.getChildFile ("manifest.ttl")).isEmpty());
    EXPECT_TRUE (rack.typesInFile (folder.getChildFile ("none.lv2")).isEmpty());
    folder.deleteRecursively();
}

TEST_F (Discovery, AVst3BundleListsItsPlugin)
{
    HostRack rack;
    const auto types = rack.typesInFile (grumVst3());
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0].name, "GRUM");
    EXPECT_EQ (types[0].pluginFormatName, "VST3");
    EXPECT_TRUE (types[0].isInstrument);
    EXPECT_TRUE (PluginDiscovery::isOwn (types[0]));
}

//==============================================================================
// The menus' list: one kind, GRUM left out, makers A-Z (the nameless last),
// names in natural order within a maker.
TEST (PluginScanOrder, OneKindGroupedByMakerWithoutGrum)
{
    auto plugin = [] (const char* name, const char* maker, bool instrument, const char* format = "LV2") {
        juce::PluginDescription d;
        d.name = name;
        d.manufacturerName = maker;
        d.isInstrument = instrument;
        d.pluginFormatName = format;
        d.fileOrIdentifier = juce::String ("urn:") + name + format;
        return d;
    };
    const juce::Array<juce::PluginDescription> found {
        plugin ("Synth 10", "beta", true),
        plugin ("Reverb", "Alpha", false),
        plugin ("Synth 9", "beta", true),
        plugin ("Lone", "", true),
        plugin ("GRUM", "Dovhammar", true),
        plugin ("Synth 9", "beta", true, "VST3"),
        plugin ("Organ", "alpha", true),
    };
    auto names = [] (const juce::Array<juce::PluginDescription>& list) {
        juce::StringArray n;
        for (const auto& d : list)
            n.add (d.name + "/" + d.pluginFormatName);
        return n;
    };
    EXPECT_EQ (names (PluginScan::arrange (found, false)),
               juce::StringArray ({ "Organ/LV2", "Synth 9/LV2", "Synth 9/VST3", "Synth 10/LV2", "Lone/LV2" }));
    EXPECT_EQ (names (PluginScan::arrange (found, true)), juce::StringArray ("Reverb/LV2"));
}

// The scan itself, with GRUM's own bundles where a user installs them: the
// distribution's plug-ins and the test bundle are offered, GRUM is not.
TEST_F (Discovery, TheScanOffersWhatIsInstalledButGrum)
{
    const juce::TemporaryFile lv2, vst3;
    ASSERT_TRUE (juce::File (GRUM_LV2_BUNDLE).copyDirectoryTo (lv2.getFile().getChildFile ("GRUM.lv2")));
    ASSERT_TRUE (grumVst3().copyDirectoryTo (vst3.getFile().getChildFile ("GRUM.vst3")));
    setenv ("LV2_PATH", (juce::String (GRUM_TEST_LV2_FOLDER) + ":" + lv2.getFile().getFullPathName()).toRawUTF8(), 1);
    setenv ("VST3_PATH", vst3.getFile().getFullPathName().toRawUTF8(), 1);

    PluginScan scan;
    EXPECT_FALSE (scan.ready());
    EXPECT_TRUE (scan.list (false).isEmpty());
    scan.start();
    ASSERT_TRUE (scan.waitUntilReady (120000));
    const auto instruments = scan.list (false), effects = scan.list (true);
    auto has = [] (const juce::Array<juce::PluginDescription>& list, const juce::String& id) {
        return std::any_of (list.begin(), list.end(), [&id] (const auto& d) { return d.fileOrIdentifier == id; });
    };
    EXPECT_TRUE (has (instruments, kMda + "JX10"));
    EXPECT_TRUE (has (instruments, "https://dovhammar.se/plugins/test/sine"));
    EXPECT_TRUE (has (effects, kMda + "Overdrive"));
    EXPECT_TRUE (has (effects, "https://dovhammar.se/plugins/test/gain"));
    EXPECT_FALSE (has (instruments, kMda + "Overdrive"));
    for (const auto& d : instruments)
        EXPECT_NE (d.name, "GRUM") << d.fileOrIdentifier;
    juce::StringArray listed, arranged;
    for (const auto& d : instruments)
        listed.add (d.fileOrIdentifier);
    for (const auto& d : PluginScan::arrange (instruments, false))
        arranged.add (d.fileOrIdentifier);
    EXPECT_EQ (listed, arranged); // already in menu order

    // The command-line listing of everything installed does show GRUM.
    HostRack rack;
    const auto all = rack.discover();
    EXPECT_TRUE (std::any_of (all.begin(), all.end(), [] (const auto& d) { return d.name == "GRUM" && d.pluginFormatName == "VST3"; }));
    lv2.getFile().deleteRecursively();
    vst3.getFile().deleteRecursively();
}

//==============================================================================
// A plug-in window goes beside GRUM's editor: right, else left, else as far
// right as the screen allows; never off the screen.
TEST (PluginWindowPlace, BesideTheEditorOnTheScreen)
{
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);
    struct Case
    {
        juce::Rectangle<int> editor;
        juce::Point<int> size;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { { 100, 50, 1260, 820 }, { 400, 600 }, { 1368, 50, 400, 600 } },   // right
        { { 600, 80, 1260, 820 }, { 400, 600 }, { 192, 80, 400, 600 } },    // no room right: left
        { { 300, 80, 1260, 820 }, { 400, 600 }, { 1520, 80, 400, 600 } },   // neither: at the screen's right edge
        { { 100, 700, 1260, 820 }, { 400, 600 }, { 1368, 480, 400, 600 } }, // kept above the screen's bottom
        { {}, { 400, 600 }, { 760, 240, 400, 600 } },                       // no editor: centred
        { { 100, 50, 1260, 820 }, { 2400, 1400 }, { 0, 0, 1920, 1080 } },   // larger than the screen
    };
    for (const auto& c : cases)
        EXPECT_EQ (HostRack::PluginWindow::placeBeside (c.editor, c.size, screen), c.expected) << c.editor.toString();
}
} // namespace
