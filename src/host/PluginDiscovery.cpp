#include "host/PluginDiscovery.h"

#if JUCE_PLUGINHOST_LV2
// The lilv the framework's LV2 hosting is built on (compiled into it).
#include "lilv/lilv.h"
#endif

#include <algorithm>
#include <cstdlib>

namespace
{
#if JUCE_PLUGINHOST_LV2
// The framework's LV2 format, able to read one bundle more into its world.
// Reading a folder again would reload every plug-in in it (each with a
// warning), so a bundle the world does not know is read on its own, through
// a folder of the format's own that links to it (and lives as long as the
// world may load the bundle's code).
class Lv2Format final : public juce::LV2PluginFormat
{
public:
    ~Lv2Format() override { links.getFile().deleteRecursively(); }

    void readFolders (const juce::Array<juce::File>& folders)
    {
        juce::FileSearchPath path;
        for (const auto& folder : folders)
            path.add (folder);
        if (path.getNumPaths() > 0)
            searchPathsForPlugins (path, false, false);
    }

    void readBundle (const juce::File& bundle)
    {
        const auto folder = links.getFile().getChildFile (juce::String (++linked));
        if (folder.createDirectory() && bundle.createSymbolicLink (folder.getChildFile (bundle.getFileName()), true))
            readFolders ({ folder });
    }

    bool knows (const juce::String& uri)
    {
        juce::OwnedArray<juce::PluginDescription> types;
        findAllTypesForFile (types, uri);
        return ! types.isEmpty();
    }

private:
    juce::TemporaryFile links;
    int linked = 0;
};
#endif

// A colon-separated list of folders from the environment; a relative folder
// is taken from the working folder (the LV2 world rejects, and then crashes
// on, anything but an absolute one).
juce::Array<juce::File> foldersFromEnvironment (const char* name)
{
    juce::Array<juce::File> folders;
    // NOLINTNEXTLINE(concurrency-mt-unsafe): GRUM never sets the environment
    if (const char* value = std::getenv (name); value != nullptr && *value != 0)
        for (const auto& folder : juce::StringArray::fromTokens (juce::String (value), ":", ""))
            if (folder.isNotEmpty())
                folders.add (juce::File::getCurrentWorkingDirectory().getChildFile (folder));
    return folders;
}

void addTypes (juce::AudioPluginFormat& format, const juce::String& id, juce::Array<juce::PluginDescription>& found)
{
    juce::OwnedArray<juce::PluginDescription> types;
    if (format.getName() == "VST3")
    {
        const std::lock_guard<std::mutex> hold (PluginDiscovery::moduleLock());
        format.findAllTypesForFile (types, id);
    }
    else
    {
        format.findAllTypesForFile (types, id);
    }
    for (auto* d : types)
        found.add (*d);
}
} // namespace

