// The built VST3 and LV2 bundles, loaded in-process through the framework's
// own hosting the way a DAW loads them: this proves the wrappers, not only
// the processor class.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "PluginProcessor.h"
#include "lanes/OfflineHost.h"
#include "conductor/FactorySongs.h"
#include "../state/Session.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr const char* kLv2Uri = "https://dovhammar.se/plugins/grum";

struct Loaded
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

// The LV2 world also reads the user's ~/.lv2; point HOME at an empty folder
// so that an installed copy cannot stand in for the bundle under test.
struct IsolatedHome
{
    juce::TemporaryFile folder;
    juce::String previous { std::getenv ("HOME") };

    IsolatedHome()
    {
        folder.getFile().createDirectory();
        setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }
    ~IsolatedHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.getFile().deleteRecursively();
    }
};

Loaded load (const juce::String& kind)
{
    Loaded result;
    juce::OwnedArray<juce::PluginDescription> found;

    if (kind == "VST3")
    {
        result.format = std::make_unique<juce::VST3PluginFormat>();
        // The binary sits in GRUM.vst3/Contents/<arch>-linux; hosts are given the bundle.
        const auto bundle = juce::File (GRUM_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
        result.format->findAllTypesForFile (found, bundle.getFullPathName());
    }
    else
    {
        IsolatedHome home;
        result.format = std::make_unique<juce::LV2PluginFormat>();
        const juce::File bundle (GRUM_LV2_BUNDLE);
        result.format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        result.format->findAllTypesForFile (found, kLv2Uri);
    }

    if (found.isEmpty())
    {
        result.error = "no plug-in found in the bundle";
        return result;
    }
    result.instance = result.format->createInstanceFromDescription (*found[0], 48000.0, 512, result.error);
    return result;
}

juce::AudioProcessorParameter* named (juce::AudioPluginInstance& plugin, const char* name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}

class Wrapper : public ::testing::TestWithParam<const char*>
{};

TEST_P (Wrapper, LooksToAHostLikeTheProcessor)
{
    auto loaded = load (GetParam());
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;

    EXPECT_EQ (plugin.getName(), "GRUM");
    EXPECT_EQ (plugin.getPluginDescription().manufacturerName, "Dovhammar");
    EXPECT_TRUE (plugin.getPluginDescription().isInstrument);
    EXPECT_TRUE (plugin.acceptsMidi());
    EXPECT_TRUE (plugin.producesMidi());
    EXPECT_EQ (plugin.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin.getTotalNumInputChannels(), 0);

    // The host sees the class's own parameters with their names and defaults.
    // A wrapper adds its bypass switch, which is not one of ours.
    GrumProcessor reference;
    const auto& expected = reference.getParameters();
    juce::Array<juce::AudioProcessorParameter*> actual;
    for (auto* p : plugin.getParameters())
        if (p != plugin.getBypassParameter() && p->getName (64) != "Bypass" && p->getName (64) != "enabled"
            && p->getName (64) != "Program")
            actual.add (p);
    ASSERT_EQ (actual.size(), 107);
    ASSERT_EQ (expected.size(), 107);

    if (juce::String (GetParam()) == "VST3")
    {
        // In host order, with the texts the plug-in gives for them.
        for (int i = 0; i < actual.size(); ++i)
        {
            EXPECT_EQ (actual[i]->getName (1024), expected[i]->getName (1024)) << i;
            EXPECT_EQ (actual[i]->getText (actual[i]->getDefaultValue(), 1024),
                       expected[i]->getText (expected[i]->getDefaultValue(), 1024))
                << i;
        }
    }
    else
    {
        // LV2 has no parameter order of its own (hosts sort as they like) and
        // no value-to-text call, so each parameter is found by name and its
        // default compared as a value.
        for (auto* e : expected)
        {
            auto* match = std::find_if (actual.begin(), actual.end(),
                                        [e] (auto* a) { return a->getName (1024) == e->getName (1024); });
            ASSERT_NE (match, actual.end()) << e->getName (1024);
            EXPECT_NEAR ((*match)->getDefaultValue(), e->getDefaultValue(), 1e-5f) << e->getName (1024);
        }
    }

    // It plays a block: silence for now, finite and stereo.
    plugin.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 0);
    plugin.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    plugin.releaseResources();
}

