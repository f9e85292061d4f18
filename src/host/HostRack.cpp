/*
 * Hosts one instrument plug-in and one effect plug-in per lane. Instrument slots receive MIDI
 * built from the lane's events and mix into the lane, while effect slots process the lane's audio
 * in place. Each slot is guarded by a spin flag that the audio thread only tries, so slot changes
 * happen on the message thread. A new instance is created and prepared outside the flag, swapped
 * in under it, and the old one is released afterwards; unload and restore follow the same order.
 * Instrument slots listen to their parameters so that a pending learn binds the next moved
 * parameter to a macro, and process() turns macro values into parameter values each block. Rack
 * state goes to and from SLOT elements, and static helpers read and write the favourites file and
 * look for sibling bundles.
 */
#include "host/HostRack.h"

#include "host/PluginDiscovery.h"

#include "lanes/MidiOut.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>

// Builds the String from UTF-8, so that the escaped non-ASCII bytes in the keyword and message
// literals are read as UTF-8 sequences rather than as single bytes.
juce::String u8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

namespace
{
// Room in a slot's MIDI buffer for the worst chunk: every event a STAB chord
// with its note-offs, plus the whole pending table. A MidiBuffer event takes
// 4 + 2 + 3 bytes; 16 leaves room to spare.
constexpr int kMidiBytes = (grum::kMaxEvents * 2 * 4 * 2 + HostRack::kMaxPendingNoteOffs) * 16;

// Keywords per macro, in the order they are tried: M1 brightness, M2 bite,
// M3 length, M4 amount.
const char* const kWants[HostRack::kNumMacros][7] = {
    { "cutoff", "filter", "freq", "bright", "ljus", "tone", "ton" },
    { "reso", "drive", "rost", "dist", "grit", "q", nullptr },
    { "decay", "release", "length", "l\xc3\xa4ngd", "env", "tail", nullptr },
    { "mix", "send", "amount", "depth", "djup", "fx", "wet" },
};

// Words that make a parameter too dangerous to link or randomise: levels,
// mixes, tempo, MIDI routing, presets.
const char* const kRiskyWords[] = {
    "volume",
    "volym",
    "gain",
    "level",
    "niv\xc3\xa5",
    "master",
    "output",
    "out ",
    "bypass",
    "mix",
    "dry",
    "wet",
    "tempo",
    "bpm",
    "midi",
    "channel",
    "kanal",
    "spela",
    "play",
    "seed",
    "preset",
    "program",
};

// Product names of the maker's own plug-ins, looked for as VST3 bundles
// (GRUM itself is not offered inside GRUM).
const char* const kSiblingInstruments[] = {
    "MALM",
    "MULLER",
    "DUNK",
    "BRUS",
    "KNASTER",
    "SUS",
    "DAN",
    "KLANG",
    "VAGOR",
};
// Effect bundle names tried by findSiblings(true). Their order here is the order of its result.
const char* const kSiblingEffects[] = {
    "EKO",
    "SKEV",
    "KROSS",
    "DIS",
};

// An empty File means file() uses the default location. The value is set only through overrideFile
// and has no locking.
juce::File favoritesOverride;

// Returns the first child whose tag matches without regard to case, or nullptr. This lets a
// hand-edited favourites file with differently cased tags still be found and replaced.
juce::XmlElement* childIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;
    return nullptr;
}

// The section tag under the favourites root for each kind, so the instrument list and the effect
// list are kept apart in one file.
const char* kindTag (bool effect) { return effect ? "FX" : "INSTRUMENT"; }

