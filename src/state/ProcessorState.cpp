// The processor's saved state: what getStateInformation writes and
// setStateInformation restores. The document's format and its revision log
// are in StateDocument.h.

#include "PluginProcessor.h"

#include "samples/SampleLibrary.h"
#include "state/StateDocument.h"

#include <algorithm>
#include <thread>

//==============================================================================
// The host rack's part: every slot with its plug-in's description, its own
// state and its macro mappings. A slot whose plug-in is no longer installed is
// kept as it was saved, so re-saving loses nothing.

void GrumProcessor::saveRackState (juce::XmlElement& into) const
{
    hosts.saveState (into);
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

    const std::lock_guard<std::mutex> serial (restoreMutex);
    auto& h = handover;

    // Every part of the session, each valid part as saved and the rest at
    // its default: a restore never leaves half of the old session behind.
    // The parameters, in host order, as the values a host reads.
    const auto& list = getParameters();
    for (int i = 0; i < params::kTotal; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        float v = p != nullptr ? p->getDefaultValue() : 0.0f;
        if (p != nullptr)
            if (const auto child = restored.parameters.getChildWithProperty ("id", p->getParameterID()); child.isValid())
                v = p->convertTo0to1 ((float) child.getProperty ("value"));
        h.values[(size_t) i] = v;
    }
    auto plain = [&] (params::Global g) {
        auto* p = tree.getParameter (params::kGlobalIds[g]);
        const int i = p != nullptr ? p->getParameterIndex() : -1;
        return i >= 0 && i < params::kTotal ? p->convertFrom0to1 (h.values[(size_t) i]) : 0.0f;
    };

    h.learnedSlot = restored.hasLearned ? stageLearnedStyle (restored.learned) : -1;

    h.pinCount = std::min ((int) restored.pins.size(), grum::kMaxPins);
    std::copy (restored.pins.begin(), restored.pins.begin() + h.pinCount, h.pins.begin());

    // The kit the restored song starts with, and every track's sound under
    // it, decoded here.
    grum::KitChoice choice;
    choice.kitParam = plain (params::kit);
    choice.seedParam = plain (params::seed);
    choice.styleParam = plain (params::stil);
    choice.learned = restored.hasLearned;
    h.kit = std::clamp (grum::wantedKit (choice), 0, grum::kNumKits - 1);
    const auto load = SampleLibrary::get().loader();
    for (int t = 0; t < grum::kNumLanes; ++t)
        h.plans[t] = grum::planTrackSound (h.kit, t, restored.sources[(size_t) t].toStdString(), load);

    h.rack = hosts.stageRestore (restored.rack != nullptr ? *restored.rack : juce::XmlElement (grum::state::kRack));

    h.state.store (Handover::ready, std::memory_order_release);
    deliverRestore();

    // The message thread's part: the texts it alone reads, the plug-ins'
    // listeners, the old plug-ins released.
    {
        const std::lock_guard<std::mutex> lock (sourceLock);
        for (int t = 0; t < grum::kNumLanes; ++t)
            sourceText[t] = restored.sources[(size_t) t];
    }
    for (int t = 0; t < grum::kNumLanes; ++t)
        shown[t] = h.plans[t].shown;
    kitInForce = h.kit;
    hosts.finishRestore (*h.rack);
    h.rack.reset();

    // Ideas are not saved: the restored session is the first idea.
    resetIdeas();
    restores.fetch_add (1);
}

