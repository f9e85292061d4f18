// The processor's operations on songs as a whole, for the panel's buttons and
// the command line: ideas (NY IDÉ, LIKNANDE, the arrows, GNISTA), learning a
// style from MIDI, and the MIDI export. Message thread.

#include "PluginProcessor.h"

#include "conductor/Ideas.h"
#include "lanes/BanaRecipe.h"
#include "midi/Smf.h"
#include "midi/StyleLearner.h"
#include "samples/Kits.h"

#include <algorithm>
#include <cmath>

namespace
{
// Adapts JUCE's shared system Random to the RandomSource interface that the drawing functions
// take.
struct SystemRandom final : grum::RandomSource
{
    juce::Random& r = juce::Random::getSystemRandom();
    int nextInt (int k) override { return r.nextInt (k); }
    float nextFloat() override { return r.nextFloat(); }
};

juce::String utf8 (const std::string& s) { return juce::String::fromUTF8 (s.c_str()); }
juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }
// Rounds to a whole percent: 0.156 becomes "16%".
juce::String percent (float v) { return juce::String ((int) std::lround (v * 100.0f)) + "%"; }
} // namespace

//==============================================================================
GrumProcessor::Idea GrumProcessor::captureIdea() const
{
    Idea idea;
    // Reads a parameter's raw value, or returns the fallback when the tree has no parameter with
    // that ID.
    auto plain = [this] (const char* id, float fallback) {
        auto* v = tree.getRawParameterValue (id);
        return v != nullptr ? v->load() : fallback;
    };
    // The casts truncate the stored float, so a raw seed of 126.0 gives 126.
    idea.seed = (std::int32_t) plain ("seed", 126.0f);
    idea.style = (std::int32_t) plain ("stil", 0.0f);
    idea.kit = (std::int32_t) plain ("kit", 0.0f);
    idea.root = (std::int32_t) plain ("rot", 7.0f);
    idea.swing = plain ("svang", 0.15f);
    // Each lane's source text is stored so that returning to this idea restores it.
    for (int t = 0; t < grum::kNumLanes; ++t)
        idea.sources[t] = laneSource (t).toStdString();
    for (const auto& id : grum::ideaParamIds())
        if (auto* v = tree.getRawParameterValue (id))
            idea.params.emplace_back (id, v->load());
    // The pins as they will be once the audio thread has served what waits.
    pins.lock();
    // A replacement still waiting for the audio thread wins over the live list, and a waiting
    // clear gives an empty list. Only when neither is pending are the live pins copied, capped at
    // kMaxPins.
    if (replacePinsRequested.load())
        idea.pins.assign (stagedPins.begin(), stagedPins.begin() + stagedPinCount);
    else if (! clearPinsRequested.load())
        idea.pins.assign (pins.pins(), pins.pins() + std::min (pins.count(), grum::kMaxPins));
    pins.unlock();
    return idea;
}

void GrumProcessor::applyIdea (const Idea& idea)
{
    // The song choice is set first, then the lane sources, then the remaining parameters, then the
    // pins, and the sounds are refreshed last.
    setParameterAsGesture ("seed", (float) idea.seed);
    setParameterAsGesture ("stil", (float) idea.style);
    setParameterAsGesture ("kit", (float) idea.kit);
    setParameterAsGesture ("rot", (float) idea.root);
    setParameterAsGesture ("svang", idea.swing);
    {
        // sourceText is written only while sourceLock is held, and the lock covers just these
        // copies.
        const std::lock_guard<std::mutex> lock (sourceLock);
        for (int t = 0; t < grum::kNumLanes; ++t)
            sourceText[t] = utf8 (idea.sources[t]);
    }
    for (const auto& [id, value] : idea.params)
        setParameterAsGesture (id, value); // an ID without a parameter is skipped
    // ROT decides the key again from the next block.
    rootForgetRequested.store (true);
    // The idea's pins replace the list from the next block; a clear still
    // waiting would otherwise wipe them.
    pins.lock();
    // The count is capped at kMaxPins, so an idea holding more pins keeps only its first kMaxPins.
    stagedPinCount = std::min ((int) idea.pins.size(), grum::kMaxPins);
    std::copy (idea.pins.begin(), idea.pins.begin() + stagedPinCount, stagedPins.begin());
    // The staged list and both flags change under the pins lock, so a reader holding the lock sees
    // either the old state or the new one in full.
    clearPinsRequested.store (false);
    replacePinsRequested.store (true);
    pins.unlock();
    // This runs after the kit and the lane sources are in place, since both were set above.
    refreshSounds();
}