// Replaces NaN and infinite samples from a plug-in with zero before they reach the lane's output.
float clean (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

// Set while this thread holds a slot's lock inside process(): a plug-in that
// reports a parameter change from its own processing must not wait for the
// lock its caller holds.
thread_local bool insideProcess = false;

// The lane label used at the start of each problem text that restoreState reports.
juce::String trackName (int track)
{
    return juce::String (grum::laneName (track));
}

// The shortest decimal text that reads back as the very same float, so that
// a reopened song drives the plug-in with the values it did before saving.
std::string floatText (float v)
{
    char text[32];
    // Tries 6, 7, then 8 significant digits and returns the first text that parses back to exactly
    // v. For example, 0.5f already round-trips as "0.5" at 6 digits.
    for (int digits = 6; digits < 9; ++digits)
    {
        std::snprintf (text, sizeof (text), "%.*g", digits, (double) v);
        if ((float) std::strtod (text, nullptr) == v) // read back as the parser does
            return text;
    }
    // Nine significant digits always identify a float uniquely, so this fallback text round-trips
    // whenever the shorter tries did not.
    std::snprintf (text, sizeof (text), "%.9g", (double) v);
    return text;
}

// Writes "index low high" separated by single spaces. An empty mapping gives "-1 0 1".
juce::String mappingText (const HostRack::Mapping& m)
{
    return juce::String (m.parameter) + " " + floatText (m.low) + " " + floatText (m.high);
}

// Any text without exactly three tokens, including an empty attribute, yields an empty mapping.
// The index is floored at -1, and low and high are clamped to 0-1. lastSent stays -1, so the first
// block after a restore sends the mapped value.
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

//==============================================================================
HostRack::Slot::Slot()
{
    // Reserves the worst-case MIDI size up front, so that addEvent in process() has room without
    // growing the buffer on the audio thread.
    midi.ensureSize ((size_t) kMidiBytes);
}

HostRack::Slot::~Slot()
{
    // Detaches from every parameter before the members, including the instance, are destroyed.
    // This stops a late callback from reaching a dead slot.
    stopListening();
}

// Resets all four mappings to empty. Callers hold the slot lock, because process() reads these
// mappings.
void HostRack::Slot::clearMappings() noexcept
{
    for (auto& m : macros)
        m = Mapping {};
}

void HostRack::Slot::listenTo (juce::AudioPluginInstance* p)
{
    // Detaching first keeps a single registration per parameter when a slot listens again, and
    // drops the old plug-in's parameters.
    stopListening();
    if (p == nullptr)
        return;
    for (auto* param : p->getParameters())
    {
        param->addListener (this);
        // The list is kept so that stopListening can detach from exactly these parameters later.
        listened.add (param);
    }
}

void HostRack::Slot::stopListening()
{
    for (auto* param : listened)
        param->removeListener (this);
    listened.clearQuick();
}

void HostRack::Slot::parameterValueChanged (int parameterIndex, float newValue)
{
    // Claimed with an exchange to -2 (still "learning", so the audio thread
    // keeps off the mappings) while the mapping is written, then released.
    int r = learn.load();
    // Acts only while learn holds a macro index 0-3. The exchange to -2 lets just one of several
    // concurrent notifications claim the learn; the others see -2 and return.
    if (r < 0 || r >= kNumMacros || ! learn.compare_exchange_strong (r, -2))
        return;
    // The audio thread may be reading the mappings: write under the lock,
    // unless this is the audio thread itself, inside process().
    const bool locking = ! insideProcess;
    if (locking)
        lock();
    auto& m = macros[(size_t) r];
    m.parameter = parameterIndex;
    // The learned range is the current value plus or minus 0.35, clipped to 0-1. For example, a
    // value of 0.9 gives low 0.55 and high 1.0.
    m.low = std::max (newValue - 0.35f, 0.0f);
    m.high = std::min (newValue + 0.35f, 1.0f);
    // Setting lastSent to the parameter's present value means process() sends only once the
    // macro's target differs from it by more than 0.002.
    m.lastSent = newValue;
    if (locking)
        unlock();
    // Returning learn to -1 lets process() drive the macros again.
    learn.store (-1);
    if (links != nullptr)
        ++*links;
    if (changes != nullptr)
        ++*changes;
}

//==============================================================================
HostRack::HostRack()
{
    // Wires every slot of both arrays to the rack's shared change and link counters. The arrays
    // decay to pointers in the initialiser list.
    for (auto* slots : { instruments, effects })
        for (int t = 0; t < grum::kNumLanes; ++t)
        {
            slots[t].changes = &changes;
            slots[t].links = &links;
        }
}

HostRack::~HostRack()
{
    for (int t = 0; t < grum::kNumLanes; ++t)
    {
        // Unloading each slot closes its window, detaches its listeners and releases its instance
        // before the members go away.
        unloadSlot (t, false);
        unloadSlot (t, true);
    }
}

juce::AudioPluginFormatManager& HostRack::formats()
{
    // Created on first use, then reused for every later lookup.
    if (formatManager == nullptr)
        formatManager = PluginDiscovery::makeFormats();
    return *formatManager;
}

void HostRack::allocateChannels (Slot& s, int maximumBlock)
{
    auto* p = s.instance.get();
    // Uses the larger of the plug-in's input and output counts, but never fewer than 2 channels.
    // For example, a mono-in, stereo-out plug-in gets 2 channels and a 1-in, 6-out plug-in gets 6.
    // An empty slot gets 2.
    const int wanted = p == nullptr ? 2 : std::max ({ p->getTotalNumInputChannels(), p->getTotalNumOutputChannels(), 2 });
    // Reallocates only when the shape changes, but always clears the buffer.
    if (s.channels.getNumChannels() != wanted || s.channels.getNumSamples() != maximumBlock)
        s.channels.setSize (wanted, maximumBlock);
    s.channels.clear();
}

void HostRack::prepare (double sampleRate, int maximumBlock)
{
    // A non-positive rate falls back to 44100.
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    // The block size is clamped to 1-kMaxBlock, so a host block of 1024 prepares the plug-ins for
    // 512. process() then never renders more than this per call.
    blockSize = std::max (1, std::min (maximumBlock, kMaxBlock));
    for (auto* slots : { instruments, effects })
        for (int t = 0; t < grum::kNumLanes; ++t)
        {
            auto& s = slots[t];
            // Takes the full lock, which waits for any block that is running on this slot.
            s.lock();
            if (s.instance != nullptr)
            {
                s.instance->releaseResources();
                s.instance->prepareToPlay (rate, blockSize);
                allocateChannels (s, blockSize);
            }
            // Pending note-offs are dropped, so no note-off carried over from before the
            // re-prepare is sent afterwards.
            s.numPending = 0;
            s.unlock();
        }
}

//==============================================================================
juce::String HostRack::loadDescription (int track, const juce::PluginDescription& description,
                                        const juce::MemoryBlock& state, bool effect)
{
    // Uses the remembers flag, so scripted callers can keep loads out of the favourites.
    return load (track, description, state, effect, remembers);
}

juce::String HostRack::load (int track, const juce::PluginDescription& description,
                             const juce::MemoryBlock& state, bool effect, bool remember)
{
    // A lane outside the arrays returns "?" without touching any slot.
    if (track < 0 || track >= grum::kNumLanes)
        return "?";

    juce::AudioPluginFormat* format = nullptr;
    // Picks the first format whose name matches the description and that accepts its file or
    // identifier.
    for (auto* f : formats().getFormats())
        if (f->getName() == description.pluginFormatName && f->fileMightContainThisPluginType (description.fileOrIdentifier))
        {
            format = f;
            break;
        }
    if (format == nullptr)
        return "No compatible plug-in format exists for this plug-in";

    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> created;
    {
        // A scan may be opening VST3 modules on its own thread.
        const std::lock_guard<std::mutex> hold (PluginDiscovery::moduleLock());
        created = format->createInstanceFromDescription (description, rate, blockSize, error);
    }
    if (created == nullptr)
        return error.isNotEmpty() ? error : u8 ("Kunde inte starta pluginet.");

    // The instance is set up completely here, before the swap, so the audio thread never sees an
    // unprepared plug-in.
    created->enableAllBuses();
    created->setPlayHead (&playHead);
    created->prepareToPlay (rate, blockSize);
    // The saved state is applied only when it is non-empty, so a fresh load keeps the plug-in's
    // defaults.
    if (state.getSize() > 0)
        created->setStateInformation (state.getData(), (int) state.getSize());

    auto& s = slot (track, effect);
    // The window and the undo snapshot belong to the outgoing plug-in, so both are discarded
    // before the instance changes.
    s.editorWindow.reset();
    s.undo.reset();
    if (! effect)
        s.stopListening();

    // Under the lock the instance, description, channel buffer, mappings and pending note-offs
    // change together. Mappings are cleared because their indices referred to the old plug-in.
    s.lock();
    std::unique_ptr<juce::AudioPluginInstance> old = std::move (s.instance);
    s.instance = std::move (created);
    s.desc = description;
    allocateChannels (s, blockSize);
    s.clearMappings();
    s.numPending = 0;
    s.unlock();
    s.learn.store (-1);
    // A slot with a real plug-in no longer carries a saved SLOT for a missing one.
    s.kept.reset();

    // Only instruments carry macros, so only their parameters are learned.
    if (! effect)
        s.listenTo (s.instance.get());

    // The old instance is released after the unlock, so its teardown never holds the audio thread
    // out.
    if (old != nullptr)
        old->releaseResources();
    old.reset();

    if (remember)
        Favorites::remember (description, effect);
    ++changes;
    return {};
}

// Follows the same order as load: window, listeners and undo first, the swap under the lock, and
// the release of the old instance outside it.
void HostRack::unloadSlot (int track, bool effect)
{
    if (track < 0 || track >= grum::kNumLanes)
        return;
    auto& s = slot (track, effect);
    s.editorWindow.reset();
    s.stopListening();
    s.undo.reset();
    s.lock();
    std::unique_ptr<juce::AudioPluginInstance> old = std::move (s.instance);
    s.clearMappings();
    s.numPending = 0;
    s.unlock();
    s.learn.store (-1);
    s.kept.reset();
    if (old != nullptr)
        old->releaseResources();
    old.reset();
    ++changes;
}

//==============================================================================
juce::Array<juce::PluginDescription> HostRack::discover()
{
    return PluginDiscovery::installed (formats(), true);
}

juce::Array<juce::PluginDescription> HostRack::typesInFile (const juce::File& file)
{
    return PluginDiscovery::typesInFile (formats(), file);
}

juce::String HostRack::describe (const juce::String& what, juce::PluginDescription& result)
{
    // Takes the first type that the format finds in the given file or identifier.
    auto first = [&result] (juce::AudioPluginFormat& f, const juce::String& id) {
        juce::OwnedArray<juce::PluginDescription> types;
        f.findAllTypesForFile (types, id);
        if (types.isEmpty())
            return false;
        result = *types[0];
        return true;
    };

    // Text counts as a path only when it is absolute and exists on disk.
    const bool isPath = juce::File::isAbsolutePath (what) && juce::File (what).exists();
    for (auto* f : formats().getFormats())
    {
        // A path is offered to each non-LV2 format that might hold it. Text that is not a path
        // goes to LV2 only when it contains ':', as a URI does. The first match wins, in format
        // order.
        if (isPath && f->getName() != "LV2" && f->fileMightContainThisPluginType (what) && first (*f, what))
            return {};
        if (! isPath && f->getName() == "LV2" && what.contains (":") && first (*f, what))
            return {};
    }
    // Otherwise the text is matched against a full discover() scan, by name without regard to case
    // or by exact identifier.
    if (! isPath)
        for (const auto& d : discover())
            if (d.name.equalsIgnoreCase (what) || d.fileOrIdentifier == what)
            {
                result = d;
                return {};
            }
    return u8 ("Hittade ingen plugg: ") + what;
}

//==============================================================================
bool HostRack::isRisky (const juce::String& name)
{
    // A bare "out" counts only as the whole name. The list holds "out " with a trailing space, so
    // a name such as "routing" is not caught by it.
    if (name == "ut" || name == "out")
        return true;
    // Each word matches anywhere inside the name, and the name is expected in lower case. For
    // example, "remix" is caught by "mix".
    for (const char* word : kRiskyWords)
        if (name.contains (u8 (word)))
            return true;
    return false;
}

int HostRack::autoLink (int track)
{
    if (track < 0 || track >= grum::kNumLanes)
        return 0;
    auto& s = slot (track, false);
    auto* p = s.instance.get();
    if (p == nullptr)
        return 0;

    const auto& params = p->getParameters();
    // Parameters already mapped are collected first, so that no parameter serves two macros.
    juce::Array<int> used;
    for (const auto& m : s.macros)
        if (! m.empty())
            used.add (m.parameter);

    int linked = 0;
    // Fills only the empty macros, M1 to M4 in order. For each macro, the first keyword with any
    // qualifying parameter wins, then the lowest parameter index for that keyword. Keyword order
    // therefore outranks parameter order.
    for (int macro = 0; macro < kNumMacros; ++macro)
    {
        if (! s.macros[(size_t) macro].empty())
            continue;
        bool done = false;
        for (const char* keyword : kWants[macro])
        {
            // A nullptr ends a row that has fewer than seven keywords.
            if (keyword == nullptr || done)
                break;
            const auto word = u8 (keyword);
            for (int i = 0; i < params.size() && ! done; ++i)
            {
                auto* param = params[i];
                // Skips parameters that are already used, not automatable, stepped, or meta, so
                // that only continuous plain parameters are linked.
                if (used.contains (i) || ! param->isAutomatable() || param->isDiscrete() || param->isMetaParameter())
                    continue;
                const auto name = param->getName (64).toLowerCase();
                // The keyword is a substring match, so a short keyword such as "q" matches any
                // name containing that letter, unless the name is risky.
                if (! name.contains (word) || isRisky (name))
                    continue;
                const float v = param->getValue();
                // The mapping uses the same plus or minus 0.35 window around the current value as
                // a learn. lastSent of -1 makes the next block send it.
                Mapping m { i, std::max (v - 0.35f, 0.0f), std::min (v + 0.35f, 1.0f), -1.0f };
                // Each write takes the lock on its own, because the audio thread may be reading
                // the mappings.
                s.lock();
                s.macros[(size_t) macro] = m;
                s.unlock();
                used.add (i);
                ++linked;
                done = true;
            }
        }
    }
    if (linked > 0)
        ++changes;
    return linked;
}

void HostRack::startLearning (int track, int macro)
{
    // While this value is 0-3, process() stops driving the slot's macros until a parameter moves
    // and completes the learn.
    if (track >= 0 && track < grum::kNumLanes && macro >= 0 && macro < kNumMacros)
        slot (track, false).learn.store (macro);
}

void HostRack::unlink (int track, int macro)
{
    if (track < 0 || track >= grum::kNumLanes || macro < 0 || macro >= kNumMacros)
        return;
    auto& s = slot (track, false);
    s.lock();
    s.macros[(size_t) macro] = Mapping {};
    s.unlock();
    ++changes;
}

int HostRack::randomize (int track, bool effect, float amount)
{
    if (track < 0 || track >= grum::kNumLanes)
        return 0;
    auto& s = slot (track, effect);
    auto* p = s.instance.get();
    if (p == nullptr)
        return 0;

    // The snapshot replaces any earlier one, so only the last randomize can be undone.
    s.undo = std::make_unique<juce::MemoryBlock>();
    p->getStateInformation (*s.undo);

    auto& random = juce::Random::getSystemRandom();
    // Keeps the draw strictly below 1.
    auto draw = [&random] { return std::min (random.nextFloat(), 0.9999999f); };
    int count = 0;
    for (auto* param : p->getParameters())
    {
        if (! param->isAutomatable() || param->isMetaParameter() || isRisky (param->getName (64).toLowerCase()))
            continue;
        const float v = param->getValue();
        float next = v;
        // A stepped or boolean parameter changes with a probability of about amount/2; an amount
        // of 0.25 gives roughly one in eight. It then lands on a uniformly chosen step. For
        // example, 4 steps give 0, 1/3, 2/3 or 1, and the floor of 2 keeps steps - 1 from being
        // zero. A step equal to the current one still counts.
        if (param->isDiscrete() || param->isBoolean())
        {
            if (draw() > amount / 2.0f)
                continue;
            const int steps = std::max (param->getNumSteps(), 2);
            next = (float) random.nextInt (steps) / (float) (steps - 1);
        }
        else
        {
            // A continuous parameter moves by a uniform offset within plus or minus amount and is
            // clamped to 0-1.
            next = juce::jlimit (0.0f, 1.0f, v + (2.0f * draw() - 1.0f) * amount);
        }
        param->beginChangeGesture();
        param->setValueNotifyingHost (next);
        param->endChangeGesture();
        ++count;
    }

    // The macros are sent again at the next block, over the new values.
    s.lock();
    // Forgetting lastSent makes process() send every mapped macro again on the next block, over
    // the new values.
    for (auto& m : s.macros)
        m.lastSent = -1.0f;
    s.unlock();
    ++changes;
    return count;
}

bool HostRack::undoRandomize (int track, bool effect)
{
    if (track < 0 || track >= grum::kNumLanes)
        return false;
    auto& s = slot (track, effect);
    if (s.instance == nullptr || s.undo == nullptr)
        return false;
    // The snapshot is consumed, so a second undo returns false.
    s.instance->setStateInformation (s.undo->getData(), (int) s.undo->getSize());
    s.undo.reset();
    s.lock();
    for (auto& m : s.macros)
        m.lastSent = -1.0f;
    s.unlock();
    ++changes;
    return true;
}

void HostRack::openEditor (int track, bool effect, juce::Component* beside)
{
    if (track < 0 || track >= grum::kNumLanes)
        return;
    auto& s = slot (track, effect);
    if (s.instance == nullptr)
        return;
    // An open window is raised instead of being opened a second time.
    if (s.editorWindow != nullptr)
    {
        s.editorWindow->toFront (true);
        return;
    }
    s.editorWindow = std::make_unique<PluginWindow> (
        *s.instance, [&s] { s.editorWindow.reset(); }, true, beside);
}

//==============================================================================
void HostRack::saveState (juce::XmlElement& rack) const
{
    for (bool effect : { false, true })
        for (int t = 0; t < grum::kNumLanes; ++t)
        {
            const auto& s = (effect ? effects : instruments)[t];
            // An empty slot writes nothing, unless it holds a SLOT element that could not be
            // loaded. That element is copied back unchanged.
            if (s.instance == nullptr)
            {
                // A plug-in that is not installed here goes back out as it came in.
                if (s.kept != nullptr)
                    rack.addChildElement (new juce::XmlElement (*s.kept));
                continue;
            }
            juce::MemoryBlock state;
            s.instance->getStateInformation (state);
            auto* e = rack.createNewChildElement ("SLOT");
            e->setAttribute ("lane", t);
            e->setAttribute ("fx", effect ? 1 : 0);
            // The description travels as XML text inside an attribute, and the plug-in state as
            // base64.
            e->setAttribute ("desc", s.desc.createXml()->toString());
            e->setAttribute ("state", state.toBase64Encoding());
            // Effect slots have no macros, so they write four empty mappings, "-1 0 1".
            for (int m = 0; m < kNumMacros; ++m)
                e->setAttribute ("m" + juce::String (m), mappingText (effect ? Mapping {} : s.macros[(size_t) m]));
        }
}

juce::String HostRack::restoreState (const juce::XmlElement& rack)
{
    for (int t = 0; t < grum::kNumLanes; ++t)
    {
        // Unloading everything first also clears any kept elements, so the rack then holds only
        // what this element describes.
        unloadSlot (t, false);
        unloadSlot (t, true);
    }

    juce::StringArray problems;
    for (auto* e : rack.getChildWithTagNameIterator ("SLOT"))
    {
        const int track = e->getIntAttribute ("lane", -1);
        const bool effect = e->getIntAttribute ("fx") != 0;
        // A SLOT without a valid lane is skipped without a problem entry.
        if (track < 0 || track >= grum::kNumLanes)
            continue;

        juce::PluginDescription description;
        auto descXml = juce::parseXML (e->getStringAttribute ("desc"));
        if (descXml == nullptr || ! description.loadFromXml (*descXml))
        {
            problems.add (trackName (track) + u8 (": oläsbar plugg"));
            continue;
        }
        juce::MemoryBlock state;
        state.fromBase64Encoding (e->getStringAttribute ("state"));

        // Passing remember = false keeps restoring a song out of the favourites.
        const auto error = load (track, description, state, effect, false);
        auto& s = slot (track, effect);
        if (error.isNotEmpty())
        {
            // Kept as saved, so that the next save still carries it; the
            // track plays its own sound meanwhile.
            if (s.instance == nullptr)
                s.kept = std::make_unique<juce::XmlElement> (*e);
            problems.add (trackName (track) + ": " + description.name + u8 (" saknas (") + error + ")");
            continue;
        }
        if (effect)
            continue;
        // Saved indices at or beyond the plug-in's parameter count become empty. For example,
        // index 40 on a plug-in with 30 parameters is dropped.
        const int numParams = s.instance->getParameters().size();
        s.lock();
        for (int m = 0; m < kNumMacros; ++m)
        {
            auto mapping = parseMapping (e->getStringAttribute ("m" + juce::String (m)));
            if (mapping.parameter >= numParams)
                mapping = Mapping {};
            s.macros[(size_t) m] = mapping;
        }
        s.unlock();
    }
    ++changes;
    return problems.isEmpty() ? juce::String() : u8 ("Kunde inte ladda: ") + problems.joinIntoString ("; ");
}

//==============================================================================
bool HostRack::process (int track, const grum::Event* events, int count, const float* macroValues,
                        float* outL, float* outR, int n) noexcept
{
    if (track < 0 || track >= grum::kNumLanes)
        return false;
    auto& s = instruments[track];
    // A busy or empty slot returns false, and the caller then plays the lane itself.
    if (! s.tryLock())
        return false;
    auto* p = s.instance.get();
    if (p == nullptr)
    {
        s.unlock();
        return false;
    }
    // n is capped by the prepared block size and the channel buffer length.
    n = std::min (n, std::min (blockSize, s.channels.getNumSamples()));
    // Marks this thread as holding the lock, so that a parameter callback from inside processBlock
    // or setValue does not wait on it.
    insideProcess = true;

    // Macros, not while a learn is pending (its parameter may be moving).
    if (macroValues != nullptr && s.learn.load (std::memory_order_acquire) == -1)
    {
        const auto& params = p->getParameters();
        for (int m = 0; m < kNumMacros; ++m)
        {
            auto& map = s.macros[(size_t) m];
            if (map.parameter < 0 || map.parameter >= params.size())
                continue;
            // The macro value is clamped to 0-1 and mapped linearly. For example, low 0.2, high
            // 0.8 and a macro at 0.5 give 0.5.
            const float target = map.low + (map.high - map.low) * juce::jlimit (0.0f, 1.0f, macroValues[m]);
            // A value is sent only when the target has moved more than 0.002 since the last send.
            // The initial -1 guarantees the first send.
            if (std::abs (target - map.lastSent) > 0.002f)
            {
                params[map.parameter]->setValue (target);
                map.lastSent = target;
            }
        }
    }

    s.midi.clear();
    int kept = 0;
    // Note-offs due within this block are emitted. The rest are shifted back by n and compacted in
    // place. For example, one pending at 700 with n = 512 stays with position 188.
    for (int i = 0; i < s.numPending; ++i)
    {
        const auto off = s.pending[i];
        if (off.position < n)
            s.midi.addEvent (juce::MidiMessage::noteOff (1, off.note, (juce::uint8) 0), std::max (off.position, 0));
        else
            s.pending[kept++] = { off.position - n, off.note };
    }
    s.numPending = kept;

    for (int i = 0; i < count; ++i)
    {
        const auto& e = events[i];
        if (e.lane != track)
            continue;
        // A non-finite velocity plays at full velocity.
        const float v = std::isfinite (e.velocity) ? e.velocity : 1.0f;
        // Velocity 0-1 maps to 1-127; 0.5 gives 64. The floor of 1 keeps a note-on from being read
        // as a note-off.
        const int velocity = juce::jlimit (1, 127, (int) std::nearbyint (v * 127.0f));
        // The event offset is clamped into the block, so an offset past the end plays on the last
        // sample.
        const int at = juce::jlimit (0, std::max (0, n - 1), (int) e.offset);
        // The STAB lane sounds a chord, with each chord interval added to the event's note. Every
        // other lane plays the single note.
        const int chordSize = track == grum::STAB ? grum::kStabChordSize : 1;
        for (int c = 0; c < chordSize; ++c)
        {
            const int note = juce::jlimit (0, 127, e.note + (track == grum::STAB ? grum::kStabChord[c] : 0));
            s.midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), at);
            // A note lasts at least one sample. An end inside this block gets its note-off now; a
            // later end is stored relative to the start of the next block.
            const int end = at + std::max ((int) e.length, 1);
            if (end < n)
                s.midi.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), end);
            else if (s.numPending < kMaxPendingNoteOffs)
                s.pending[s.numPending++] = { end - n, note };
        }
    }

    const int numChannels = s.channels.getNumChannels();
    // Only the first n samples of each channel are cleared, because only those are handed to the
    // plug-in.
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::clear (s.channels.getWritePointer (ch), n);
    // The view wraps the slot's own channel pointers with a length of n, without copying.
    juce::AudioBuffer<float> view (s.channels.getArrayOfWritePointers(), numChannels, n);
    p->processBlock (view, s.midi);

    const int outs = p->getTotalNumOutputChannels();
    // A mono output feeds both sides. Output is added to the lane rather than replacing it.
    if (outs > 0)
    {
        const float* l = s.channels.getReadPointer (0);
        const float* r = s.channels.getReadPointer (outs > 1 ? 1 : 0);
        for (int i = 0; i < n; ++i)
        {
            outL[i] += clean (l[i]);
            outR[i] += clean (r[i]);
        }
    }
    insideProcess = false;
    s.unlock();
    return true;
}