void GrumProcessor::deliverRestore()
{
    auto& h = handover;
    const auto takeHere = [&] {
        int expected = Handover::ready;
        if (! h.state.compare_exchange_strong (expected, Handover::messageTaking, std::memory_order_acq_rel))
            return false;
        // A block that began before stays with the old song to its end
        // (its settings point at the pin list); one that begins now is silent.
        while ((blockEpoch.load (std::memory_order_acquire) & 1u) != 0)
            std::this_thread::yield();
        // Only the audio thread's try-locks can be in the way, for a moment.
        while (! commitRestore())
            std::this_thread::yield();
        h.state.store (Handover::idle, std::memory_order_release);
        return true;
    };

    // A host that restores from inside a block (on the audio thread) would
    // wait for itself: it is the audio thread, so the state goes in now and
    // the rest of that block plays it.
    if (insideBlockOnThisThread())
    {
        int expected = Handover::ready;
        h.state.compare_exchange_strong (expected, Handover::audioTaking, std::memory_order_acq_rel);
        while (! commitRestore())
            std::this_thread::yield();
        h.state.store (Handover::idle, std::memory_order_release);
        return;
    }

    // While blocks come, the next one takes it. When none has run for three
    // block lengths (and 20 ms), nothing plays: take it here.
    auto lastEpoch = blockEpoch.load (std::memory_order_acquire);
    auto lastChange = juce::Time::getMillisecondCounterHiRes();
    for (;;)
    {
        const int state = h.state.load (std::memory_order_acquire);
        if (state == Handover::taken)
        {
            h.state.store (Handover::idle, std::memory_order_release);
            return;
        }
        if (state == Handover::ready && ! prepared.load() && takeHere())
            return;
        // A block running (an odd epoch) is no stall, however slow.
        const auto now = juce::Time::getMillisecondCounterHiRes();
        const auto epoch = blockEpoch.load (std::memory_order_acquire);
        if (epoch != lastEpoch || (epoch & 1u) != 0)
        {
            lastEpoch = epoch;
            lastChange = now;
        }
        const double stall = std::max (20.0, 3000.0 * blockSeconds.load());
        if (state == Handover::ready && now - lastChange > stall && takeHere())
            return;
        juce::Thread::sleep (1);
    }
}

bool GrumProcessor::takeRestore() noexcept
{
    auto& h = handover;
    int state = h.state.load (std::memory_order_acquire);
    if (state == Handover::messageTaking)
        return false;
    if (state != Handover::ready)
        return true;
    if (! h.state.compare_exchange_strong (state, Handover::audioTaking, std::memory_order_acq_rel))
        return h.state.load (std::memory_order_acquire) != Handover::messageTaking;
    // A busy lock changes nothing: the next block tries again.
    h.state.store (commitRestore() ? Handover::taken : Handover::ready, std::memory_order_release);
    return true;
}

bool GrumProcessor::commitRestore() noexcept
{
    auto& h = handover;
    // The two parts that can be busy first; after them nothing can fail.
    if (! pins.tryLock())
        return false;
    if (h.rack != nullptr && ! hosts.commitRestore (*h.rack))
    {
        pins.unlock();
        return false;
    }
    pins.assign (h.pins.data(), h.pinCount);
    // A clear or an idea's pins requested before the restore belong to the
    // old session.
    clearPinsRequested.store (false);
    replacePinsRequested.store (false);
    pins.unlock();

    setRestoredValues();

    learnedIndex.store (h.learnedSlot, std::memory_order_release);
    learnedGeneration.fetch_add (1, std::memory_order_acq_rel);

    // The order refreshSounds keeps, though here no note can fall between.
    for (int t = 0; t < grum::kNumLanes; ++t)
    {
        const auto& plan = h.plans[t];
        if (plan.setSamples)
            sampleEngines[t].setSamples (plan.main, plan.alternative);
        if (plan.setRecipe)
            rack.grum (t).setRecipe (plan.recipe, plan.variant);
        rack.setSource (t, plan.selector);
    }
    return true;
}

void GrumProcessor::setRestoredValues() noexcept
{
    // Every value is set and announced, changed or not: a host that held
    // another value for it (a generic control, a value it queued) hears the
    // restored one.
    const auto& list = getParameters();
    for (int i = 0; i < std::min (list.size(), params::kTotal); ++i)
        list[i]->setValueNotifyingHost (handover.values[(size_t) i]);
}

//==============================================================================
void GrumProcessor::storeLearnedStyle (const grum::LearnedStyle& style)
{
    const int slot = stageLearnedStyle (style);
    learnedIndex.store (slot, std::memory_order_release);
    learnedGeneration.fetch_add (1, std::memory_order_acq_rel);
}

int GrumProcessor::stageLearnedStyle (const grum::LearnedStyle& style)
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
    return slot;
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
