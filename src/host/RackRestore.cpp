// The host rack's restore in three steps. What a saved song's "RACK" holds is
// made ready on the message thread (instances created, prepared and given
// their own states, buffers sized, mappings read), put into the twelve slots
// at once by whichever thread takes it (the audio thread at a block boundary
// while blocks run), then tidied up on the message thread (listeners, old
// instances released, what could not be loaded recorded).

#include "host/HostRack.h"

#include "ui/Sprak.h"

#include <algorithm>
#include <utility>

namespace
{
HostRack::Mapping parseMapping (const juce::String& text)
{
    HostRack::Mapping m;
    auto parts = juce::StringArray::fromTokens (text, " ", "");
    if (parts.size() == 3)
    {
        m.parameter = std::max (-1, parts[0].getIntValue());
        m.low = juce::jlimit (0.0f, 1.0f, parts[1].getFloatValue());
        m.high = juce::jlimit (0.0f, 1.0f, parts[2].getFloatValue());
    }
    return m;
}
} // namespace

std::unique_ptr<HostRack::StagedRack> HostRack::stageRestore (const juce::XmlElement& rack)
{
    auto staged = std::make_unique<StagedRack>();
    for (auto* e : rack.getChildWithTagNameIterator ("SLOT"))
    {
        const int track = e->getIntAttribute ("lane", -1);
        const bool effect = e->getIntAttribute ("fx") != 0;
        if (track < 0 || track >= grum::kNumLanes)
            continue;

        // A later SLOT for the same slot wins, as a second load would.
        auto& entry = staged->entry (track, effect);
        entry = StagedRack::Entry {};
        auto& unloadedList = staged->unloaded;
        unloadedList.erase (std::remove_if (unloadedList.begin(), unloadedList.end(),
                                            [&] (const Unloaded& u) { return u.track == track && u.effect == effect; }),
                            unloadedList.end());

        // A plug-in that cannot be described or made here is kept as it was
        // saved, mappings and all, so that saving again loses nothing; the
        // track plays its own sound meanwhile.
        juce::PluginDescription description;
        auto descXml = juce::parseXML (e->getStringAttribute ("desc"));
        if (descXml == nullptr || ! description.loadFromXml (*descXml))
        {
            entry.kept = std::make_unique<juce::XmlElement> (*e);
            unloadedList.push_back ({ track, effect, {} });
            continue;
        }
        entry.desc = description;

        juce::MemoryBlock state;
        state.fromBase64Encoding (e->getStringAttribute ("state"));
        if (makeInstance (description, state, entry.instance).isNotEmpty() || entry.instance == nullptr)
        {
            entry.instance.reset();
            entry.kept = std::make_unique<juce::XmlElement> (*e);
            unloadedList.push_back ({ track, effect, description.name });
            continue;
        }

        auto* p = entry.instance.get();
        entry.channels.setSize (std::max ({ p->getTotalNumInputChannels(), p->getTotalNumOutputChannels(), 2 }), blockSize);
        entry.channels.clear();

        // Only instruments carry macros.
        if (effect)
            continue;
        const int numParams = p->getParameters().size();
        for (int m = 0; m < kNumMacros; ++m)
        {
            auto mapping = parseMapping (e->getStringAttribute ("m" + juce::String (m)));
            if (mapping.parameter >= numParams)
                mapping = Mapping {};
            entry.macros[(size_t) m] = mapping;
        }
    }
    return staged;
}

bool HostRack::commitRestore (StagedRack& staged) noexcept
{
    if (staged.committed)
        return true;

    // All twelve slots or none: a block never plays half of each rack.
    Slot* all[2 * grum::kNumLanes];
    for (int t = 0; t < grum::kNumLanes; ++t)
    {
        all[t] = &instruments[t];
        all[grum::kNumLanes + t] = &effects[t];
    }
    for (int i = 0; i < 2 * grum::kNumLanes; ++i)
        if (! all[i]->tryLock())
        {
            while (--i >= 0)
                all[i]->unlock();
            return false;
        }

    // Swaps only: the slots' old plug-ins and buffers go into the staged
    // rack, so nothing is allocated or freed here.
    for (int i = 0; i < 2 * grum::kNumLanes; ++i)
    {
        auto& s = *all[i];
        auto& entry = staged.entry (i % grum::kNumLanes, i >= grum::kNumLanes);
        std::swap (s.instance, entry.instance);
        std::swap (s.channels, entry.channels);
        std::swap (s.macros, entry.macros);
        s.numPending = 0;
        s.learn.store (-1);
        s.unlock();
    }
    staged.committed = true;
    return true;
}

void HostRack::finishRestore (StagedRack& staged)
{
    for (bool effect : { false, true })
        for (int t = 0; t < grum::kNumLanes; ++t)
        {
            auto& s = slot (t, effect);
            auto& entry = staged.entry (t, effect);
            // The window shows the old plug-in's editor: it goes first.
            s.editorWindow.reset();
            s.undo.reset();
            s.stopListening();
            s.desc = s.instance != nullptr || entry.kept != nullptr ? entry.desc : juce::PluginDescription();
            s.kept = std::move (entry.kept);
            if (! effect)
                s.listenTo (s.instance.get());
            if (entry.instance != nullptr)
                entry.instance->releaseResources();
            entry.instance.reset();
        }
    unloaded = staged.unloaded;
    ++changes;
}

juce::String HostRack::restoreState (const juce::XmlElement& rack)
{
    auto staged = stageRestore (rack);
    // No block plays this rack (or the audio thread only holds a slot for a
    // moment): the commit goes through as soon as every slot is free.
    while (! commitRestore (*staged))
        juce::Thread::yield();
    finishRestore (*staged);
    return restoreStatus();
}

juce::String HostRack::restoreStatus() const
{
    if (unloaded.empty())
        return {};
    juce::StringArray parts;
    for (const auto& u : unloaded)
        parts.add (juce::String (grum::laneName (u.track)) + ": "
                   + (u.name.isEmpty() ? sprak::tr ("oläsbar plugg") : u.name + " " + sprak::tr ("saknas")));
    return sprak::tr ("Kunde inte ladda:") + " " + parts.joinIntoString ("; ");
}
