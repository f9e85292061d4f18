/*
 * Drives the processor the way a host does, through its parameter tree and processBlock, and
 * checks what the block reads back: the parameter layout and value texts, the settings, mix and
 * lane values, clamping, the bar cache, the played key, allocation-free silent blocks, bus layouts
 * and programs, state restore and the editor. Each test starts from a fresh processor prepared by
 * the fixture. Parameters are moved between blocks, and the values derived from them are read only
 * after a later block has run.
 */
#include <gtest/gtest.h>

#include "conductor/FactorySongs.h"
#include "AllocationCounter.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <cmath>
#include <memory>

namespace
{
// A processor prepared as a host would, with helpers to move its parameters
// and run one block.
struct Fixture : ::testing::Test
{
    std::unique_ptr<GrumProcessor> processor = std::make_unique<GrumProcessor>();
    juce::AudioBuffer<float> buffer { 2, 256 };
    juce::MidiBuffer midi;

    // Prepared with the same 256-sample block size the buffer holds, so block() never passes more
    // samples than were prepared.
    void SetUp() override { processor->prepareToPlay (48000.0, 256); }

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        // An unknown ID is reported as a test failure that names it.
        auto* p = processor->parameters().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Takes a plain value in the parameter's own units and turns it into the 0..1 position a host
    // sends, so set ("volym", 0.5f) means half volume, not half of the normalised range.
    void set (const juce::String& id, float plain)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }

    void block() { processor->processBlock (buffer, midi); }
};

using Processor = Fixture;

TEST_F (Processor, LayoutInHostOrder)
{
    const auto& all = processor->getParameters();
    // The count is pinned because hosts address automation by index: a parameter added or removed
    // anywhere shifts every later index.
    ASSERT_EQ (all.size(), 107);

    struct Row
    {
        int index;
        const char* id;
        const char* name;
        const char* text;
    };
    const Row rows[] = {
        { 1, "seed", "SEED", "126" },
        { 2, "stil", "STIL", "AUTO (SEED)" },
        { 3, "kaos", "KAOS", "35%" },
        { 5, "langd", "L\xc3\x84NGD", "128" },
        { 10, "rot", "ROT", "G" },
        { 12, "tempo", "TEMPO", "126.0 BPM" },
        { 15, "kanaler", "MIDI-KANALER", "ETT PER SP\xc3\x85R" },
        { 19, "kit", "KIT", "AUTO (f\xc3\xb6ljer stilen)" },
        { 22, "ekoTid", "EKO TID", "1/8." },
        { 25, "ekoNiv", "EKO NIV\xc3\x85", "70%" },
        { 26, "b1mal", "BANA 1 M\xc3\x85L", "Eko-kast" },
        { 31, "b1takt", "BANA 1 TAKT", "1/16" },
        { 32, "b1djup", "BANA 1 DJUP", "80%" },
        { 47, "b3takt", "BANA 3 TAKT", "1/16" },
        { 71, "b6takt", "BANA 6 TAKT", "1/16T" },
        { 87, "b8takt", "BANA 8 TAKT", "5/16" },
        { 89, "b8decay", "BANA 8 DECAY", "30%" },
        { 90, "eko0", "KICK EKO", "0%" },
        { 95, "eko5", "STAB EKO", "15%" },
        { 96, "lvl0", "KICK NIV", "100%" },
        { 107, "las5", "STAB L\xc3\x85S", "Off" },
    };
    for (const auto& r : rows)
    {
        // Rows are numbered from 1, as hosts show them, and the list is indexed from 0.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[r.index - 1]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), juce::String (r.id)) << r.index;
        EXPECT_EQ (p->getName (1024), juce::String::fromUTF8 (r.name)) << r.index;
        // The text of the default value checks both the default and its formatting, including the
        // UTF-8 names and units.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), juce::String::fromUTF8 (r.text)) << r.index;
        EXPECT_EQ (p->getVersionHint(), 1);
    }

    // Value texts for the shapes hosts show: negative percent, over 100%, tempo.
    auto& djup = param ("b1djup");
    // Depth is bipolar, so a negative value shows with its sign: -0.8 reads "-80%".
    EXPECT_EQ (djup.getText (djup.convertTo0to1 (-0.8f), 64), "-80%");
    auto& lvl = param ("lvl3");
    EXPECT_EQ (lvl.getText (lvl.convertTo0to1 (1.5f), 64), "150%");
    // Text goes the other way too: "120%" parses back to the plain value 1.2.
    EXPECT_NEAR (lvl.convertFrom0to1 (lvl.getValueForText ("120%")), 1.2f, 1e-6f);
    auto& tempo = param ("tempo");
    EXPECT_NEAR (tempo.convertFrom0to1 (tempo.getValueForText ("133.3 BPM")), 133.3f, 1e-4f);
}

