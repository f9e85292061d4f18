#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "lanes/BanaRecipe.h"
#include "samples/SampleLibrary.h"

#include <algorithm>
#include <cmath>

using params::index;

namespace
{
// True on the thread that is inside processBlock.
thread_local bool blockOnThisThread = false;
} // namespace

GrumProcessor::GrumProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      tree (*this, nullptr, "GRUM", params::createLayout())
{
    ptr.lookUp (tree);
    for (auto* p : getParameters())
        p->addListener (&stepEcho);
    // Start from the key the parameter holds, so that a key played in the very
    // first block is not undone by that block's own snapshot.
    lastRootIndex = index (ptr.get (params::rot), 0, 11);
    last = current;
    laneStage.prepare (rate);
    sequencer.prepare();
    rack.setMix (mix);
    for (int t = 0; t < grum::kNumLanes; ++t)
        rack.setSampleEngine (t, &sampleEngines[t]); // prepared, reset and rendered by the rack

    SampleLibrary::get(); // the index, built on first use in the process
    refreshSounds();      // every track follows its kit
    resetIdeas();         // the state at construction is the first idea
    startTimer (100);
}

GrumProcessor::~GrumProcessor()
{
    stopTimer();
    for (auto* p : getParameters())
        p->removeListener (&stepEcho);
}

void GrumProcessor::StepEcho::parameterValueChanged (int index, float newValue)
{
    const auto& list = owner.getParameters();
    if (index < 0 || index >= std::min (list.size(), params::kTotal) || newValue == list[index]->getValue())
        return;
    untold[(size_t) index].store (true);
    // The host set it on the message thread (a VST3 host's controller, a
    // generic editor): tell it there, once its own call has returned.
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void GrumProcessor::StepEcho::echo() noexcept
{
    const auto& list = owner.getParameters();
    for (int i = 0; i < std::min (list.size(), params::kTotal); ++i)
        if (untold[(size_t) i].load (std::memory_order_relaxed) && untold[(size_t) i].exchange (false))
            list[i]->sendValueChangedMessageToListeners (list[i]->getValue());
}

bool GrumProcessor::insideBlockOnThisThread() noexcept
{
    return blockOnThisThread;
}

bool GrumProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void GrumProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    laneStage.prepare (rate); // lanes, retrigger queue, last events
    // Every engine prepared and reset, the delay lines sized, buffers, filters,
    // echo and pump cleared; hosted plug-ins prepared again and hooked in.
    rack.prepare (rate);
    rack.setLanes (&laneView);
    hosts.prepare (rate, kChunk);
    rack.setInsertHook (&HostRack::insertHook, &hosts);
    rack.setInstrumentHook (&HostRack::instrumentHook, &hosts);
    loadMeasurer.reset (rate, std::max (1, maximumExpectedSamplesPerBlock));
    lastBpm = -1.0;
    playing = false;
    hostClock.prepare (rate);
    hostMidi.prepare();
    idleSample = 0;
    // Notes still held go out as note-offs at the start of the next block:
    // there is no MIDI buffer to send them in here.
    if (midiOut.held() > 0)
        midiFlushOwed.store (true);
    sequencer.prepare(); // the step clock; empties both cache slots

    // An LV2 host learns a parameter's value only from the plug-in's
    // patch:Set messages, which the wrapper sends for parameters that have
    // changed: without this, a host's generic controls read 0 until moved.
    if (wrapperType == wrapperType_LV2)
        for (auto* p : getParameters())
            p->sendValueChangedMessageToListeners (p->getValue());
    prepared.store (true);
}

void GrumProcessor::releaseResources()
{
    prepared.store (false);
    if (midiOut.held() > 0)
        midiFlushOwed.store (true);
}

namespace
{
// Live MIDI goes into the host's buffer at the chunk's place in the block,
// while it has room (room < 0: as the host's buffer allows).
struct BlockMidi final : grum::MidiSink
{
    juce::MidiBuffer& buffer;
    int& room;
    int base = 0;

