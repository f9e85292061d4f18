#pragma once

// What a plug-in file or bundle holds and what is installed, in the formats
// this platform hosts (Audio Unit where it exists, VST3, LV2).
//
// An LV2 bundle is read as every LV2 host reads it: lilv lists the plug-ins
// its manifest declares, whether they are named by full URIs or with a
// prefix. The format's own world then describes them, so a bundle lists
// exactly what the menus load. A bundle the world does not know yet (outside
// its folders, or installed since it read them) is read on its own: no
// folder is read twice, which would reload every plug-in in it.
//
// Threads: any one thread per format manager (the message thread for the
// host rack's, the scan thread for a scan's own). The framework's VST3 module
// cache is process-wide and not thread-safe, so every call that opens a VST3
// module holds moduleLock().

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <mutex>

namespace PluginDiscovery
{
// The platform's hosting formats in order: Audio Unit where it exists, VST3,
// LV2. The LV2 world reads its standard folders and the folders of LV2_PATH.
std::unique_ptr<juce::AudioPluginFormatManager> makeFormats();

// Held around every call that opens or instantiates a VST3 module.
std::mutex& moduleLock();

// The URIs of the plug-ins an LV2 bundle folder declares, in lilv's order;
// empty when the folder is no bundle or declares none.
juce::StringArray lv2BundleUris (const juce::File& bundle);

// Every plug-in type a file holds, asked of each format in order: a VST3 or
// AU bundle, or an LV2 bundle folder. Empty when none is found.
juce::Array<juce::PluginDescription> typesInFile (juce::AudioPluginFormatManager& formats, const juce::File& file);

// Every plug-in installed in the standard folders of each format, VST3_PATH
// and LV2_PATH included, in the formats' order. Without includeOwn GRUM is
// left out (its VST3 bundle is not even opened). keepGoing, when given, is
// asked before each file; false stops the search with what was found.
juce::Array<juce::PluginDescription> installed (juce::AudioPluginFormatManager& formats, bool includeOwn,
                                                const std::function<bool()>& keepGoing = {});

// The folders searched for VST3 bundles: the platform's standard ones, then
// those of VST3_PATH.
juce::FileSearchPath vst3Folders();

// Whether the menus list what is installed: on platforms without Audio Units
// (where the maker's folders and a chooser alone leave the user to hunt).
#if JUCE_MAC
constexpr bool kMenusListInstalled = false;
#else
constexpr bool kMenusListInstalled = true;
#endif

// GRUM itself, which is never offered inside its own menus.
bool isOwn (const juce::PluginDescription& description);

// The formats this platform hosts, as the menus name them: "VST3/AU" or "VST3/LV2".
juce::String formatNames();

// Where a plug-in chooser opens: the first of the user's plug-in folders that
// exists (on Linux ~/.lv2, then ~/.vst3); an empty File when there is none.
juce::File chooserFolder();
// The chooser's file patterns for the hosted formats.
juce::String chooserPatterns();
} // namespace PluginDiscovery
