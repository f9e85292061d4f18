// The saved state: the document as written, a session restored into a fresh
// processor playing exactly the same audio, bad input of every kind, the
// golden state of an earlier build, and the corpus the fuzz loop grew from.
//
// The golden files come from this build's session (Session.h). A change that
// alters them is a change of format or of the music; regenerate on purpose:
//   GRUM_REGENERATE_GOLDEN=1 build/tests/grum_plugin_tests --gtest_filter='State.Golden*'

#include <gtest/gtest.h>

#include "Session.h"
#include "StateCheck.h"
#include "lanes/OfflineHost.h"
#include "samples/Kits.h"
#include "state/StateDocument.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
const juce::File kData = juce::File (GRUM_STATE_TEST_DIR);

juce::MemoryBlock saved (GrumProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

std::unique_ptr<juce::XmlElement> document (GrumProcessor& p)
{
    const auto block = saved (p);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

void restore (GrumProcessor& p, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    p.setStateInformation (block.getData(), (int) block.getSize());
}

float plain (GrumProcessor& p, const char* id) { return p.parameters().getRawParameterValue (id)->load(); }

void render (grum::OfflineHost& host, double bars)
{
    host.playHead().setPlaying (true);
    host.render ((std::int64_t) std::ceil (bars * 240.0 / 126.0 * host.sampleRate()));
    host.finish();
}

TEST (State, DocumentOfAFreshProcessor)
{
    GrumProcessor p;
    auto xml = document (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("GRUM"));

    juce::StringArray extras;
    int params = 0;
    for (auto* child : xml->getChildIterator())
    {
        if (child->hasTagName ("PARAM"))
            ++params;
        else
            extras.add (child->getTagName());
    }
    EXPECT_EQ (params, 107);
    EXPECT_EQ (extras.joinIntoString (" "), "RACK LJUD PINS"); // no learned style, so no LARD
    EXPECT_EQ (xml->getChildByName ("RACK")->getNumChildElements(), 0);
    EXPECT_EQ (xml->getChildByName ("PINS")->getNumChildElements(), 0);
    EXPECT_EQ (xml->getChildByName ("LJUD")->getNumAttributes(), 6);

    // Children are rebuilt, never added twice.
    EXPECT_EQ (saved (p), saved (p));
}

TEST (State, PinLanesAsTheDocumentWritesThem)
{
    grum::LaneGenome g;
    g.length = 16;
    EXPECT_EQ (grum::state::encodeLane (g), "16"); // no sounding step: the length alone

    g.steps[0].on = g.steps[8].on = true;
    g.steps[0].velocity = g.steps[8].velocity = 124;
    EXPECT_EQ (grum::state::encodeLane (g), "16;0,124,0,100,0,0;8,124,0,100,0,0");

    g.steps[8].chance = 0.5f;
    g.steps[8].shift = 0.15f;
    g.steps[8].open = true;
    g.steps[8].note = -2;
    EXPECT_EQ (grum::state::encodeLane (g), "16;0,124,0,100,0,0;8,124,1,50,150,-2");

    // Both encodings read back; the exact one keeps what rounding loses.
    g.steps[8].chance = 0.7312f;
    grum::LaneGenome rounded, exact;
    ASSERT_TRUE (grum::state::decodeLane (grum::state::encodeLane (g), rounded, false));
    ASSERT_TRUE (grum::state::decodeLane (grum::state::encodeLaneExact (g), exact, true));
    EXPECT_FLOAT_EQ (rounded.steps[8].chance, 0.73f);
    EXPECT_EQ (exact.steps[8].chance, 0.7312f);
    EXPECT_EQ (exact.steps[8].shift, 0.15f);
    EXPECT_TRUE (exact.steps[8].open);
    EXPECT_EQ (exact.steps[8].note, -2);
    EXPECT_EQ (exact.steps[8].velocity, 124);
    EXPECT_EQ (exact.length, 16);

    // Lanes that are not ours: a length outside 1-32, a step past the length,
    // a velocity above 127, a chance above 100, a field missing, junk.
    for (const char* bad : { "40", "0", "16;16,100,0,100,0,0", "16;3,128,0,100,0,0", "16;3,100,0,101,0,0",
                             "16;3,100,0,100,0", "16;3,100,2,100,0,0", "x;1", "", "16;3,1e3,0,100,0,0" })
    {
        grum::LaneGenome untouched;
        EXPECT_FALSE (grum::state::decodeLane (bad, untouched, false)) << bad;
    }
}

// The whole session — parameters, sources, learned style, pins — saved,
// restored into a processor that never saw it, plays the same audio.
TEST (State, RestoredSessionPlaysTheSameAudio)
{
    grum::OfflineHost before (48000.0, 512), after (48000.0, 512);
    grum::testsession::build (before.processor());
    const auto bytes = saved (before.processor());
    after.processor().setStateInformation (bytes.getData(), (int) bytes.getSize());

    EXPECT_EQ (saved (after.processor()), bytes);
    EXPECT_EQ (after.processor().laneSource (grum::PERC), "grum:3:17");
    EXPECT_EQ (after.processor().pinList().count(), 2);
    ASSERT_TRUE (after.processor().hasLearnedStyle());
    EXPECT_STREQ (after.processor().learnedStyle().patternText[grum::BAS], ".x.3..x..o.x..7.");
    // The kit the learned style plays is in force before the first block, not
    // when the kit timer next looks (in a host: at a moment of its own).
    EXPECT_EQ (after.processor().kitInForceIndex(), grum::kitIndexOf ("Dorvan Grund"));

    render (before, 40);
    render (after, 40);
    ASSERT_EQ (before.position(), after.position());
    ASSERT_EQ (before.events.size(), after.events.size());
    int differing = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < (int) before.position(); ++i)
            differing += before.audio.getSample (ch, i) != after.audio.getSample (ch, i) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

// Learning or forgetting a style under "LÄRD (MIDI)" brings its kit at once.
TEST (State, LearnedStyleBringsItsKitAtOnce)
{
    GrumProcessor p;
    grum::testsession::setPlain (p, "stil", 17.0f);
    p.setLearnedStyle (grum::testsession::learnedForTest());
    EXPECT_EQ (p.kitInForceIndex(), grum::kitIndexOf ("Dorvan Grund"));

    grum::KitChoice unlearned;
    unlearned.seedParam = 126.0f;
    unlearned.styleParam = 17.0f;
    const int expected = grum::wantedKit (unlearned);
    ASSERT_NE (expected, grum::kitIndexOf ("Dorvan Grund"));
    p.clearLearnedStyle();
    EXPECT_EQ (p.kitInForceIndex(), expected);
}

TEST (State, UnreadableBytesChangeNothing)
{
    GrumProcessor p;
    grum::testsession::build (p);
    const auto before = saved (p);

    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER"), foreign);
    juce::MemoryBlock hugeClaim = before; // the header claims more text than there is
    static_cast<std::uint32_t*> (hugeClaim.getData())[1] = 0x7FFFFFFF;
    const char garbage[] = "not a GRUM state at all";

    const std::vector<std::pair<const void*, int>> inputs = {
        { garbage, (int) sizeof garbage },
        { before.getData(), (int) before.getSize() / 2 },
        { before.getData(), 7 },
        { foreign.getData(), (int) foreign.getSize() },
        { hugeClaim.getData(), (int) hugeClaim.getSize() },
        { nullptr, 0 },
        { before.getData(), -5 },
    };
    for (const auto& [data, size] : inputs)
    {
        p.setStateInformation (data, size);
        EXPECT_EQ (saved (p), before) << size;
    }
}

// Inside a GRUM document every valid part is restored and every bad one
// takes its default; nothing unknown disturbs the rest.
TEST (State, PartlyBadDocumentRestoresWhatIsValid)
{
    GrumProcessor source;
    grum::testsession::build (source);
    auto xml = document (source);

    auto param = [&xml] (const char* id) { return xml->getChildByAttribute ("id", id); };
    param ("kaos")->setAttribute ("value", "loud");  // not a number: default 35 %
    param ("seed")->setAttribute ("value", "99999"); // out of range: limited
    param ("svang")->setAttribute ("value", "nan");
    param ("stil")->setAttribute ("value", "3.7"); // off the grid of a choice
    xml->createNewChildElement ("PARAM")->setAttribute ("id", "nonsense");
    xml->createNewChildElement ("FUTURE")->setAttribute ("x", 1);
    xml->setAttribute ("newerThing", "yes");

    auto* ljud = xml->getChildByName ("LJUD");
    ljud->setAttribute ("l2", juce::String::repeatedString ("K", 300)); // too long: the kit's sound
    ljud->setAttribute ("l7", "synt");                                  // no such track

    auto* lard = xml->getChildByName ("LARD");
    lard->setAttribute ("name", juce::String::fromUTF8 ("ÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅ")); // 62 bytes
    lard->setAttribute ("pat0", juce::String::repeatedString ("x", 40));
    lard->setAttribute ("swing", "inf");
    lard->setAttribute ("weights", "1,2,3");

    auto* pins = xml->getChildByName ("PINS");
    auto* badLength = new juce::XmlElement (*pins->getChildElement (0));
    badLength->setAttribute ("l0", "40;0,100,0,100,0,0");
    badLength->removeAttribute ("x0");
    pins->addChildElement (badLength);
    auto* badBar = new juce::XmlElement (*pins->getChildElement (0));
    badBar->setAttribute ("bar", "-3");
    pins->addChildElement (badBar);

    GrumProcessor p;
    restore (p, *xml);

    EXPECT_NEAR (plain (p, "kaos"), 0.35f, 1e-6f);
    EXPECT_EQ (plain (p, "seed"), 9999.0f);
    EXPECT_NEAR (plain (p, "svang"), 0.15f, 1e-6f);
    EXPECT_EQ (plain (p, "stil"), 4.0f);
    EXPECT_EQ (plain (p, "rot"), 2.0f); // the valid ones as saved
    EXPECT_NEAR (plain (p, "b5djup"), -0.55f, 1e-6f);

    EXPECT_EQ (p.laneSource (grum::CLICK), "");
    EXPECT_EQ (p.laneSource (grum::PERC), "grum:3:17");

    ASSERT_TRUE (p.hasLearnedStyle());
    const auto learned = p.learnedStyle();
    EXPECT_LE (std::strlen (learned.name), 39u);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (learned.name, 40));
    EXPECT_STREQ (learned.patternText[grum::KICK], "");
    EXPECT_STREQ (learned.patternText[grum::HAT], "..x.O...g.x...O.");
    EXPECT_EQ (learned.def.swing, 0.0f);
    EXPECT_EQ (learned.def.shiftMax, 0.13f);
    EXPECT_EQ (learned.def.laneWeights[grum::HAT], 0.0f);

    EXPECT_EQ (p.pinList().count(), 2); // the two good pins only
}

// A document from a build with hosted plug-ins keeps its rack when this
// build saves it again.
TEST (State, RackElementSurvivesAReSave)
{
    GrumProcessor source;
    auto xml = document (source);
    auto* rack = xml->getChildByName ("RACK");
    auto* slot = rack->createNewChildElement ("SLOT");
    slot->setAttribute ("lane", 4);
    slot->setAttribute ("fx", 1);
    slot->setAttribute ("desc", "<?xml version=\"1.0\"?>\r\n<PLUGIN name=\"X\"/>");
    slot->setAttribute ("state", "12.AbCdEf");
    slot->setAttribute ("m0", "-1 0 1");

    GrumProcessor p;
    restore (p, *xml);
    auto again = document (p);
    EXPECT_TRUE (again->getChildByName ("RACK")->isEquivalentTo (rack, false));

    // A document without a rack empties it.
    xml->removeChildElement (rack, true);
    restore (p, *xml);
    EXPECT_EQ (document (p)->getChildByName ("RACK")->getNumChildElements(), 0);
}

// The state of an earlier build loads and plays the events it played then.
TEST (State, GoldenSessionPlaysAsBefore)
{
    const auto stateFile = kData.getChildFile ("golden/session_r2.grumstate");
    const auto eventsFile = kData.getChildFile ("golden/session_r2_events.tsv");

    if (std::getenv ("GRUM_REGENERATE_GOLDEN") != nullptr)
    {
        GrumProcessor p;
        grum::testsession::build (p);
        const auto bytes = saved (p);
        stateFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (stateFile.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    juce::MemoryBlock bytes;
    ASSERT_TRUE (stateFile.loadFileAsData (bytes)) << stateFile.getFullPathName();
    grum::OfflineHost host (48000.0, 512);
    host.processor().setStateInformation (bytes.getData(), (int) bytes.getSize());
    render (host, 32); // both pins come into play

    const auto played = juce::File::createTempFile ("tsv");
    ASSERT_EQ (host.writeEvents (played), "");
    if (std::getenv ("GRUM_REGENERATE_GOLDEN") != nullptr)
    {
        ASSERT_TRUE (played.copyFileTo (eventsFile));
    }
    EXPECT_GT (host.events.size(), 300u);
    EXPECT_TRUE (played.hasIdenticalContentTo (eventsFile)) << "the golden session plays other events";
    played.deleteFile();
}

// The corpus the fuzz loop starts from, replayed: real saved states and
// damaged ones, each restored soundly.
TEST (State, CorpusReplaysSoundly)
{
    const auto files = kData.getChildFile ("corpus").findChildFiles (juce::File::findFiles, false);
    ASSERT_GE (files.size(), 8);
    GrumProcessor p;
    for (const auto& f : files)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (f.loadFileAsData (bytes));
        EXPECT_EQ (grum::statecheck::checkInput (p, bytes.getData(), (int) bytes.getSize()), "") << f.getFileName();
    }
}
} // namespace