    BlockMidi (juce::MidiBuffer& b, int& r, int offset = 0) noexcept : buffer (b), room (r), base (offset) {}

    void send (int sample, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept override
    {
        if (room == 0)
            return;
        if (room > 0)
            --room;
        const std::uint8_t bytes[3] = { status, data1, data2 };
        buffer.addEvent (bytes, 3, base + sample);
    }
};
} // namespace

void GrumProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // Odd while the block runs: a new learned style waits for it to end.
    struct Epoch
    {
        std::atomic<std::uint32_t>& e;
        explicit Epoch (std::atomic<std::uint32_t>& x) noexcept : e (x)
        {
            e.fetch_add (1, std::memory_order_acq_rel);
            blockOnThisThread = true;
        }
        ~Epoch()
        {
            blockOnThisThread = false;
            e.fetch_add (1, std::memory_order_acq_rel);
        }
    } epoch (blockEpoch);
    const int numSamples = buffer.getNumSamples();
    juce::AudioProcessLoadMeasurer::ScopedTimer timer (loadMeasurer, numSamples);
    blockSeconds.store (numSamples / rate, std::memory_order_relaxed);

    buffer.clear();
    // A restored state is taken whole before anything reads the song; while
    // the message thread applies one itself, this block stays silent.
    if (! takeRestore())
    {
        midi.clear();
        return;
    }
    if (numSamples == 0)
        return;

    stepEcho.echo();
    takeRootFromMidi (midi);
    midi.clear();                      // incoming MIDI is consumed, never passed through
    hosts.setPlayHead (getPlayHead()); // hosted plug-ins see the host's transport
    midiRoom = hostMidi.take (midi);

    BlockMidi out (midi, midiRoom);
    if (midiFlushOwed.exchange (false))
        midiOut.endAll (out, 0);

    servePinRequests();
    snapshotParameters();

    // MIDI switched off or moved to other channels: what sounds on the old
    // channels ends now, before anything new starts.
    const bool wantMidi = ptr.get (params::midiUt) > 0.5f;
    const int layout = index (ptr.get (params::kanaler), 0, 1);
    if ((midiOn && ! wantMidi) || layout != midiLayout)
        midiOut.endAll (out, 0);
    midiOn = wantMidi;
    midiLayout = layout;

    double startBeat = 0.0;
    const bool wasPlaying = playing;
    followTransport (numSamples, startBeat);

    // Stop edge: every held note ends at the block's first sample.
    if (wasPlaying && ! playing)
        midiOut.endAll (out, 0);

    if (std::abs (bpm - lastBpm) > 0.001)
        tempoChanged (bpm);

    for (int offset = 0; offset < numSamples;)
        offset += processChunk (buffer, midi, offset, numSamples - offset, startBeat);

    publish (startBeat, numSamples);
}

void GrumProcessor::followTransport (int numSamples, double& startBeat) noexcept
{
    const double tempoParam = ptr.get (params::tempo);
    grum::HostClock::Block block;

    if (wrapperType == wrapperType_Standalone)
        block = hostClock.standalone (ptr.get (params::spela) > 0.5f, tempoParam, numSamples);
    else
    {
        // What the host said, part by part; the clock decides what it means.
        grum::HostPosition host;
        if (auto* head = getPlayHead())
            if (const auto position = head->getPosition())
            {
                host.available = true;
                host.playing = position->getIsPlaying();
                if (const auto b = position->getBpm())
                {
                    host.hasBpm = true;
                    host.bpm = *b;
                }
                if (const auto ppq = position->getPpqPosition())
                {
                    host.hasBeat = true;
                    host.beat = *ppq;
                }
                if (const auto samples = position->getTimeInSamples())
                {
                    host.hasSamples = true;
                    host.samples = *samples;
                }
            }
        block = hostClock.follow (host, tempoParam, numSamples);
    }

    startBeat = block.startBeat;
    bpm = block.bpm;
    playing = block.playing;
}