TEST_P (Wrapper, ParameterChangeSurvivesSaveAndReload)
{
    auto first = load (GetParam());
    ASSERT_NE (first.instance, nullptr) << first.error;

    auto* kaos = named (*first.instance, "KAOS");
    auto* seed = named (*first.instance, "SEED");
    ASSERT_TRUE (kaos != nullptr && seed != nullptr);
    kaos->setValueNotifyingHost (0.8f);
    seed->setValueNotifyingHost (4241.0f / 9998.0f);

    // LV2 hands parameter changes to the plug-in with the next block it plays
    // and reports values back the same way, so both instances play blocks
    // around the save and the restore, as they would in a host.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    auto play = [&] (juce::AudioPluginInstance& plugin) {
        for (int i = 0; i < 2; ++i)
            plugin.processBlock (buffer, midi);
    };
    first.instance->prepareToPlay (48000.0, 512);
    play (*first.instance);

    juce::MemoryBlock saved;
    first.instance->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    auto second = load (GetParam());
    ASSERT_NE (second.instance, nullptr) << second.error;
    auto* kaos2 = named (*second.instance, "KAOS");
    auto* seed2 = named (*second.instance, "SEED");
    ASSERT_TRUE (kaos2 != nullptr && seed2 != nullptr);
    ASSERT_NEAR (kaos2->getValue(), 0.35f, 1e-5f);
    second.instance->setStateInformation (saved.getData(), (int) saved.getSize());
    second.instance->prepareToPlay (48000.0, 512);
    play (*second.instance);
    EXPECT_NEAR (kaos2->getValue(), 0.8f, 1e-5f);
    EXPECT_NEAR (seed2->getValue() * 9998.0f + 1.0f, 4242.0f, 1e-2f);
}

// Hosts keep the plug-in's bytes in a container of their own (VST3: an XML
// document with the component's stream in the framework's base-64; LV2: a
// Turtle document with the same base-64 text as a string). Our saved state
// inside starts with the XML-binary header ("VC2!", then the text length).
// Finds it, and returns it, or the container with it replaced by `session`.
juce::MemoryBlock grumStateIn (const juce::MemoryBlock& wrapperState, const juce::MemoryBlock* session)
{
    juce::MemoryBlock found;
    auto swap = [&] (const juce::String& token, juce::String& replacement) {
        juce::MemoryBlock payload;
        if (! payload.fromBase64Encoding (token) || payload.getSize() < 9)
            return false;
        const auto* bytes = static_cast<const char*> (payload.getData());
        for (size_t at = 0; at + 8 < payload.getSize(); ++at)
            if (std::memcmp (bytes + at, "VC2!", 4) == 0)
            {
                std::uint32_t length = 0;
                std::memcpy (&length, bytes + at + 4, 4);
                const size_t blob = 8 + (size_t) length + 1;
                if (at + blob > payload.getSize())
                    return false;
                found = juce::MemoryBlock (bytes + at, blob);
                if (session != nullptr)
                {
                    juce::MemoryBlock out (bytes, at);
                    out.append (session->getData(), session->getSize());
                    out.append (bytes + at + blob, payload.getSize() - at - blob);
                    replacement = out.toBase64Encoding();
                }
                return true;
            }
        return false;
    };

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (wrapperState.getData(), (int) wrapperState.getSize()))
    {
        auto* component = xml->getChildByName ("IComponent"); // VST3
        juce::String replacement;
        if (component == nullptr || ! swap (component->getAllSubText().trim(), replacement))
            return {};
        if (session == nullptr)
            return found;
        component->deleteAllTextElements();
        component->addTextElement (replacement);
        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (*xml, out);
        return out;
    }

    // LV2: every quoted string of the document is a candidate.
    auto text = juce::String::fromUTF8 (static_cast<const char*> (wrapperState.getData()), (int) wrapperState.getSize());
    for (int start = text.indexOfChar ('"'); start >= 0;)
    {
        const int end = text.indexOfChar (start + 1, '"');
        if (end < 0)
            break;
        juce::String replacement;
        if (swap (text.substring (start + 1, end), replacement))
        {
            if (session == nullptr)
                return found;
            text = text.replaceSection (start + 1, end - start - 1, replacement);
            return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }
        start = text.indexOfChar (end + 1, '"');
    }
    return {};
}