void HostRack::processEffect (int track, float* left, float* right, int n) noexcept
{
    if (track < 0 || track >= grum::kNumLanes)
        return;
    auto& s = effects[track];
    if (! s.tryLock())
        return;
    auto* p = s.instance.get();
    if (p == nullptr)
    {
        s.unlock();
        return;
    }
    n = std::min (n, std::min (blockSize, s.channels.getNumSamples()));
    const int numChannels = s.channels.getNumChannels();
    const int pluginChannels = std::max (p->getTotalNumInputChannels(), p->getTotalNumOutputChannels());
    // The lane's left signal goes to channel 0, and its right signal to channel 1 only when the
    // plug-in has two or more channels. All other channels start silent.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* d = s.channels.getWritePointer (ch);
        if (ch == 0)
            juce::FloatVectorOperations::copy (d, left, n);
        else if (ch == 1 && pluginChannels >= 2)
            juce::FloatVectorOperations::copy (d, right, n);
        else
            juce::FloatVectorOperations::clear (d, n);
    }
    s.midi.clear();
    juce::AudioBuffer<float> view (s.channels.getArrayOfWritePointers(), numChannels, n);
    p->processBlock (view, s.midi);

    // The plug-in's output replaces the lane's audio. A mono output is copied to both sides.
    const float* l = s.channels.getReadPointer (0);
    const float* r = s.channels.getReadPointer (p->getTotalNumOutputChannels() > 1 ? 1 : 0);
    for (int i = 0; i < n; ++i)
    {
        left[i] = clean (l[i]);
        right[i] = clean (r[i]);
    }
    s.unlock();
}