TEST_F (Processor, SettingsSnapshot)
{
    block();
    const auto& s = processor->settings();
    EXPECT_EQ (s.seed, 126);
    // A style of -1 is the "AUTO (SEED)" default, where the seed chooses the style.
    EXPECT_EQ (s.style, -1);
    EXPECT_EQ (s.phraseBars, 8);
    EXPECT_EQ (s.songBars, 128);
    EXPECT_FLOAT_EQ (s.chaos, 0.35f);
    EXPECT_TRUE (s.energyAuto && s.endless && s.styleWander && s.keyWander);
    // The default ROT "G" gives MIDI note 43.
    EXPECT_EQ (processor->rootNote(), 43);

    // STIL's plain values are one above the style numbers: 17 gives style 16 and, below, 5 gives
    // 4.
    set ("stil", 17);
    block();
    EXPECT_EQ (s.style, 16); // LÄRD (MIDI)
    set ("stil", 5);
    set ("fras", 3);
    set ("langd", 4);
    // Locking track 4 sets that flag alone; its neighbour 3 stays unlocked.
    set ("las4", 1);
    block();
    EXPECT_EQ (s.style, 4);
    EXPECT_EQ (s.phraseBars, 32);
    EXPECT_EQ (s.songBars, 512);
    EXPECT_TRUE (s.locked[4]);
    EXPECT_FALSE (s.locked[3]);

    set ("ekoTid", 3);
    set ("ekoFb", 0.5f);
    set ("volym", 0.5f);
    block();
    EXPECT_FLOAT_EQ (processor->mixValues().echoBeats, 0.75f);
    // The feedback knob is scaled by 0.92, so 0.5 is stored as 0.46.
    EXPECT_FLOAT_EQ (processor->mixValues().echoFeedback, 0.5f * 0.92f);
    // The volume curve is not the identity: 0.5 on the knob gives a master gain of 0.6.
    EXPECT_FLOAT_EQ (processor->mixValues().masterGain, 0.6f);

    // Lanes are indexed from 0, so lane 2 is BANA 3.
    EXPECT_EQ (processor->laneValues (2).target, 6); // BANA 3: Stutter on PERC, 13 steps
    EXPECT_EQ (processor->laneValues (2).track, 3);
    EXPECT_EQ (processor->laneValues (2).steps, 13);
}

TEST_F (Processor, OutOfRangeStoredValuesAreClamped)
{
    // Only an automation value outside the range can store these.
    processor->parameters().getRawParameterValue ("b1steg")->store (0.0f);
    // Storing to the raw atomic bypasses the parameter's range, so it can hold any float, NaN
    // included.
    processor->parameters().getRawParameterValue ("b2takt")->store (99.0f);
    processor->parameters().getRawParameterValue ("seed")->store (-5.0f);
    processor->parameters().getRawParameterValue ("ekoTid")->store (std::nanf (""));
    block();
    // Each stored value is read clamped: 0 steps becomes 1, a rate of 99 becomes 8, seed -5
    // becomes 1, and a NaN echo time falls to 0.25 beats.
    EXPECT_EQ (processor->laneValues (0).steps, 1);
    EXPECT_EQ (processor->laneValues (1).rate, 8);
    EXPECT_EQ (processor->settings().seed, 1);
    EXPECT_FLOAT_EQ (processor->mixValues().echoBeats, 0.25f);
}