// A whole session — track sources, a learned style, pins, moved parameters —
// reaches the wrapper as a host's saved project would, is saved by it and
// restored into a fresh instance: nothing is lost on the way, and it plays
// the very audio the session played before it was saved.
TEST_P (Wrapper, SessionSurvivesSaveAndReload)
{
    GrumProcessor session;
    grum::testsession::build (session);
    juce::MemoryBlock sessionBytes;
    session.getStateInformation (sessionBytes);

    auto first = load (GetParam());
    auto second = load (GetParam());
    auto fresh = load (GetParam());
    ASSERT_NE (first.instance, nullptr) << first.error;
    ASSERT_NE (second.instance, nullptr) << second.error;
    ASSERT_NE (fresh.instance, nullptr) << fresh.error;

    juce::MemoryBlock defaults;
    first.instance->getStateInformation (defaults);
    const auto project = grumStateIn (defaults, &sessionBytes);
    ASSERT_GT (project.getSize(), 0u) << "no GRUM state inside the wrapper's state";
    first.instance->setStateInformation (project.getData(), (int) project.getSize());

    juce::MemoryBlock saved, savedAgain;
    first.instance->getStateInformation (saved);
    second.instance->setStateInformation (saved.getData(), (int) saved.getSize());
    second.instance->getStateInformation (savedAgain);
    EXPECT_EQ (grumStateIn (saved, nullptr), sessionBytes);
    EXPECT_EQ (grumStateIn (savedAgain, nullptr), sessionBytes);

    // Each instance plays the first 16 bars (126 BPM) from the top, as a host
    // would after loading the project.
    auto play = [] (juce::AudioProcessor& plugin) {
        grum::SimulatedPlayHead head (48000.0);
        plugin.setPlayHead (&head);
        plugin.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512), all (2, 512 * 1500);
        juce::MidiBuffer midi;
        for (int b = 0; b < 1500; ++b)
        {
            midi.clear();
            plugin.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                all.copyFrom (ch, b * 512, buffer, ch, 0, 512);
            head.advance (512);
        }
        plugin.releaseResources();
        plugin.setPlayHead (nullptr);
        return all;
    };
    auto differing = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
        int count = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                count += a.getSample (ch, i) != b.getSample (ch, i) ? 1 : 0;
        return count;
    };
    const auto original = play (session);
    const auto restored = play (*second.instance);
    const auto resaved = play (*first.instance);
    // Played again from the top, after its own tails: prepareToPlay and the
    // song position leave nothing of the first pass (HAT's classic synth).
    const auto again = play (*second.instance);
    const auto plain = play (*fresh.instance);
    EXPECT_GT (restored.getMagnitude (0, restored.getNumSamples()), 0.05f);
    // Sample for sample what the session played before it was saved, from
    // the instance that restored it and from the one that restored its save.
    EXPECT_EQ (differing (restored, original), 0);
    EXPECT_EQ (differing (resaved, original), 0);
    EXPECT_EQ (differing (again, original), 0);
    EXPECT_GT (differing (restored, plain), restored.getNumSamples() / 2)
        << "the restored session should not sound like a fresh instance";
}

// A host's preset browser lists the factory songs (LV2: presets in the
// bundle; VST3: the program list), and choosing one plays it.
TEST_P (Wrapper, ListsTheFactorySongsAndChoosingOnePlaysIt)
{
    auto loaded = load (GetParam());
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;
    ASSERT_EQ (plugin.getNumPrograms(), grum::kNumFactorySongs);
    // LV2 hosts list presets in an order of their own: the song is found by name.
    const int wanted = grum::kNumFactorySongs - 2;
    const auto wantedName = juce::String::fromUTF8 (grum::kFactorySongs[wanted].name);
    int chosen = -1;
    std::vector<juce::String> listed, expected;
    for (int i = 0; i < grum::kNumFactorySongs; ++i)
    {
        listed.push_back (plugin.getProgramName (i));
        expected.push_back (juce::String::fromUTF8 (grum::kFactorySongs[i].name));
        if (listed.back() == wantedName)
            chosen = i;
    }
    std::sort (listed.begin(), listed.end());
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (listed, expected);
    ASSERT_GE (chosen, 0);

    plugin.prepareToPlay (48000.0, 512);
    plugin.setCurrentProgram (chosen);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    // The song reaches the processor: the state the host would save plays it.
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    const auto inner = grumStateIn (saved, nullptr);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize());
    ASSERT_NE (xml, nullptr);
    const auto& song = grum::kFactorySongs[wanted];
    for (const auto& [id, value] : { std::pair<const char*, int> { "seed", song.seed }, { "stil", song.stil }, { "rot", song.rot } })
    {
        auto* param = xml->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_EQ (param->getIntAttribute ("value"), value) << id;
    }
    plugin.releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, Wrapper, ::testing::Values ("VST3", "LV2"));
} // namespace