bool HostRack::instrumentHook (void* context, int track, const grum::Event* events, int count,
                               const float* macros, float* outL, float* outR, int n) noexcept
{
    // The context must be the HostRack that registered the hook.
    return static_cast<HostRack*> (context)->process (track, events, count, macros, outL, outR, n);
}

void HostRack::insertHook (void* context, int track, float* left, float* right, int n) noexcept
{
    static_cast<HostRack*> (context)->processEffect (track, left, right, n);
}

//==============================================================================
juce::File HostRack::Favorites::file()
{
    // An override set by overrideFile takes precedence over the default location.
    if (favoritesOverride != juce::File())
        return favoritesOverride;
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Dovhammar")
        .getChildFile ("GRUM")
        .getChildFile ("favoriter.xml");
}

void HostRack::Favorites::overrideFile (const juce::File& f)
{
    favoritesOverride = f;
}

HostRack::Favorites HostRack::Favorites::load (bool effect)
{
    Favorites result;
    auto root = juce::XmlDocument::parse (file());
    // A missing or unparsable file, or one without this kind's section, gives an empty list.
    if (root == nullptr)
        return result;
    auto* kind = childIgnoringCase (*root, kindTag (effect));
    if (kind == nullptr)
        return result;
    for (auto* e : kind->getChildIterator())
    {
        if (! e->getTagName().equalsIgnoreCase ("PLUGIN"))
            continue;
        // The description reader wants the tag as it writes it.
        juce::XmlElement copy (*e);
        copy.setTagName ("PLUGIN");
        auto d = std::make_unique<juce::PluginDescription>();
        if (d->loadFromXml (copy))
            result.list.add (d.release());
    }
    return result;
}