void GrumProcessor::resetIdeas()
{
    // The history starts with a single entry, the current state, at index 0.
    ideas.assign (1, captureIdea());
    ideaIndex = 0;
}

juce::String GrumProcessor::describeIdea() const
{
    const auto stil = params::index (ptr.get (params::stil), 0, 17);
    const auto seed = params::index (ptr.get (params::seed), 1, 9999);
    const auto learned = learnedStyle();
    const char* learnedName = hasLearnedStyle() ? learned.name : nullptr;
    const int kit = kitInForce;
    // A kit index outside the table gives an empty name instead of an out-of-range read.
    const std::string kitName = kit >= 0 && kit < grum::kNumKits ? grum::kKits[kit].name : "";
    return utf8 (grum::ideaDescription (ideaIndex, (int) ideas.size(), grum::styleNameForChoice (stil, seed, learnedName),
                                        kitName, params::index (ptr.get (params::rot), 0, 11)));
}

juce::String GrumProcessor::stepIdea (int delta)
{
    if (ideas.empty())
        return utf8 ("Inga idéer än. Tryck NY IDÉ.");
    // The current state is saved over its slot first, so edits made since arriving here survive a
    // later return.
    ideas[(size_t) ideaIndex] = captureIdea();
    const int n = (int) ideas.size();
    // Wraps both ways. With 3 ideas at index 0 and delta -1, ((-1 % 3) + 3) % 3 = 2, the last
    // idea. The added n is needed because C++'s % keeps the dividend's sign.
    const int next = ((ideaIndex + delta) % n + n) % n;
    // With a single idea, next equals ideaIndex, so nothing is applied and only the description
    // comes back.
    if (next != ideaIndex)
    {
        ideaIndex = next;
        applyIdea (ideas[(size_t) next]);
    }
    return describeIdea();
}

juce::String GrumProcessor::newIdea()
{
    if (ideas.empty())
        resetIdeas();
    // The idea being left keeps its edits, as in stepIdea.
    ideas[(size_t) ideaIndex] = captureIdea();

    SystemRandom random;
    grum::SongChoice now;
    now.seed = params::index (ptr.get (params::seed), 1, 9999);
    now.style = params::index (ptr.get (params::stil), 0, 17);
    now.kit = params::index (ptr.get (params::kit), 0, 44);
    now.root = params::index (ptr.get (params::rot), 0, 11);
    const auto song = grum::drawNewSong (now, random);

    // The new idea starts as a copy of the current one, so swing and the other parameters carry
    // over. Only the song choice, the sources and the pins are replaced.
    Idea idea = ideas[(size_t) ideaIndex];
    idea.seed = song.seed;
    idea.style = song.style;
    idea.kit = song.kit;
    idea.root = song.root;
    // A new song follows its kit on every track and has no pins yet.
    for (auto& source : idea.sources)
        source.clear();
    idea.pins.clear();
    // The new idea is appended at the end rather than after the current index, so ideas beyond the
    // current one stay in the list.
    ideas.push_back (idea);
    ideaIndex = (int) ideas.size() - 1;
    applyIdea (idea);
    return describeIdea();
}

juce::String GrumProcessor::similarIdea()
{
    if (ideas.empty())
        resetIdeas();
    ideas[(size_t) ideaIndex] = captureIdea();

    SystemRandom random;
    const int seed = params::index (ptr.get (params::seed), 1, 9999);
    Idea idea = ideas[(size_t) ideaIndex];
    idea.seed = grum::drawNewSeed (seed, random);
    // With AUTO the seed picks the style and the style the kit: both are
    // held at what plays now, so only the pattern changes.
    if (idea.style == 0)
        idea.style = (int) (grum::derive ((std::uint64_t) seed, 87, 0) & 15) + 1;
    if (idea.kit == 0)
        idea.kit = kitInForce + 1;
    // A new pattern: the old one's pins do not belong to it.
    idea.pins.clear();
    ideas.push_back (idea);
    ideaIndex = (int) ideas.size() - 1;
    applyIdea (idea);
    return describeIdea();
}