void GrumProcessor::tempoChanged (double newBpm) noexcept
{
    // The classic and sample engines' tempo, the echo's beat length and the
    // pump's release of about half a beat.
    rack.setTempo (newBpm);
    const double c = std::clamp (newBpm, 40.0, 300.0);
    secondsPerBeat = 60.0 / c;
    lastBpm = newBpm;
}

int GrumProcessor::processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                 int offset, int maxN, double startBeat) noexcept
{
    const double p = startBeat + (offset / rate) * bpm / 60.0;
    const double stepsPerSample = (bpm / 60.0) * 4.0 / rate;
    maxN = std::clamp (maxN, 1, kChunk);

    int count = 0;
    grum::ChunkClock chunk;
    const bool schedule = playing && bpm > 1.0 && rate > 0.0;
    if (schedule)
    {
        chunk = sequencer.placeOnGrid (p * 4.0, maxN, stepsPerSample);
        count = sequencer.schedule (chunk, current, root, swing, events);
    }
    else
    {
        // The grid goes on from where playing ended, so the tails after a
        // stop sound the same whatever the host's blocks.
        if (sequencer.running())
            idleSample = sequencer.songSampleNow();
        sequencer.stop();
        sequencer.showStopped (current);
        // (a count-in that stopped leaves the count below 0)
        const std::int64_t cell = idleSample - ((idleSample % grum::ChunkClock::kGrid) + grum::ChunkClock::kGrid) % grum::ChunkClock::kGrid;
        chunk.anchorStep = p * 4.0;
        chunk.anchorSample = idleSample;
        chunk.start = idleSample;
        chunk.segmentStart = cell;
        chunk.segmentLength = grum::ChunkClock::kGrid;
        chunk.n = (int) std::min<std::int64_t> (maxN, cell + grum::ChunkClock::kGrid - idleSample);
        chunk.stepsPerSample = stepsPerSample;
        idleSample += chunk.n;
    }
    const int n = chunk.n;

    const grum::BarState& bar = schedule ? sequencer.barState (chunk.segmentBar, current) : sequencer.currentBar();
    count = laneStage.apply (chunk, schedule, bpm, bar, events, sources, count);

    if (auto* o = observer.load (std::memory_order_relaxed))
        o->chunkEvents (offset, n, events, sources, count);

    BlockMidi out (midi, midiRoom, offset);
    midiOut.chunk (events, midiOn ? count : 0, n, midiLayout, out);

    renderChunk (buffer, offset, n, chunk.songSample(), events, count);
    return n;
}

void GrumProcessor::renderChunk (juce::AudioBuffer<float>& buffer, int offset, int n, std::int64_t firstSample,
                                 const grum::Event* chunkEvents, int count) noexcept
{
    // The lanes' macros and pitch reach all three engines of a track, so a
    // change of source finds them already set.
    for (int t = 0; t < grum::kNumLanes; ++t)
    {
        for (int m = 0; m < 4; ++m)
            rack.setMacro (t, m, laneStage.macros[t][m]);
        rack.setPitchOffset (t, laneStage.pitchOffset[t]);
    }

    // A mono buffer takes the left result; the rack writes, it never adds.
    const int channels = buffer.getNumChannels();
    float* left = channels > 0 ? buffer.getWritePointer (0) + offset : noChannels;
    float* right = channels > 1 ? buffer.getWritePointer (1) + offset : nullptr;
    rack.render (chunkEvents, count, left, right, n, firstSample);
}