void HostRack::Favorites::remember (const juce::PluginDescription& description, bool effect)
{
    auto favorites = load (effect);
    auto& list = favorites.list;
    // Any entry with the same identifier and name is removed, walking backwards so that removals
    // skip nothing. The new entry then goes to the front and the list is trimmed to kMaxFavorites.
    for (int i = list.size(); --i >= 0;)
        if (list[i]->fileOrIdentifier == description.fileOrIdentifier && list[i]->name == description.name)
            list.remove (i);
    list.insert (0, new juce::PluginDescription (description));
    while (list.size() > kMaxFavorites)
        list.removeLast();

    const auto f = file();
    auto root = juce::XmlDocument::parse (f);
    if (root == nullptr)
    {
        // A file we cannot read is kept under another name rather than lost:
        // it may be the user's hand edit with one typo.
        if (f.existsAsFile() && f.getSize() > 0)
            f.moveFileTo (f.getSiblingFile ("favoriter.trasig.xml").getNonexistentSibling());
        root = std::make_unique<juce::XmlElement> ("GRUMFAVORITER");
    }
    // Only this kind's section is rebuilt; the other kind's list in the same file is left as it
    // was.
    if (auto* old = childIgnoringCase (*root, kindTag (effect)))
        root->removeChildElement (old, true);
    auto* kind = root->createNewChildElement (kindTag (effect));
    for (auto* d : list)
        kind->addChildElement (d->createXml().release());

    // The folder may not exist on the first save.
    f.getParentDirectory().createDirectory();
    root->writeTo (f);
}