juce::String GrumProcessor::spark()
{
    bool locked[grum::kNumLanes];
    // A lane counts as locked when its las parameter reads above 0.5.
    for (int t = 0; t < grum::kNumLanes; ++t)
        locked[t] = ptr.las[(size_t) t]->load() > 0.5f;
    SystemRandom random;
    const auto s = grum::drawSpark (locked, params::index (ptr.get (params::kit), 0, 44), ptr.get (params::kaos),
                                    ptr.get (params::svang), random);
    switch (s.kind)
    {
        case grum::SparkKind::Sound:
            shuffleLaneSound (s.track);
            return utf8 ("GNISTA: nytt ljud på ") + grum::laneName (s.track) + ": " + laneSoundName (s.track);
        case grum::SparkKind::Lane:
        {
            randomizeBana (s.lane);
            // The lane's spar parameter selects its track, 0..6, and 6 is shown as ALLA.
            const int track = params::index (tree.getRawParameterValue (params::laneParamId (s.lane, params::spar))->load(), 0, 6);
            const juce::String name = track == 6 ? juce::String ("ALLA") : juce::String (grum::laneName (track));
            return utf8 ("GNISTA: bana ") + juce::String (s.lane + 1) + utf8 (" på ") + name + utf8 (" fick ny rytm");
        }
        case grum::SparkKind::Echo:
            setParameterAsGesture (params::trackParamId ("eko", s.track), s.value);
            return utf8 ("GNISTA: eko på ") + grum::laneName (s.track) + " " + percent (s.value);
        case grum::SparkKind::Kit:
            setParameterAsGesture ("kit", (float) s.kit);
            refreshSounds();
            // s.kit counts from 1, so s.kit - 1 is clamped into the kit table before indexing it.
            return utf8 ("GNISTA: kit ") + utf8 (grum::kKits[std::clamp (s.kit - 1, 0, grum::kNumKits - 1)].name);
        case grum::SparkKind::Chaos:
            setParameterAsGesture ("kaos", s.value);
            return utf8 ("GNISTA: KAOS ") + percent (s.value);
        case grum::SparkKind::Swing:
            setParameterAsGesture ("svang", s.value);
            return utf8 ("GNISTA: SVÄNG ") + percent (s.value);
        case grum::SparkKind::Nothing:
            break;
    }
    // Reached for Nothing and for any kind the switch does not return from.
    return utf8 ("GNISTA: inget att ändra just nu.");
}

//==============================================================================
juce::String GrumProcessor::learnFromMidi (const juce::StringArray& paths)
{
    std::vector<std::string> list;
    for (const auto& p : paths)
        list.push_back (p.toStdString());
    const auto result = grum::learnStyleFromFiles (list);
    // When no file could be read, the learned style is left unchanged.
    if (! result.ok)
        return utf8 ("Kunde inte läsa någon MIDI-fil.");
    setLearnedStyle (result.style);
    return utf8 ("Lärd stil: ") + utf8 (result.style.name) + " (" + juce::String (result.notesUsed) + " noter ur "
        + juce::String (result.filesRead) + (result.filesRead == 1 ? " fil)" : " filer)");
}

//==============================================================================
grum::SongSetup GrumProcessor::songSetup (double bpmWanted, double sampleRate) const
{
    using namespace params;
    grum::SongSetup setup;
    auto& s = setup.settings;
    ptr.readSong (s);
    // The root note is 36 plus the rot index, so rot 7 gives 43.
    setup.rootNote = 36 + params::index (ptr.get (rot), 0, 11);
    setup.swing = ptr.get (svang);
    for (int n = 0; n < kNumBanor; ++n)
        ptr.readLane (n, setup.lanes[n]);
    setup.midiLayout = params::index (ptr.get (kanaler), 0, 1);
    // A bpm or rate of zero or less falls back to the published tempo or to the processor's own
    // rate.
    setup.bpm = bpmWanted > 0.0 ? bpmWanted : published.read().bpm;
    setup.sampleRate = sampleRate > 0.0 ? sampleRate : rate;
    return setup;
}