namespace
{
// What the display shows of a bar: its patterns, place, phase and style, and
// the arc the conductor plays it in.
void showBar (grum::DisplayValues& v, const grum::BarState& bar, const grum::Conductor& c, int root) noexcept
{
    for (int t = 0; t < grum::kNumLanes; ++t)
    {
        const auto& lane = bar.lanes[t];
        const int length = grum::lengthOf (lane);
        std::uint32_t mask = 0;
        for (int i = 0; i < std::min (length, 32); ++i)
            if (lane.steps[i].on)
                mask |= 1u << i;
        v.stepMask[t] = mask;
        v.laneLength[t] = length;
        v.laneActive[t] = bar.laneOn[t];
    }

    v.currentBar = bar.bar;
    v.phase = (std::int32_t) bar.phase;
    v.energy = bar.energy;
    v.key = root + bar.keyOffset;
    v.barStyle = bar.style;
    v.pendingStyle = bar.pendingStyle;
    v.arcStart = bar.arcStart;
    v.arcIndex = bar.arcIndex;
    v.density = bar.density;
    v.densityTarget = bar.densityTarget;

    // The arc being played: the newest endless arc once one is built.
    const bool endlessArc = c.builtArc > 0;
    const grum::Section* sections = endlessArc ? c.arcN : c.arc0;
    const int sectionCount = std::clamp (endlessArc ? c.arcNCount : c.arc0Count, 0, grum::kMaxSections);
    for (int s = 0; s < sectionCount; ++s)
        v.arcSections[s] = { (std::int32_t) sections[s].phase, sections[s].start };
    v.arcSectionCount = sectionCount;
    v.arcLength = std::max (1, bar.arcBars);
}
} // namespace

void GrumProcessor::publish (double startBeat, int numSamples) noexcept
{
    grum::DisplayValues v;
    showBar (v, sequencer.currentBar(), sequencer.conductor, root);
    v.currentStep = (std::int64_t) std::floor (4.0 * (startBeat + (numSamples / rate) * bpm / 60.0));
    v.playing = playing;
    v.songId = current.seed * 64 + current.style + 1;
    v.cpuLoad = (float) std::clamp (loadMeasurer.getLoadAsProportion(), 0.0, 1.0);
    v.bpm = bpm;

    // The message thread may be replacing the pins (a restored state): then
    // the count shown stays as it was for one more block.
    if (pins.tryLock())
    {
        shownPinCount = pins.count();
        pins.unlock();
    }
    v.pinCount = shownPinCount;

    for (int b = 0; b < grum::kNumBanor; ++b)
    {
        v.laneLevel[b] = laneStage.banor.level (b);
        v.laneStep[b] = laneStage.banor.laneStep (b);
        v.laneRotation[b] = laneStage.banor.extraRotation (b);
    }

    published.write (v);
    blocksDone.fetch_add (1, std::memory_order_release);
}

void GrumProcessor::showSongWhileQuiet()
{
    // The settings as the next block would take them, with copies of the
    // learned style and the pins that live as long as the comparison below.
    const auto setup = songSetup (0.0, 0.0);
    grum::Settings s = setup.settings;
    quietLearned = learnedStyle();
    s.learned = hasLearnedStyle() ? &quietLearned.def : nullptr;
    s.learnedGeneration = learnedGeneration.load();
    pins.lock();
    quietPinCount = std::min (pins.count(), grum::kMaxPins);
    std::copy (pins.pins(), pins.pins() + quietPinCount, quietPins.begin());
    pins.unlock();
    s.pins = quietPins.data();
    s.pinCount = quietPinCount;
    s.pinGeneration = pins.generation();

    auto v = published.read();
    const std::int64_t bar = std::max<std::int64_t> (v.currentBar, 0);
    // Asked again once a second even for the same song: chaos and energy
    // shape a bar without making it another song.
    if (quietShown && grum::sameSong (s, quietSettings) && bar == quietBar && quietTicks % 10 != 0)
        return;
    if (quietConductor == nullptr)
        quietConductor = std::make_unique<grum::Conductor>();
    const auto state = quietConductor->stateForBar (bar, s);
    showBar (v, state, *quietConductor, setup.rootNote);
    v.playing = false;
    v.songId = s.seed * 64 + s.style + 1;
    v.cpuLoad = 0.0f;
    published.write (v);
    quietSettings = s;
    quietBar = bar;
    quietShown = true;
}

