// The processor's song operations: ideas and the arrows, NY IDÉ, LIKNANDE
// and GNISTA; the MIDI export against the live MIDI output, note for note;
// learning a style that "LÄRD (MIDI)" then plays.

#include <gtest/gtest.h>

#include "Session.h"
#include "lanes/OfflineHost.h"
#include "midi/Smf.h"
#include "samples/Kits.h"
#include "conductor/FactorySongs.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

namespace
{
// Reads the raw value in the parameter's own units, not the 0..1 form.
float plain (GrumProcessor& p, const char* id) { return p.parameters().getRawParameterValue (id)->load(); }

// The test strings contain UTF-8 bytes, so they must be decoded explicitly to compare with
// juce::String.
juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }

// Whether a file's bytes hold a text (MIDI files hold NULs, so not as a string).
bool holds (const juce::File& file, const std::string& text)
{
    // Searches the raw bytes, which works even though MIDI data contains zero bytes.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    return std::search (begin, end, text.begin(), text.end()) != end;
}

void block (GrumProcessor& p, juce::MidiBuffer& midi)
{
    // A 256-sample stereo block. Whatever it renders is discarded.
    juce::AudioBuffer<float> buffer (2, 256);
    p.processBlock (buffer, midi);
}

TEST (IdeaOperations, OneIdeaAfterConstructionAndTheArrowsAroundIt)
{
    GrumProcessor p;
    p.prepareToPlay (48000.0, 256);
    // A new processor already holds one idea.
    ASSERT_EQ (p.ideaCount(), 1);
    grum::testsession::setPlain (p, "kaos", 0.9f);

    // One idea: the arrows keep the position, store the edit, apply nothing.
    const auto text = p.stepIdea (+1);
    // With a single idea, stepping forward lands on the same idea. The text gives the position,
    // style, kit in force and key.
    EXPECT_EQ (text, utf8 ("IDÉ 1/1  ·  PERLON SKEV  ·  kit ") + utf8 (grum::kKits[p.kitInForceIndex()].name) + "  ·  Gm");
    EXPECT_NEAR (plain (p, "kaos"), 0.9f, 1e-6f);

    // NY IDÉ: a new song appended and current; the first is kept.
    p.setLaneSource (grum::BAS, "synt");
    const auto seed = plain (p, "seed");
    const auto root = plain (p, "rot");
    // The edit to BAS and the current seed and root are recorded before newIdea, so the later wrap
    // back can be checked against them.
    const auto made = p.newIdea();
    EXPECT_TRUE (made.startsWith (utf8 ("IDÉ 2/2  ·  "))) << made;
    EXPECT_NE (plain (p, "seed"), seed);
    EXPECT_NE (plain (p, "rot"), root);
    EXPECT_GE (plain (p, "stil"), 1.0f);
    // The new idea clears BAS's lane source.
    EXPECT_EQ (p.laneSource (grum::BAS), "");

    // LIKNANDE: the style and kit that play now, a new seed.
    const auto style = plain (p, "stil");
    const auto kit = p.kitInForceIndex();
    const auto seed2 = plain (p, "seed");
    // Adds a third idea with the same style and kit as the current one, but a new seed.
    p.similarIdea();
    EXPECT_EQ (p.ideaCount(), 3);
    EXPECT_EQ (plain (p, "stil"), style);
    EXPECT_EQ (p.kitInForceIndex(), kit);
    EXPECT_NE (plain (p, "seed"), seed2);

    // From the last idea forward wraps to the first: seed, edits and sources as left.
    EXPECT_TRUE (p.stepIdea (+1).startsWith (utf8 ("IDÉ 1/3")));
    // Wrapping from idea 3 to idea 1 restores the seed, the kaos edit and the BAS source from when
    // it was left.
    EXPECT_EQ (plain (p, "seed"), seed);
    EXPECT_NEAR (plain (p, "kaos"), 0.9f, 1e-6f);
    EXPECT_EQ (p.laneSource (grum::BAS), "synt");
    // Stepping back from idea 1 wraps to the last idea.
    EXPECT_TRUE (p.stepIdea (-1).startsWith (utf8 ("IDÉ 3/3")));
}