TEST_F (Processor, OnlyAChangeOfSongInvalidatesTheBarCache)
{
    block();
    // The baseline is taken after the first block, which may fill the cache for the first time.
    const auto first = processor->barCacheInvalidations();
    block();
    EXPECT_EQ (processor->barCacheInvalidations(), first);
    // Stopped, the display shows bar 0 as it would play: only its slot is filled.
    EXPECT_EQ (processor->barCacheKey (0), 0);
    // A key of -2 marks a slot that holds no bar.
    EXPECT_EQ (processor->barCacheKey (1), -2);

    struct Case
    {
        const char* id;
        float value;
        bool invalidates;
    };
    // The cases run in order on one processor, so each one starts from the state the earlier ones
    // left. The first eight change how bars play, and the rest change which song plays.
    const Case cases[] = {
        { "kaos", 0.9f, false },
        { "energi", 0.1f, false },
        { "energiAuto", 0.0f, false },
        { "svang", 0.7f, false },
        { "rot", 2.0f, false },
        { "las2", 1.0f, false },
        { "pump", 0.1f, false },
        { "b1djup", -0.3f, false },
        { "seed", 500.0f, true },
        { "stil", 3.0f, true },
        { "fras", 0.0f, true },
        { "langd", 2.0f, true },
        { "evighet", 0.0f, true },
        { "stilVandring", 0.0f, true },
        { "tonVandring", 0.0f, true },
    };
    for (const auto& c : cases)
    {
        const auto before = processor->barCacheInvalidations();
        set (c.id, c.value);
        block();
        // A song change must invalidate exactly once, not once per block that follows.
        EXPECT_EQ (processor->barCacheInvalidations() - before, c.invalidates ? 1u : 0u) << c.id;
    }
}

TEST_F (Processor, PlayedKeyOverridesRootUntilRotMoves)
{
    // A played note sets the key by pitch class in the octave from 36: 61 % 12 = 1 gives 37, and
    // later 71 % 12 = 11 gives 47.
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 10);
    block();
    EXPECT_EQ (processor->rootNote(), 37);
    // The note is taken out of the MIDI buffer, so the key never reaches the output.
    EXPECT_TRUE (midi.isEmpty()); // consumed, never passed through

    // A note-on of velocity 0 is a note-off and does not move the key.
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 0), 0);
    block();
    // The blocks that follow confirm the note-off did not move the key later either.
    for (int i = 0; i < 3; ++i)
        block();
    EXPECT_EQ (processor->rootNote(), 37);

    // Moving ROT replaces the played key: ROT 2 gives 38.
    set ("rot", 2);
    block();
    EXPECT_EQ (processor->rootNote(), 38);

    // The last of several keys in one block wins.
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 90), 0);
    // Last means latest in sample position: the note at offset 5 wins whatever its channel.
    midi.addEvent (juce::MidiMessage::noteOn (2, 71, (juce::uint8) 90), 5);
    block();
    EXPECT_EQ (processor->rootNote(), 36 + 11);
}

TEST_F (Processor, BlockIsSilentAndAllocatesNothing)
{
    buffer.setSize (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, buffer.getNumSamples());
    // The MIDI buffer's storage is reserved before any counting starts.
    midi.ensureSize (1024);

    block(); // the first block takes the first snapshot
    size_t allocations = 0;
    for (int i = 0; i < 50; ++i)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + i % 12, (juce::uint8) 100), i);
        // A new seed before each block changes the song every time, which invalidates the bar
        // cache, and still no block may allocate.
        set ("seed", (float) (1 + i));
        grum::test::AllocationScope scope;
        block();
        allocations += scope.count();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f);

    juce::AudioBuffer<float> empty (2, 0);
    // A zero-length buffer must return without touching anything.
    processor->processBlock (empty, midi); // an empty block does nothing, and survives
}