void GrumProcessor::takeRootFromMidi (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (message.isNoteOn()) // a note-on of velocity 0 is a note-off
            playedRoot = 36 + message.getNoteNumber() % 12;
    }
}

void GrumProcessor::servePinRequests() noexcept
{
    // An applied idea's pins first, so that a GILLA pressed after it pins
    // into the new idea. A busy lock keeps every request for the next block.
    if (replacePinsRequested.load() && pins.tryLock())
    {
        if (replacePinsRequested.exchange (false))
            pins.assign (stagedPins.data(), stagedPinCount);
        pins.unlock();
    }
    // The pin is taken from the bar the editor shows.
    pins.serveRequests (clearPinsRequested, pinRequested, unpinRequested, sequencer.currentBar());
}

void GrumProcessor::snapshotParameters() noexcept
{
    using namespace params;
    auto& s = current;

    ptr.readSong (s);
    const int learned = learnedIndex.load (std::memory_order_acquire);
    s.learned = learned >= 0 ? &learnedRecords[learned & 1].def : nullptr;
    s.learnedGeneration = learnedGeneration.load (std::memory_order_acquire);
    pins.describe (s);

    const int r = index (ptr.get (params::rot), 0, 11);
    if (rootForgetRequested.exchange (false))
        playedRoot = -1;
    if (r != lastRootIndex)
    {
        playedRoot = -1;
        lastRootIndex = r;
    }
    root = playedRoot >= 0 ? playedRoot : 36 + r;
    swing = ptr.get (svang);

    if (! lastValid || ! grum::sameSong (s, last))
        invalidateBarCache();
    last = s;
    lastValid = true;

    for (int t = 0; t < kNumTracks; ++t)
    {
        mix.level[t] = ptr.lvl[(size_t) t]->load (std::memory_order_relaxed);
        mix.echoSend[t] = ptr.eko[(size_t) t]->load (std::memory_order_relaxed);
    }
    mix.pump = ptr.get (pump);
    mix.masterGain = ptr.get (volym) * 1.2f;
    mix.crush = ptr.get (kross);
    mix.skew = ptr.get (skev);
    mix.echoBeats = grum::kEchoBeats[index (ptr.get (ekoTid), 0, 6)];
    mix.echoFeedback = ptr.get (ekoFb) * 0.92f;
    mix.echoTone = ptr.get (ekoTon);
    mix.echoLevel = ptr.get (ekoNiv);
    rack.setMix (mix);

    for (int n = 0; n < kNumBanor; ++n)
        ptr.readLane (n, laneStage.banor.lane[n]);
}

void GrumProcessor::invalidateBarCache() noexcept
{
    sequencer.invalidateCache();
}

//==============================================================================
namespace
{
// The dice use the platform's shared generator: a gesture, not the song.
struct SystemRandom final : grum::RandomSource
{
    juce::Random& r = juce::Random::getSystemRandom();
    int nextInt (int k) override { return r.nextInt (k); }
    float nextFloat() override { return r.nextFloat(); }
};
} // namespace

void GrumProcessor::setParameterAsGesture (const juce::String& id, float plainValue)
{
    // A parameter missing from the tree is skipped; its draw has happened.
    auto* p = tree.getParameter (id);
    if (p == nullptr)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    p->endChangeGesture();
}

void GrumProcessor::randomizeBana (int lane)
{
    if (lane < 0 || lane >= grum::kNumBanor)
        return;
    SystemRandom random;
    const auto r = grum::drawBanaRecipe (random);
    const float values[params::kNumLaneParams] = {
        (float) r.target,
        (float) r.track,
        (float) r.steps,
        (float) r.hits,
        (float) r.rotation,
        (float) r.rate,
        r.depth,
        r.decay,
    };
    for (int which = 0; which < params::kNumLaneParams; ++which)
        setParameterAsGesture (params::laneParamId (lane, which), values[which]);
}