TEST (IdeaOperations, ApplyingClearsPinsAndGivesTheKeyBackToRot)
{
    GrumProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;
    // Playing key 61 sets the root to 37, the same pitch class in the octave starting at 36.
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 0);
    block (p, midi);
    EXPECT_EQ (p.rootNote(), 37);
    const auto pins = grum::testsession::pinsForTest (126);
    p.pinList().lock();
    p.pinList().assign (pins.data(), (int) pins.size());
    p.pinList().unlock();

    p.newIdea();
    midi.clear();
    block (p, midi);
    EXPECT_EQ (p.pinList().count(), 0);
    // After the new idea and one more block, the pins are gone and the root follows the rot
    // parameter again.
    EXPECT_EQ (p.rootNote(), 36 + (int) plain (p, "rot"));
}

TEST (FactorySongs, OnePerStyleNamedOnceWithinTheirRanges)
{
    GrumProcessor p;
    // One program per factory song, with at least 17 songs.
    ASSERT_EQ (p.getNumPrograms(), grum::kNumFactorySongs);
    ASSERT_GE (grum::kNumFactorySongs, 17);
    std::set<juce::String> names;
    std::set<int> styles;
    for (int i = 0; i < grum::kNumFactorySongs; ++i)
    {
        const auto& song = grum::kFactorySongs[i];
        names.insert (p.getProgramName (i));
        styles.insert (song.stil);
        EXPECT_TRUE (song.seed >= 1 && song.seed <= 9999) << i;
        EXPECT_TRUE (song.stil >= 0 && song.stil <= 16) << i;
        EXPECT_TRUE (song.kit >= 0 && song.kit <= 44) << i;
        EXPECT_TRUE (song.rot >= 0 && song.rot <= 11) << i;
        for (const auto& setting : song.settings)
        {
            // A null id is checked as "kaos" instead, so unused setting slots pass.
            const juce::String id = setting.id != nullptr ? setting.id : "kaos"; // an empty slot: any parameter
            EXPECT_NE (p.parameters().getParameter (id), nullptr) << i << " " << id;
        }
    }
    EXPECT_EQ ((int) names.size(), grum::kNumFactorySongs);
    EXPECT_EQ (names.count (""), 0u);
    // Each style from 1 to 16 must appear in exactly one song.
    for (int stil = 1; stil <= 16; ++stil)
        EXPECT_EQ (styles.count (stil), 1u) << "style " << stil;
    // A program index past the end has an empty name.
    EXPECT_EQ (p.getProgramName (grum::kNumFactorySongs), "");

    // Program 0 is what a new instance plays: its idea is the state at construction.
    const auto now = p.captureIdea();
    const auto first = p.factorySongIdea (0);
    // Idea fields are compared separately because the struct is compared field by field here.
    EXPECT_EQ (std::tie (now.seed, now.style, now.kit, now.root), std::tie (first.seed, first.style, first.kit, first.root));
    EXPECT_EQ (now.swing, first.swing);
    EXPECT_EQ (now.params, first.params);
    EXPECT_EQ (p.getCurrentProgram(), 0);
}

TEST (FactorySongs, ChoosingOneIsANewIdeaAndTheArrowGoesBack)
{
    GrumProcessor p;
    p.prepareToPlay (48000.0, 256);
    grum::testsession::setPlain (p, "seed", 4321.0f);
    grum::testsession::setPlain (p, "b2steg", 9.0f);
    p.setLaneSource (grum::HAT, "synt");
    // Uses the last song so it cannot coincide with program 0.
    const int k = grum::kNumFactorySongs - 1;
    const auto& song = grum::kFactorySongs[k];

    p.setCurrentProgram (k);
    EXPECT_EQ (p.getCurrentProgram(), k);
    // Choosing a program appends it as a second idea and makes it current.
    EXPECT_EQ (p.ideaCount(), 2);
    EXPECT_EQ (p.currentIdeaIndex(), 1);
    EXPECT_EQ (plain (p, "seed"), (float) song.seed);
    EXPECT_EQ (plain (p, "stil"), (float) song.stil);
    EXPECT_EQ (plain (p, "kit"), (float) song.kit);
    EXPECT_EQ (plain (p, "rot"), (float) song.rot);
    // Lane parameters go back to their defaults, so the earlier edit of 9 is gone.
    EXPECT_EQ (plain (p, "b2steg"), 16.0f); // the lanes start from their defaults
    EXPECT_EQ (p.laneSource (grum::HAT), "");

    // The arrow brings back what played, edits included.
    p.stepIdea (-1);
    EXPECT_EQ (plain (p, "seed"), 4321.0f);
    EXPECT_EQ (plain (p, "b2steg"), 9.0f);
    EXPECT_EQ (p.laneSource (grum::HAT), "synt");

    // Indices outside the program range are ignored, so the idea count stays at 2.
    p.setCurrentProgram (-1);
    p.setCurrentProgram (grum::kNumFactorySongs);
    EXPECT_EQ (p.ideaCount(), 2);
}

