// The editor's look against reference pictures: the three tabs in both
// languages after 40 bars of seed 126, and the track strip with hosted
// plug-ins (GRUM's LV2 test sine on BAS with M1-M4 linked by name, the test
// gain after STAB). A change to the look is a decision: after checking the
// new pictures by eye, regenerate them with
//
//   for l in sv en; do for t in dirigent banor stok; do
//     xvfb-run -a build/grum snapshot --out tests/data/ui/$t-$l.png --lang $l --tab $t --bars 40
//   done
//   LV2_PATH=build/tests/fixtures xvfb-run -a build/grum snapshot --out tests/data/ui/strip-$l.png
//     --lang $l --bars 40 --plugin BAS=https://dovhammar.se/plugins/test/sine
//     --fx STAB=https://dovhammar.se/plugins/test/gain --link BAS   (one command line)
//   done
//
// The CPU meter shows the measuring machine's load and is left out.

#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "host/HostRack.h"
#include "ui/EditorSnapshot.h"
#include "ui/GrumPanel.h"
#include "ui/Sprak.h"

#include <cstdlib>
#include <tuple>

namespace
{
struct Shot
{
    const char* tab; // the picture's name: the tab, or "strip" for hosted plug-ins
    int index;
    const char* lang;
};

// The strip picture's plug-ins, as the regenerate command above loads them.
juce::String hostTestPlugins (GrumProcessor& processor)
{
    setenv ("LV2_PATH", GRUM_TEST_LV2_FOLDER, 1);
    auto& rack = processor.hostRack();
    rack.setRemembersFavorites (false);
    for (auto [track, uri, effect] : { std::tuple { grum::BAS, "https://dovhammar.se/plugins/test/sine", false },
                                       std::tuple { grum::STAB, "https://dovhammar.se/plugins/test/gain", true } })
    {
        juce::PluginDescription d;
        if (auto problem = rack.describe (uri, d); problem.isNotEmpty())
            return problem;
        if (auto problem = rack.loadDescription (track, d, {}, effect); problem.isNotEmpty())
            return problem;
    }
    rack.autoLink (grum::BAS);
    return {};
}

void PrintTo (const Shot& shot, std::ostream* out)
{
    *out << shot.tab << "-" << shot.lang;
}

class Snapshot : public ::testing::TestWithParam<Shot>
{};

TEST_P (Snapshot, MatchesTheReferencePicture)
{
    const auto shot = GetParam();
    const auto reference = juce::ImageFileFormat::loadFrom (
        juce::File (GRUM_UI_TEST_DATA).getChildFile (juce::String (shot.tab) + "-" + shot.lang + ".png"));
    ASSERT_TRUE (reference.isValid()) << "no reference picture for " << shot.tab << "-" << shot.lang;

    ui::SnapshotOptions o;
    o.english = juce::String (shot.lang) == "en";
    o.tab = shot.index;
    o.bars = 40;
    if (juce::String (shot.tab) == "strip")
        o.prepare = hostTestPlugins;
    const juce::TemporaryFile settings;
    o.settingsFolder = settings.getFile();
    juce::String problem;
    const auto image = ui::snapshot (o, problem);
    o.settingsFolder.deleteRecursively();
    sprak::setInstallningsmapp ({});
    ASSERT_TRUE (image.isValid()) << problem;

    // Header meters: x 1096, y 32 + 24, as the panel lays them out.
    const juce::Rectangle<int> cpu (1096, 56, 150, 20);
    const auto d = ui::compareImages (image, reference, 40, cpu);
    // A small allowance for anti-aliasing differences between machines; one
    // changed word is already more than this.
    EXPECT_LT (d.meanAbsolute, 0.05);
    EXPECT_LT (d.shareOver, 1.0e-4);
    if (d.shareOver >= 1.0e-4 || d.meanAbsolute >= 0.05)
    {
        const auto failed = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile (juce::String ("grum-") + shot.tab + "-" + shot.lang + ".png");
        failed.deleteFile();
        juce::FileOutputStream out (failed);
        juce::PNGImageFormat().writeImageToStream (image, out);
        ADD_FAILURE() << "the picture differs; it is in " << failed.getFullPathName();
    }
}

INSTANTIATE_TEST_SUITE_P (ThreeTabsAndTheStripTwoLanguages, Snapshot,
                          ::testing::Values (Shot { "dirigent", 0, "sv" }, Shot { "banor", 1, "sv" }, Shot { "stok", 2, "sv" },
                                             Shot { "strip", 0, "sv" }, Shot { "dirigent", 0, "en" }, Shot { "banor", 1, "en" },
                                             Shot { "stok", 2, "en" }, Shot { "strip", 0, "en" }),
                          [] (const ::testing::TestParamInfo<Shot>& shot) { return std::string (shot.param.tab) + "_" + shot.param.lang; });

TEST (Snapshot, ComparisonSeesAChangeAndIgnoresOnlyTheGivenArea)
{
    juce::Image a (juce::Image::RGB, 100, 100, true), b (juce::Image::RGB, 100, 100, true);
    EXPECT_EQ (ui::compareImages (a, b, 10).shareOver, 0.0);
    b.setPixelAt (50, 50, juce::Colours::white);
    EXPECT_NEAR (ui::compareImages (a, b, 10).shareOver, 1e-4, 1e-9);
    EXPECT_EQ (ui::compareImages (a, b, 10, { 40, 40, 20, 20 }).shareOver, 0.0);
    EXPECT_EQ (ui::compareImages (a, juce::Image (juce::Image::RGB, 50, 100, true), 10).shareOver, 1.0);
}
} // namespace