namespace
{
// The generated LV2 description, parameter by parameter: its IRI's ID, range
// and scale points (value, label).
struct TtlParameter
{
    juce::String id;
    double minimum = 0.0, maximum = 0.0;
    std::vector<std::pair<double, juce::String>> points;
};

std::vector<TtlParameter> readTtlParameters (const juce::File& ttl)
{
    std::vector<TtlParameter> result;
    juce::StringArray lines;
    ttl.readLines (lines);
    juce::String label;
    for (const auto& raw : lines)
    {
        const auto line = raw.trim();
        if (raw.startsWith ("plug:") && ! raw.contains (" "))
        {
            result.emplace_back();
            result.back().id = raw.fromFirstOccurrenceOf ("plug:", false, false);
        }
        else if (result.empty())
            continue;
        else if (line.startsWith ("lv2:minimum"))
            result.back().minimum = line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
        else if (line.startsWith ("lv2:maximum"))
            result.back().maximum = line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
        else if (line.startsWith ("rdfs:label") && raw.startsWith ("\t\t"))
            label = line.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false);
        else if (line.startsWith ("rdf:value"))
            result.back().points.emplace_back (line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue(), label);
    }
    return result;
}
} // namespace

TEST (Lv2Description, EveryScalePointSelectsTheChoiceItNames)
{
    const auto parameters = readTtlParameters (juce::File (GRUM_LV2_BUNDLE).getChildFile ("dsp.ttl"));
    GrumProcessor reference;
    int withPoints = 0, checked = 0;
    for (const auto& t : parameters)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (reference.parameters().getParameter (t.id));
        if (p == nullptr)
            continue; // the groups and ports
        withPoints += t.points.empty() ? 0 : 1;
        for (const auto& [value, label] : t.points)
        {
            EXPECT_GE (value, t.minimum) << t.id << " " << label;
            EXPECT_LE (value, t.maximum) << t.id << " " << label;
            // The host sends the plain value; the parameter must show the label.
            EXPECT_EQ (p->getText (p->convertTo0to1 ((float) value), 1024), label) << t.id << " at " << value;
            ++checked;
        }
    }
    EXPECT_EQ (withPoints, 43); // every choice and every switch
    EXPECT_GT (checked, 300);

    // The maintainer is reachable: a mailto: address, never an empty IRI.
    const auto text = juce::File (GRUM_LV2_BUNDLE).getChildFile ("dsp.ttl").loadFileAsString()
        + juce::File (GRUM_LV2_BUNDLE).getChildFile ("manifest.ttl").loadFileAsString();
    EXPECT_FALSE (text.contains ("foaf:mbox <>"));
    EXPECT_TRUE (text.contains ("foaf:mbox <mailto:"));
}

TEST (Lv2Description, AnLv2HostIsToldEveryValueOnPreparing)
{
    struct Heard final : juce::AudioProcessorListener
    {
        std::vector<int> indices;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { indices.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };
    for (auto type : { juce::AudioProcessor::wrapperType_LV2, juce::AudioProcessor::wrapperType_VST3 })
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        GrumProcessor p;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        Heard heard;
        p.addListener (&heard);
        p.prepareToPlay (48000.0, 512);
        p.removeListener (&heard);
        EXPECT_EQ (heard.indices.size(), type == juce::AudioProcessor::wrapperType_LV2 ? 107u : 0u);
    }
}