TEST (IdeaOperations, SparkChangesOneThingAndRespectsLocks)
{
    GrumProcessor p;
    int changed = 0;
    // Each call must change the saved state. Up to 2 of 40 calls may leave it the same.
    for (int i = 0; i < 40; ++i)
    {
        juce::MemoryBlock before, after;
        p.getStateInformation (before);
        const auto text = p.spark();
        p.getStateInformation (after);
        EXPECT_TRUE (text.startsWith ("GNISTA: ")) << text;
        EXPECT_NE (text, utf8 ("GNISTA: inget att ändra just nu."));
        changed += before != after ? 1 : 0;
    }
    EXPECT_GE (changed, 38); // a lane's new recipe can, rarely, be the old one

    // Sets every las0…las5 parameter to 1. Spark then finds nothing it may change and the state
    // stays the same.
    for (int t = 0; t < grum::kNumLanes; ++t)
        grum::testsession::setPlain (p, ("las" + std::to_string (t)).c_str(), 1.0f);
    juce::MemoryBlock before, after;
    p.getStateInformation (before);
    EXPECT_EQ (p.spark(), utf8 ("GNISTA: inget att ändra just nu."));
    p.getStateInformation (after);
    EXPECT_EQ (before, after);
}

//==============================================================================
// Every note of a MIDI file: tick, channel, key, velocity, length in ticks.
using NoteRow = std::tuple<std::int64_t, int, int, int, std::int64_t>;

// Converts beats to ticks at 960 per beat and sorts the rows, so the order in which files list
// notes does not matter.
std::vector<NoteRow> notesOf (const juce::File& file)
{
    grum::smf::FileContents c;
    EXPECT_EQ (grum::smf::readFile (file.getFullPathName().toStdString(), c), "");
    std::vector<NoteRow> rows;
    for (const auto& n : c.notes)
        rows.emplace_back (std::llround (n.beat * 960.0), n.channel, n.note, n.velocity, std::llround (n.lengthBeats * 960.0));
    std::sort (rows.begin(), rows.end());
    return rows;
}

struct ExportCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
};

class Export : public ::testing::TestWithParam<ExportCase>
{};

