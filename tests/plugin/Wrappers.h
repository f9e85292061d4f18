#pragma once

// The built VST3 and LV2 bundles, loaded in-process through the framework's
// own hosting the way a DAW loads them.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace grum::wrappers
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

inline Loaded load (const juce::String& kind)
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

inline juce::AudioProcessorParameter* named (juce::AudioPluginInstance& plugin, const char* name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}

// Hosts keep the plug-in's bytes in a container of their own (VST3: an XML
// document with the component's stream in the framework's base-64; LV2: a
// Turtle document with the same base-64 text as a string). Our saved state
// inside starts with the XML-binary header ("VC2!", then the text length).
// Finds it, and returns it, or the container with it replaced by `session`.
inline juce::MemoryBlock grumStateIn (const juce::MemoryBlock& wrapperState, const juce::MemoryBlock* session)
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

} // namespace grum::wrappers