namespace PluginDiscovery
{
std::unique_ptr<juce::AudioPluginFormatManager> makeFormats()
{
    auto formats = std::make_unique<juce::AudioPluginFormatManager>();
#if JUCE_PLUGINHOST_AU && JUCE_MAC
    formats->addFormat (new juce::AudioUnitPluginFormat());
#endif
#if JUCE_PLUGINHOST_VST3
    formats->addFormat (new juce::VST3PluginFormat());
#endif
#if JUCE_PLUGINHOST_LV2
    // The standard folders are read when the format is made; LV2_PATH adds
    // the user's own, as every LV2 host does.
    auto* lv2 = new Lv2Format();
    formats->addFormat (lv2);
    lv2->readFolders (foldersFromEnvironment ("LV2_PATH"));
#endif
    return formats;
}

std::mutex& moduleLock()
{
    static std::mutex lock;
    return lock;
}

juce::StringArray lv2BundleUris (const juce::File& bundle)
{
    juce::StringArray uris;
#if JUCE_PLUGINHOST_LV2
    if (! bundle.isDirectory() || ! bundle.getChildFile ("manifest.ttl").existsAsFile())
        return uris;
    // A world of its own that reads this one manifest: what the bundle
    // declares, however its Turtle names it, and nothing else.
    LilvWorld* world = lilv_world_new();
    const auto path = juce::File::addTrailingSeparator (bundle.getFullPathName());
    LilvNode* uri = lilv_new_file_uri (world, nullptr, path.toRawUTF8());
    lilv_world_load_bundle (world, uri);
    const LilvPlugins* plugins = lilv_world_get_all_plugins (world);
    LILV_FOREACH (plugins, i, plugins)
    uris.add (juce::String::fromUTF8 (lilv_node_as_uri (lilv_plugin_get_uri (lilv_plugins_get (plugins, i)))));
    lilv_node_free (uri);
    lilv_world_free (world);
#else
    juce::ignoreUnused (bundle);
#endif
    return uris;
}

juce::Array<juce::PluginDescription> typesInFile (juce::AudioPluginFormatManager& formats, const juce::File& file)
{
    juce::Array<juce::PluginDescription> found;
    const auto& path = file.getFullPathName();
    for (auto* f : formats.getFormats())
    {
#if JUCE_PLUGINHOST_LV2
        if (auto* lv2 = dynamic_cast<Lv2Format*> (f))
        {
            // An LV2 plug-in is known by its URI, not its file: the world
            // describes each URI the bundle declares, after reading the
            // bundle if it does not know them yet (a bundle outside its
            // folders, or one installed since it read them).
            const auto uris = lv2BundleUris (file);
            if (uris.isEmpty())
                continue;
            if (! std::all_of (uris.begin(), uris.end(), [lv2] (const auto& uri) { return lv2->knows (uri); }))
                lv2->readBundle (file);
            for (const auto& uri : uris)
                addTypes (*f, uri, found);
            continue;
        }
#endif
        if (f->fileMightContainThisPluginType (path))
            addTypes (*f, path, found);
    }
    return found;
}

juce::Array<juce::PluginDescription> installed (juce::AudioPluginFormatManager& formats, bool includeOwn,
                                                const std::function<bool()>& keepGoing)
{
    juce::Array<juce::PluginDescription> found;
    for (auto* f : formats.getFormats())
    {
        juce::StringArray ids;
        if (f->getName() == "LV2")
            ids = f->searchPathsForPlugins ({}, true, false); // what the world read when it was made
        else if (f->getName() == "VST3")
            ids = f->searchPathsForPlugins (vst3Folders(), true, false);
        else
            ids = f->searchPathsForPlugins (f->getDefaultLocationsToSearch(), true, false);
        for (const auto& id : ids)
        {
            if (keepGoing && ! keepGoing())
                return found;
            // GRUM's own bundle is not even opened when it is to be left out.
            if (! includeOwn && f->getName() == "VST3" && juce::File (id).getFileName() == "GRUM.vst3")
                continue;
            addTypes (*f, id, found);
        }
    }
    if (! includeOwn)
        for (int i = found.size(); --i >= 0;)
            if (isOwn (found.getReference (i)))
                found.remove (i);
    return found;
}

juce::FileSearchPath vst3Folders()
{
    juce::FileSearchPath folders;
#if JUCE_PLUGINHOST_VST3
    folders = juce::VST3PluginFormat().getDefaultLocationsToSearch();
#endif
    for (const auto& folder : foldersFromEnvironment ("VST3_PATH"))
        folders.addIfNotAlreadyThere (folder);
    return folders;
}

bool isOwn (const juce::PluginDescription& d)
{
#ifdef JucePlugin_LV2URI
    if (d.pluginFormatName == "LV2" && d.fileOrIdentifier == JucePlugin_LV2URI)
        return true;
#endif
    return d.name == "GRUM" && d.manufacturerName == "Dovhammar";
}

juce::String formatNames()
{
#if JUCE_MAC
    return "VST3/AU";
#else
    return "VST3/LV2";
#endif
}

juce::File chooserFolder()
{
#if JUCE_MAC
    return juce::File ("~/Library/Audio/Plug-Ins/VST3");
#else
    for (const char* folder : { "~/.lv2", "~/.vst3" })
        if (juce::File (folder).isDirectory())
            return juce::File (folder);
    return {};
#endif
}

juce::String chooserPatterns()
{
#if JUCE_MAC
    return "*.vst3;*.component;*.lv2";
#else
    return "*.vst3;*.lv2";
#endif
}
} // namespace PluginDiscovery