juce::StringArray HostRack::siblingFolders()
{
#if JUCE_MAC
    return { "~/Library/Audio/Plug-Ins/VST3", "/Library/Audio/Plug-Ins/VST3" };
#elif JUCE_WINDOWS
    // On Windows, bundles are looked for only in the shared VST3 folder under Common Files.
    return { juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory).getChildFile ("Common Files").getChildFile ("VST3").getFullPathName() };
#else
    return { "~/.vst3", "/usr/lib/vst3", "/usr/local/lib/vst3" };
#endif
}

juce::Array<juce::File> HostRack::findSiblings (bool effect)
{
    juce::Array<juce::File> folders;
    for (const auto& path : siblingFolders())
        folders.add (juce::File (path));
    return findSiblings (effect, folders);
}

juce::Array<juce::File> HostRack::findSiblings (bool effect, const juce::Array<juce::File>& folders)
{
    juce::Array<juce::File> found;
    auto look = [&] (const char* name) {
        for (const auto& folder : folders)
        {
            // For each name, the first folder holding that bundle wins, so every name appears at
            // most once, in the order of the name list.
            const auto candidate = folder.getChildFile (juce::String (name) + ".vst3");
            // An empty path is skipped before the existence check.
            if (candidate.getFullPathName().isNotEmpty() && candidate.exists())
            {
                found.add (candidate);
                return;
            }
        }
    };
    if (effect)
        for (const char* name : kSiblingEffects)
            look (name);
    else
        for (const char* name : kSiblingInstruments)
            look (name);
    return found;
}
