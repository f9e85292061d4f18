// The processor's saved state: what getStateInformation writes and
// setStateInformation restores. The document's format and its revision log
// are in StateDocument.h.

#include "PluginProcessor.h"

#include "state/StateDocument.h"

#include <thread>

//==============================================================================
// The host rack's part: every slot with its plug-in's description, its own
// state and its macro mappings. A slot whose plug-in is no longer installed is
// kept as it was saved, so re-saving loses nothing.

void GrumProcessor::saveRackState (juce::XmlElement& into) const
{
    hosts.saveState (into);
}

juce::String GrumProcessor::restoreRackState (const juce::XmlElement& element)
{
    hostStatus = hosts.restoreState (element);
    return hostStatus;
}

//==============================================================================
void GrumProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The parameters, flushed into the tree under the tree's own lock.
    auto xml = tree.copyState().createXml();
    if (xml == nullptr)
        return;
    for (auto* name : { grum::state::kRack, grum::state::kLearned, grum::state::kPins, grum::state::kSounds })
        if (auto* old = xml->getChildByName (name))
            xml->removeChildElement (old, true);
    xml->setAttribute ("grumState", grum::state::kRevision);

    auto rackElement = std::make_unique<juce::XmlElement> (grum::state::kRack);
    saveRackState (*rackElement);
    xml->addChildElement (rackElement.release());

    juce::String trackSources[grum::kNumLanes];
    for (int t = 0; t < grum::kNumLanes; ++t)
        trackSources[t] = laneSource (t);
    xml->addChildElement (grum::state::writeSounds (trackSources).release());

    {
        const std::lock_guard<std::mutex> lock (learnedLock);
        const int slot = learnedIndex.load();
        if (slot >= 0)
            xml->addChildElement (grum::state::writeLearned (learnedRecords[slot & 1]).release());
    }

    // The pins are copied under their lock, which the audio thread only
    // tries: it waits at most for this copy.
    std::vector<grum::Pin> copy ((size_t) grum::kMaxPins);
    pins.lock();
    const int count = std::min (pins.count(), grum::kMaxPins);
    std::copy (pins.pins(), pins.pins() + count, copy.begin());
    pins.unlock();
    xml->addChildElement (grum::state::writePins (copy.data(), count).release());

    copyXmlToBinary (*xml, destData);
}

void GrumProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Bytes that are not our document change nothing.
    if (data == nullptr || sizeInBytes <= 0)
        return;
    auto xml = grum::state::xmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (grum::state::kRoot))
        return;
    restoreState (*xml);
}

void GrumProcessor::restoreState (const juce::XmlElement& xml)
{
    grum::state::Restored restored;
    if (! grum::state::readDocument (xml, tree, restored))
        return;

    // Every part of the session, each valid part as saved and the rest at
    // its default: a restore never leaves half of the old session behind.
    tree.replaceState (restored.parameters);

    if (restored.hasLearned)
        setLearnedStyle (restored.learned);
    else
        clearLearnedStyle();

    // After the learned style: the kit "LÄRD (MIDI)" plays depends on whether
    // a style has been learned, and the first block must meet the right kit.
    {
        const std::lock_guard<std::mutex> lock (sourceLock);
        for (int t = 0; t < grum::kNumLanes; ++t)
            sourceText[t] = restored.sources[t];
    }
    refreshSounds();

    pins.lock();
    pins.assign (restored.pins.data(), (int) restored.pins.size());
    // A clear or an idea's pins requested before the restore belong to the
    // old session.
    clearPinsRequested.store (false);
    replacePinsRequested.store (false);
    pins.unlock();

    restoreRackState (restored.rack != nullptr ? *restored.rack : juce::XmlElement (grum::state::kRack));

    // Ideas are not saved: the restored session is the first idea.
    resetIdeas();
}

//==============================================================================
void GrumProcessor::storeLearnedStyle (const grum::LearnedStyle& style)
{
    const std::lock_guard<std::mutex> lock (learnedLock);
    const int slot = 1 - lastLearnedSlot;

    // A block that began before the last switch may still read this record:
    // wait for the block running now, if any, to end.
    const auto epoch = blockEpoch.load (std::memory_order_acquire);
    if ((epoch & 1u) != 0)
        while (blockEpoch.load (std::memory_order_acquire) == epoch)
            std::this_thread::yield();

    learnedRecords[slot] = style;
    lastLearnedSlot = slot;
    learnedIndex.store (slot, std::memory_order_release);
    learnedGeneration.fetch_add (1, std::memory_order_acq_rel);
}

void GrumProcessor::setLearnedStyle (const grum::LearnedStyle& style)
{
    storeLearnedStyle (style);
    // The kit of "LÄRD (MIDI)" changes with a style learned, now rather than
    // at whatever block the kit timer happens to check next.
    followKit();
}

void GrumProcessor::clearLearnedStyle()
{
    {
        const std::lock_guard<std::mutex> lock (learnedLock);
        if (learnedIndex.exchange (-1) >= 0)
            learnedGeneration.fetch_add (1, std::memory_order_acq_rel);
    }
    followKit();
}

grum::LearnedStyle GrumProcessor::learnedStyle() const
{
    const std::lock_guard<std::mutex> lock (learnedLock);
    const int slot = learnedIndex.load();
    return slot >= 0 ? learnedRecords[slot & 1] : grum::LearnedStyle();
}