juce::String GrumProcessor::randomizeBanor()
{
    SystemRandom random;
    const int count = grum::drawBanaCount (random);
    for (int lane = 0; lane < grum::kNumBanor; ++lane)
    {
        if (lane < count)
            randomizeBana (lane);
        else
            setParameterAsGesture (params::laneParamId (lane, params::mal), 0.0f);
    }
    return "Nya banor: " + juce::String (count) + juce::String::fromUTF8 (" igång.");
}

void GrumProcessor::timerCallback()
{
    stepEcho.echo(); // a host that sets values while nothing plays
    // No block for three ticks (no audio device, or a host that does not
    // call): the display shows the song as it would play.
    const auto blocks = blocksDone.load (std::memory_order_acquire);
    if (blocks != blocksSeen)
    {
        blocksSeen = blocks;
        quietTicks = 0;
        quietShown = false;
    }
    else if (++quietTicks >= 3)
        showSongWhileQuiet();
    followKit();
}

//==============================================================================
int GrumProcessor::wantedKitNow() const
{
    grum::KitChoice choice;
    choice.kitParam = ptr.get (params::kit);
    choice.seedParam = ptr.get (params::seed);
    choice.styleParam = ptr.get (params::stil);
    // What the audio thread played last: a style that wandered picks the kit.
    choice.playing = published.isPlaying();
    choice.songId = published.song();
    choice.barStyle = published.style();
    choice.learned = learnedIndex.load() >= 0;
    // A kit name missing from the table gives -1, which plays the first kit.
    return std::clamp (grum::wantedKit (choice), 0, grum::kNumKits - 1);
}

void GrumProcessor::followKit()
{
    if (wantedKitNow() != kitInForce)
        refreshSounds();
}

void GrumProcessor::refreshSounds()
{
    const int kitIndex = wantedKitNow();
    kitInForce = kitIndex;
    auto& library = SampleLibrary::get();
    const auto load = library.loader();

    for (int t = 0; t < grum::kNumLanes; ++t)
    {
        const auto plan = grum::planTrackSound (kitIndex, t, laneSource (t).toStdString(), load);

        // The selector moves away from the sample player before its samples
        // go, and towards it only after they have arrived, so no note meets
        // an engine without its sound.
        if (plan.selector != grum::kSelectSample)
            rack.setSource (t, plan.selector);
        if (plan.setSamples)
            sampleEngines[t].setSamples (plan.main, plan.alternative);
        if (plan.setRecipe)
            rack.grum (t).setRecipe (plan.recipe, plan.variant); // rebuilt on the audio thread
        if (plan.selector == grum::kSelectSample)
            rack.setSource (t, plan.selector);
        shown[t] = plan.shown;
    }
}

void GrumProcessor::setLaneSource (int track, const juce::String& source)
{
    if (track < 0 || track >= grum::kNumLanes)
        return;
    {
        const std::lock_guard<std::mutex> lock (sourceLock);
        sourceText[track] = source;
    }
    refreshSounds();
}

juce::String GrumProcessor::laneSource (int track) const
{
    if (track < 0 || track >= grum::kNumLanes)
        return {};
    const std::lock_guard<std::mutex> lock (sourceLock);
    return sourceText[track];
}

juce::String GrumProcessor::laneSoundName (int track) const
{
    if (track < 0 || track >= grum::kNumLanes)
        return {};
    return juce::String::fromUTF8 (grum::laneSoundName (shown[track]).c_str());
}

void GrumProcessor::shuffleLaneSound (int track)
{
    if (track < 0 || track >= grum::kNumLanes)
        return;
    const auto next = grum::shuffledSource (
        track, laneSource (track).toStdString(), shown[track],
        [] (const std::string& category) { return SampleLibrary::get().namesInCategory (category); },
        [] { return juce::Random::getSystemRandom().nextDouble(); });
    setLaneSource (track, juce::String::fromUTF8 (next.c_str()));
}

juce::AudioProcessorEditor* GrumProcessor::createEditor()
{
    return new GrumEditor (*this);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GrumProcessor();
}