// The export and the live MIDI of a render of the same settings hold the
// same notes, to the tick.
TEST_P (Export, MatchesTheLiveMidiNoteForNote)
{
    grum::OfflineHost host (48000.0, 512);
    for (const auto& [id, v] : GetParam().settings)
        ASSERT_EQ (host.set (id, v), "");
    const auto live = juce::File::createTempFile ("mid");
    const auto exported = juce::File::createTempFile ("mid");
    host.playHead().setPlaying (true);
    // Sample count for 64 bars of 4 beats at 126 BPM: 64·240/126·48000 ≈ 5 851 428.6, rounded up
    // to 5 851 429. The 1e-6 stops float error from rounding an exact count up by one.
    host.render ((std::int64_t) std::ceil (64 * 240.0 / 126.0 * 48000.0 - 1.0e-6));
    host.finish();
    ASSERT_EQ (host.writeMidiFile (live), "");
    ASSERT_EQ (host.processor().exportMidi (exported, 64, 126.0, 48000.0), "");

    const auto a = notesOf (live);
    const auto b = notesOf (exported);
    // Over 1000 notes, so the comparison covers a real song. The files must then match row for
    // row.
    EXPECT_GT (a.size(), 1000u);
    ASSERT_EQ (a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << "note " << i;

    // Six named tracks after the conductor track, with markers and the text.
    grum::smf::FileContents c;
    ASSERT_EQ (grum::smf::readFile (exported.getFullPathName().toStdString(), c), "");
    // Seven tracks: a conductor track and one per lane. The lane names start at index 1.
    ASSERT_EQ (c.trackCount, 7);
    for (int t = 0; t < grum::kNumLanes; ++t)
        EXPECT_EQ (c.trackNames[(size_t) t + 1], grum::laneName (t));
    EXPECT_TRUE (holds (exported, "GRUM seed "));
    EXPECT_TRUE (holds (exported, "INTRO \xc2\xb7 b\xc3\xa5ge 1"));
    live.deleteFile();
    exported.deleteFile();
}

// One case uses the defaults. The other changes seed, pitch, swing, root and kaos together.
INSTANTIATE_TEST_SUITE_P (Settings, Export, ::testing::Values (ExportCase { "defaults", {} }, ExportCase { "gm_pitch_swing", { { "seed", 4242.0f }, { "kanaler", 0.0f }, { "b5mal", 2.0f }, { "b5spar", 4.0f }, { "b5slag", 5.0f }, { "svang", 0.4f }, { "rot", 3.0f }, { "kaos", 0.9f } } }),
                          [] (const ::testing::TestParamInfo<ExportCase>& c) { return std::string (c.param.name); });

TEST (ExportFile, SectionMarkersAndFailures)
{
    GrumProcessor p;
    grum::testsession::setPlain (p, "langd", 0.0f); // 64-bar arcs: several sections and arcs in 160 bars
    const auto file = juce::File::createTempFile ("mid");
    // 160 bars at these settings must hold a second section marker.
    ASSERT_EQ (p.exportMidi (file, 160, 126.0, 48000.0), "");
    EXPECT_TRUE (holds (file, "\xc2\xb7 b\xc3\xa5ge 2"));
    file.deleteFile();

    // A path in a folder that does not exist returns an error text rather than throwing. This call
    // also relies on the default tempo and rate.
    EXPECT_EQ (p.exportMidi (juce::File ("/nonexistent-folder/x.mid"), 4), utf8 ("Kunde inte skriva filen."));
}

//==============================================================================
TEST (Learn, ExportedSongComesBackWithItsKick)
{
    GrumProcessor p;
    // The song is exported with stil 4 so the learner has a known kick to recover.
    grum::testsession::setPlain (p, "stil", 4.0f); // MINIMAL NATION
    const auto file = juce::File::createTempFile ("mid");
    ASSERT_EQ (p.exportMidi (file, 64, 126.0, 48000.0), "");

    GrumProcessor learner;
    const auto status = learner.learnFromMidi ({ file.getFullPathName() });
    EXPECT_TRUE (status.startsWith (utf8 ("Lärd stil: "))) << status;
    ASSERT_TRUE (learner.hasLearnedStyle());
    // The learned kick pattern text must equal the kick pattern of kStyles[3], the entry paired
    // here with stil 4.
    EXPECT_STREQ (learner.learnedStyle().patternText[grum::KICK], grum::kStyles[3].patterns[grum::KICK]);
    file.deleteFile();
}

TEST (Learn, LardPlaysTheLearnedStyleAndBadFilesChangeNothing)
{
    grum::OfflineHost host (48000.0, 512);
    auto& p = host.processor();
    const auto junk = juce::File::createTempFile ("mid");
    junk.replaceWithText ("no MIDI here");
    // A text file and a missing path both fail, so one message reports that nothing could be read,
    // and no style is learned.
    EXPECT_EQ (p.learnFromMidi ({ junk.getFullPathName(), "/nonexistent/a.mid" }), utf8 ("Kunde inte läsa någon MIDI-fil."));
    EXPECT_FALSE (p.hasLearnedStyle());
    junk.deleteFile();

    p.setLearnedStyle (grum::testsession::learnedForTest());
    // Stil 17 selects the learned style. With stilVandring at 0 it stays selected while 4 bars
    // render.
    ASSERT_EQ (host.set ("stil", 17.0f), "");
    ASSERT_EQ (host.set ("stilVandring", 0.0f), "");
    host.playHead().setPlaying (true);
    host.render ((std::int64_t) (4 * 240.0 / 126.0 * 48000.0));
    EXPECT_EQ (p.currentBar().style, grum::kLearnedStyle);
    // The test pattern's kick lane is 16 steps long with step 0 on, which the current bar must
    // show.
    EXPECT_EQ (p.currentBar().lanes[grum::KICK].length, 16);
    EXPECT_TRUE (p.currentBar().lanes[grum::KICK].steps[0].on);
    EXPECT_EQ (p.kitInForceIndex(), grum::kitIndexOf ("Dorvan Grund"));
}
} // namespace