std::string GrumProcessor::songHeader (int bars, double bpmUsed) const
{
    const auto setup = songSetup (bpmUsed, 0.0);
    // settings.style sits one below the stil choice, so 1 is added back for the style name.
    const int stil = setup.settings.style + 1;
    const auto learned = learnedStyle();
    const std::string style = grum::styleNameForChoice (stil, setup.settings.seed, hasLearnedStyle() ? learned.name : nullptr);
    std::string text = "GRUM seed " + std::to_string (setup.settings.seed) + " \xc2\xb7 " + style + " \xc2\xb7 "
        + grum::rootName (setup.rootNote - 36) + "m \xc2\xb7 " + juce::String (setup.bpm, 1).toStdString()
        + " BPM. grum export-midi --seed " + std::to_string (setup.settings.seed) + " --bars " + std::to_string (bars)
        + " --tempo " + juce::String (setup.bpm, 1).toStdString();
    // Every setting away from its default, as the command line sets it.
    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        // The seed is already in the text, and spela is never listed.
        if (ranged == nullptr || ranged->getParameterID() == "seed" || ranged->getParameterID() == "spela")
            continue;
        const float value = ranged->convertFrom0to1 (ranged->getValue());
        const float fallback = ranged->convertFrom0to1 (ranged->getDefaultValue());
        // Differences under 1e-6 count as the default, so conversion rounding does not add --set
        // flags.
        if (std::abs (value - fallback) > 1.0e-6f)
            text += " --set " + ranged->getParameterID().toStdString() + "=" + juce::String (value).toStdString();
    }
    for (int t = 0; t < grum::kNumLanes; ++t)
        if (const auto source = laneSource (t); source.isNotEmpty())
            text += std::string (" (") + grum::laneName (t) + " " + source.toStdString() + ")";
    if (pins.count() > 0)
        text += " (" + std::to_string (pins.count()) + " pins)";
    if (hasLearnedStyle())
        text += std::string (" (learned style ") + learned.name + ")";
    return text;
}

juce::String GrumProcessor::exportMidi (const juce::File& file, int bars, double bpmWanted, double sampleRate) const
{
    auto setup = songSetup (bpmWanted, sampleRate);

    // The export plays what the audio thread would: the learned style and
    // the pins as they are now, copied so that nothing is shared with it.
    grum::LearnedStyle learned = learnedStyle();
    // learned is a local copy, so the pointer stays valid for the whole of exportSong.
    setup.settings.learned = hasLearnedStyle() ? &learned.def : nullptr;
    setup.settings.learnedGeneration = learnedGeneration.load();
    // The buffer is sized before the lock is taken, so only the copy happens under it, and the
    // lock is released before the export runs.
    std::vector<grum::Pin> pinCopy ((size_t) grum::kMaxPins);
    pins.lock();
    const int count = std::min (pins.count(), grum::kMaxPins);
    std::copy (pins.pins(), pins.pins() + count, pinCopy.begin());
    pins.unlock();
    setup.settings.pins = pinCopy.data();
    setup.settings.pinCount = count;
    setup.settings.pinGeneration = 1;

    // bars is held to at least 1 for the export, while the header repeats the value as it was
    // asked for.
    const auto song = grum::exportSong (setup, std::max (1, bars), songHeader (bars, setup.bpm));
    // A file that cannot be opened, or a write that fails part-way.
    switch (grum::smf::writeFile (file.getFullPathName().toStdString(), song.bytes))
    {
        // An empty string means success, so callers receive text only on failure.
        case grum::smf::WriteResult::ok: return {};
        case grum::smf::WriteResult::cannotOpen: return utf8 ("Kunde inte skriva filen.");
        case grum::smf::WriteResult::cannotWrite: break;
    }
    // cannotWrite, and any result the switch does not return for, end here.
    return utf8 ("Kunde inte skriva MIDI.");
}