TEST_F (Processor, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    // A disabled input set means the layout has no input bus at all.
    auto layout = [] (Set in, Set out) {
        juce::AudioProcessor::BusesLayout l;
        if (! in.isDisabled())
            l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    // Only a stereo output is accepted; a mono input beside it is allowed.
    EXPECT_TRUE (processor->isBusesLayoutSupported (layout (Set::disabled(), Set::stereo())));
    EXPECT_TRUE (processor->isBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (processor->isBusesLayoutSupported (layout (Set::disabled(), Set::mono())));
    EXPECT_FALSE (processor->isBusesLayoutSupported (layout (Set::disabled(), Set::create5point1())));

    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor->getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    // The tail is infinite because the generator keeps producing sound with no input.
    EXPECT_TRUE (std::isinf (processor->getTailLengthSeconds()));
    // The programs are the factory songs; the first is what a new instance plays.
    EXPECT_EQ (processor->getNumPrograms(), grum::kNumFactorySongs);
    EXPECT_EQ (processor->getProgramName (0), "GRUM 126 (start)");
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}

TEST_F (Processor, StateRoundTripAndBadBytes)
{
    set ("kaos", 0.8f);
    set ("seed", 4242);
    set ("b5mal", 4);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    GrumProcessor other;
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_NEAR (other.parameters().getRawParameterValue ("kaos")->load(), 0.8f, 1e-6f);
    EXPECT_EQ (other.parameters().getRawParameterValue ("seed")->load(), 4242.0f);
    EXPECT_EQ (other.parameters().getRawParameterValue ("b5mal")->load(), 4.0f);

    // Garbage, truncated bytes and a foreign document leave the state as it was.
    const char garbage[] = "not a GRUM state at all";
    // The next three calls pass garbage, a save cut in half, and well-formed XML under a foreign
    // tag. All three, and the null pointer after them, must leave the seed at 4242.
    other.setStateInformation (garbage, sizeof (garbage));
    other.setStateInformation (saved.getData(), (int) saved.getSize() / 2);
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER"), foreign);
    other.setStateInformation (foreign.getData(), (int) foreign.getSize());
    other.setStateInformation (nullptr, 0);
    EXPECT_EQ (other.parameters().getRawParameterValue ("seed")->load(), 4242.0f);

    // A document without some parameters gives them their defaults.
    juce::XmlElement partial ("GRUM");
    auto* p = partial.createNewChildElement ("PARAM");
    p->setAttribute ("id", "seed");
    p->setAttribute ("value", 77);
    juce::MemoryBlock partialBytes;
    juce::AudioProcessor::copyXmlToBinary (partial, partialBytes);
    // The document names only the seed.
    other.setStateInformation (partialBytes.getData(), (int) partialBytes.getSize());
    EXPECT_EQ (other.parameters().getRawParameterValue ("seed")->load(), 77.0f);
    EXPECT_NEAR (other.parameters().getRawParameterValue ("kaos")->load(), 0.35f, 1e-6f);
    // b5mal returns to 0 instead of keeping its 4, so parameters absent from a document are reset
    // rather than left as they were.
    EXPECT_EQ (other.parameters().getRawParameterValue ("b5mal")->load(), 0.0f);
}

TEST_F (Processor, EditorHasItsFixedSize)
{
    // The caller owns the editor createEditor returns, so unique_ptr deletes it at the end of the
    // test.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (dynamic_cast<GrumEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getWidth(), 1260);
    EXPECT_EQ (editor->getHeight(), 820);
    EXPECT_FALSE (editor->isResizable());
}
} // namespace
