#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "DisplayValues.h"
#include "Parameters.h"
#include "conductor/Ideas.h"
#include "conductor/PinList.h"
#include "conductor/Styles.h"
#include "conductor/Types.h"
#include "host/HostRack.h"
#include "lanes/ChunkObserver.h"
#include "lanes/HostClock.h"
#include "lanes/HostMidiBuffer.h"
#include "lanes/LaneStage.h"
#include "lanes/LaneValues.h"
#include "lanes/MidiOut.h"
#include "lanes/Sequencer.h"
#include "midi/SongExport.h"
#include "samples/Kits.h"
#include "samples/SampleEngine.h"
#include "sound/BanorLanes.h"
#include "sound/MixValues.h"
#include "sound/Rack.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The object the host talks to: a stereo instrument with MIDI in and out that
// owns the whole running system.
class GrumProcessor : public juce::AudioProcessor,
                      private juce::Timer
{
public:
    static constexpr int kChunk = 512; // internal render chunk, whatever the host block

    GrumProcessor();
    ~GrumProcessor() override;

    const juce::String getName() const override { return "GRUM"; }

    // set-up thread, never while a block runs
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    // Held MIDI notes are ended at the start of the next block: the receiving
    // instrument must not keep them sounding.
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // audio thread only
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return std::numeric_limits<double>::infinity(); }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    // The programs are the factory songs (src/conductor/FactorySongs.h);
    // program 0 is the song GRUM starts with. Choosing one applies it as a
    // new idea, so the previous-idea arrow goes back to what was playing.
    // Message thread (src/state/ProcessorPrograms.cpp).
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    // The factory song as an idea: its values over the parameters' defaults,
    // every track on the kit's sound, no pins.
    grum::Idea factorySongIdea (int index) const;

    // any thread the host chooses, normally the message thread
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState& parameters() noexcept { return tree; }

    // What the audio thread last built from the parameters. Read these only
    // while no block is running (tests, the offline renderer).
    const grum::Settings& settings() const noexcept { return current; }
    const grum::MixValues& mixValues() const noexcept { return mix; }
    const grum::LaneValues& laneValues (int lane) const noexcept { return laneStage.banor.lane[lane & 7]; }
    int rootNote() const noexcept { return root; }
    float swingAmount() const noexcept { return swing; }
    double sampleRate() const noexcept { return rate; }

    // The transport as the last block saw it, the bar the editor shows, the
    // lanes and the live MIDI notes still held. Same rule: no block running.
    bool isPlaying() const noexcept { return playing; }
    double currentBpm() const noexcept { return bpm; }
    const grum::BarState& currentBar() const noexcept { return sequencer.currentBar(); }
    const grum::LaneStage& lanes() const noexcept { return laneStage; }
    int heldMidiNotes() const noexcept { return midiOut.held(); }

    // How often the bar cache has been invalidated since construction: it
    // happens exactly when the song itself changes.
    std::uint64_t barCacheInvalidations() const noexcept { return sequencer.cacheInvalidations(); }
    std::int64_t barCacheKey (int slot) const noexcept { return sequencer.cacheKey (slot); }

    // The editor's GILLA, ÅNGRA and idea-apply requests; served by the next
    // block that gets the pin lock. Any thread.
    void requestPin() noexcept { pinRequested.store (true); }
    void requestUnpin() noexcept { unpinRequested.store (true); }
    void requestClearPins() noexcept { clearPinsRequested.store (true); }

    // The lanes tab's dice (message thread). randomizeBanor gives three to
    // five lanes a new recipe and turns the others off (only their MÅL
    // changes); it returns the status line's text. randomizeBana gives one
    // lane (0-7) a new recipe. Every change goes to the host as a gesture.
    juce::String randomizeBanor();
    void randomizeBana (int lane);

    // The editor's display: what the audio thread published at the end of its
    // last block (any thread, never torn per value), and each track's activity
    // since the last call, taken with an exchange against 0 (editor timer).
    grum::DisplayValues display() const noexcept { return published.read(); }
    float takeActivity (int track) noexcept { return rack.takeActivity (track); }

    // The mixer and its engines. The message thread may choose a track's
    // source (rack().setSource) and a GRUM synth's recipe; the rest only while
    // no block runs (tests, the offline renderer).
    grum::Rack& soundRack() noexcept { return rack; }

    // Track sounds (message thread). A track's source string: "" plays the
    // sample the kit in force gives the track, "synt" its classic synthesiser,
    // "grum:R:V" the GRUM synth with recipe R and variant V, any other text
    // names a library sample (one that is missing falls back to the kit's).

    // Applies all six sources to the engines under the kit that should be in
    // force now, and records that kit. Decodes samples on first use.
    void refreshSounds();
    // Tracks outside 0-5 are ignored.
    void setLaneSource (int track, const juce::String& source);
    // The track's source string ("" outside 0-5); any thread, so the state
    // saver may read it while the message thread replaces it.
    juce::String laneSource (int track) const;
    // "SYNT", "GRUM <recipe> <variant>", or the sample's name in words; "" outside 0-5.
    juce::String laneSoundName (int track) const;
    // Another sound of the same kind, drawn from the platform's generator.
    void shuffleLaneSound (int track);
    // The kit (0-43) the last refreshSounds applied.
    int kitInForceIndex() const noexcept { return kitInForce; }
    // The timer's check, every 100 ms: refreshSounds when the kit that should
    // be in force (the kit parameter, or AUTO following the style) differs.
    void followKit();
    // The track's sample player, for tests; only while no block runs.
    grum::SampleEngine& sampleEngine (int track) noexcept { return sampleEngines[juce::jlimit (0, grum::kNumLanes - 1, track)]; }

    // The hosted instrument and effect plug-ins of the six tracks (message
    // thread; the audio thread reaches them through the rack's hooks), and
    // the status text of the last restored song's plug-ins, in the editor's
    // language at the time of the call ("" when all loaded).
    HostRack& hostRack() noexcept { return hosts; }
    juce::String hostRackStatus() const { return hosts.restoreStatus(); }
    // How many states have been restored since construction (any thread):
    // the editor shows a restore's status once.
    int restoreCount() const noexcept { return restores.load(); }

    // The pin list. The message thread holds its lock while reading it.
    grum::PinList& pinList() noexcept { return pins; }

    // Sees every chunk's events after the lanes. Set only while no block runs
    // (the offline renderer, tests); null for real-time playback.
    void setChunkObserver (grum::ChunkObserver* o) noexcept { observer.store (o); }

    //==========================================================================
    // Ideas (message thread; src/state/ProcessorSongs.cpp). The list starts
    // with the state at construction (and again after a restored state) as
    // its one idea. Operations that the panel shows return the status text.
    using Idea = grum::Idea;
    Idea captureIdea() const;
    // Writes an idea back as host gestures, its sources, forgets the played
    // root, puts back the idea's own pins (none for a new song) and applies
    // the track sounds.
    void applyIdea (const Idea& idea);
    // The arrows: stores the current state over the current idea, moves by
    // delta (wrapping) and applies the idea arrived at.
    juce::String stepIdea (int delta);
    juce::String describeIdea() const;
    // NY IDÉ: keeps the current idea, appends a new song (seed, style, kit,
    // root) and makes it current.
    juce::String newIdea();
    // LIKNANDE: the same style and kit, a new seed, appended as the current idea.
    juce::String similarIdea();
    // GNISTA: one surprising change while the song plays.
    juce::String spark();
    int ideaCount() const noexcept { return (int) ideas.size(); }
    int currentIdeaIndex() const noexcept { return ideaIndex; }

    //==========================================================================
    // The learned style that "LÄRD (MIDI)" plays (message thread).
    // Learns from MIDI files; on success the new style replaces the old one.
    juce::String learnFromMidi (const juce::StringArray& paths);
    void setLearnedStyle (const grum::LearnedStyle& style);
    void clearLearnedStyle();
    bool hasLearnedStyle() const noexcept { return learnedIndex.load() >= 0; }
    grum::LearnedStyle learnedStyle() const; // the default record when none

    //==========================================================================
    // The MIDI export (message thread): the whole song from bar 0 at the
    // current settings, placed on the clock of `sampleRate` (the host's when
    // 0) at `bpm` (the tempo last played when 0), written without playing.
    // Returns "" or the status line's failure text.
    juce::String exportMidi (const juce::File& file, int bars, double bpm = 0.0, double sampleRate = 0.0) const;
    // What the export plays from: the settings as the next block would take
    // them (the ROT key, not a key played in), the lanes and the channels.
    grum::SongSetup songSetup (double bpm, double sampleRate) const;
    // The text the export starts with: seed, style, key, the settings that
    // shape the song, as a command that plays it again.
    std::string songHeader (int bars, double bpm) const;

private:
    // The learned style's record switch alone, without the kit's follow-up.
    void storeLearnedStyle (const grum::LearnedStyle& style);
    // The hosted plug-ins' part of the saved state: the one place where the
    // document meets the host rack (src/state/ProcessorState.cpp).
    void saveRackState (juce::XmlElement& rack) const;

    // A restored state (src/state/ProcessorState.cpp). Every part of it is
    // made ready on the message thread and handed to the audio thread, which
    // takes it whole at the start of a block: no block plays half of the old
    // song and half of the new. When no block comes (nothing plays, or the
    // host holds its own lock around the restore) the message thread takes
    // it itself; a block that starts meanwhile stays silent.
    void restoreState (const juce::XmlElement& xml);
    struct Handover
    {
        // idle -> ready (message thread) -> audioTaking -> taken -> idle, or
        // back to ready when a lock was busy; or ready -> messageTaking ->
        // idle when no block comes.
        enum : int
        {
            idle,
            ready,
            audioTaking,
            messageTaking,
            taken
        };
        std::atomic<int> state { idle };
        std::array<float, params::kTotal> values {}; // normalised, in host order
        int learnedSlot = -1;                        // the staged learned record, -1 none
        std::array<grum::Pin, grum::kMaxPins> pins {};
        int pinCount = 0;
        grum::TrackSoundPlan plans[grum::kNumLanes];
        int kit = 0;
        std::unique_ptr<HostRack::StagedRack> rack;
    };
    Handover handover;
    std::mutex restoreMutex;                  // one restore at a time
    std::atomic<bool> prepared { false };     // between prepareToPlay and releaseResources
    std::atomic<double> blockSeconds { 0.0 }; // the length of the last block
    std::atomic<int> restores { 0 };
    int stageLearnedStyle (const grum::LearnedStyle& style); // message thread: the record's slot
    void deliverRestore();                                   // message thread
    bool commitRestore() noexcept;                           // the thread that holds the handover
    static bool insideBlockOnThisThread() noexcept;          // a host restoring from inside processBlock
    void setRestoredValues() noexcept;                       // the same
    // audio thread, at the start of a block: takes a waiting restore; false
    // when the message thread is applying one (the block stays silent)
    bool takeRestore() noexcept;

    // Ideas (message thread).
    std::vector<Idea> ideas;
    int ideaIndex = 0;
    int program = 0; // the factory song chosen last
    void resetIdeas();

    // The learned style: two records, the current index (-1 none) and a
    // generation that changes with every replacement. A new style goes into
    // the record that is not current, after any block that began before the
    // last switch has ended (blockEpoch is odd while a block runs), so the
    // audio thread never reads a record being written.
    grum::LearnedStyle learnedRecords[2];
    std::atomic<int> learnedIndex { -1 };
    std::atomic<std::int32_t> learnedGeneration { 0 };
    std::atomic<std::uint32_t> blockEpoch { 0 };
    int lastLearnedSlot = 1;
    mutable std::mutex learnedLock;

    void timerCallback() override;                                         // message thread, every 100 ms
    void setParameterAsGesture (const juce::String& id, float plainValue); // message thread

    void takeRootFromMidi (const juce::MidiBuffer& midi) noexcept; // audio thread
    void servePinRequests() noexcept;                              // audio thread, tries the pin lock
    void snapshotParameters() noexcept;                            // audio thread
    void invalidateBarCache() noexcept;                            // audio thread

    // audio thread: where the block starts on the song clock, and whether it plays
    void followTransport (int numSamples, double& startBeat) noexcept;
    // audio thread: passes a new tempo to the engines and the rack
    void tempoChanged (double newBpm) noexcept;
    // audio thread: one chunk at `offset` in the block, of at most `maxN` and
    // kChunk samples, ending at the end of its control segment (see
    // ChunkClock); returns its length.
    int processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int offset, int maxN, double startBeat) noexcept;
    // audio thread: engines, host rack, inserts and mix write the chunk here,
    // from the chunk's events after the lanes (sorted by offset) and the
    // lanes' pitch offsets and macros (laneStage.pitchOffset, .macros).
    // Until the engines arrive the chunk stays as cleared: silent.
    // firstSample: the chunk's place on the song's sample count (or, while
    // stopped, on the count that goes on from where playing ended); the
    // free-running parts of the sound take their state from it.
    void renderChunk (juce::AudioBuffer<float>& buffer, int offset, int n, std::int64_t firstSample,
                      const grum::Event* chunkEvents, int count) noexcept;
    // audio thread: the values the editor reads, once per block
    void publish (double startBeat, int numSamples) noexcept;

    juce::AudioProcessorValueTreeState tree;
    params::Pointers ptr;

    // A host may set a parameter between its steps (a switch at 0.32, a
    // choice between two entries): the parameter takes its step at once, and
    // the host is told the step, so that what it shows, saves and gets back
    // agree. Told by the next block on the audio thread, or soon after on the
    // message thread when the host set it there.
    struct StepEcho final : juce::AudioProcessorParameter::Listener,
                            private juce::AsyncUpdater
    {
        explicit StepEcho (GrumProcessor& p) : owner (p) {}
        ~StepEcho() override { cancelPendingUpdate(); }
        void parameterValueChanged (int index, float newValue) override; // any thread
        void parameterGestureChanged (int, bool) override {}
        void echo() noexcept; // any thread: tells the host every step still untold
        void handleAsyncUpdate() override { echo(); }
        GrumProcessor& owner;
        std::array<std::atomic<bool>, params::kTotal> untold {};
    };
    StepEcho stepEcho { *this };

    // The settings snapshot and the last one, to detect a change of song.
    grum::Settings current;
    grum::Settings last;
    bool lastValid = false;

    int root = 43; // MIDI note of the key, G by default
    float swing = 0.0f;
    int playedRoot = -1;                             // set by a played key, until ROT moves
    std::atomic<bool> rootForgetRequested { false }; // an idea was applied: ROT decides again
    int lastRootIndex = -1;

    grum::MixValues mix;

    // The conductor with its two-slot bar cache and the current-bar copy,
    // the step clock and the event scheduling.
    grum::Sequencer sequencer;
    // The eight lanes with their targets and the stutter retrigger queue.
    grum::LaneStage laneStage;

    // The chunk's events after the lanes, and where each came from.
    grum::Event events[grum::kMaxEvents] {};
    std::uint8_t sources[grum::kMaxEvents] {};
    std::atomic<grum::ChunkObserver*> observer { nullptr };

    // Pin requests from the editor; served by the audio thread when it gets the lock.
    mutable grum::PinList pins; // the export copies it under its lock
    std::atomic<bool> pinRequested { false }, unpinRequested { false }, clearPinsRequested { false };
    // An applied idea's pins, handed over like the requests: written by the
    // message thread and read by the audio thread, each only while holding
    // the pin list's lock, then swapped in by the audio thread, which alone
    // changes the list while it plays.
    std::array<grum::Pin, grum::kMaxPins> stagedPins {};
    int stagedPinCount = 0;
    std::atomic<bool> replacePinsRequested { false };

    // Live MIDI out: the held notes, the switches of the last block, and the
    // flush owed after prepareToPlay or releaseResources.
    grum::MidiOut midiOut;
    bool midiOn = true;
    int midiLayout = grum::OnePerTrack;
    std::atomic<bool> midiFlushOwed { false };
    grum::HostMidiBuffer hostMidi; // room in the host's MIDI buffer, without allocating
    int midiRoom = -1;             // events this block may still send

    // Transport.
    double rate = 44100.0;
    double secondsPerBeat = 60.0 / 126.0;
    double lastBpm = -1.0;
    double bpm = 126.0;
    bool playing = false;        // the previous block's state
    grum::HostClock hostClock;   // the host's transport, or the stand-alone clock
    std::int64_t idleSample = 0; // the sample count while stopped, for the control grid
    juce::AudioProcessLoadMeasurer loadMeasurer;

    // The engines, inserts and mix, reading the lanes through laneView.
    grum::Rack rack;
    grum::BanorLanes laneView { laneStage.banor };
    // A chunk for a host buffer without channels: the engines still run.
    float noChannels[kChunk] {};

    // Hosted plug-ins: an instrument and an effect slot per track.
    HostRack hosts;

    // The editor's display values, and the pin count they last showed (kept
    // when the pin lock is busy).
    grum::PublishedValues published;

    // The display while no block runs (no audio device, a host that has not
    // started): the message thread shows the song as it would play, from a
    // conductor of its own (message thread only, apart from the counter).
    void showSongWhileQuiet();
    std::atomic<std::uint64_t> blocksDone { 0 };
    std::uint64_t blocksSeen = 0;
    int quietTicks = 0;
    bool quietShown = false;
    std::int64_t quietBar = 0;
    grum::Settings quietSettings {};
    grum::LearnedStyle quietLearned;
    std::vector<grum::Pin> quietPins = std::vector<grum::Pin> ((size_t) grum::kMaxPins);
    int quietPinCount = 0;
    std::unique_ptr<grum::Conductor> quietConductor;
    int shownPinCount = 0;

    // Track sounds: each track's sample player (the rack renders it beside the
    // track's synthesisers; the rack also holds the atomic source selector),
    // the source strings (sourceText, guarded by sourceLock, which the audio thread never
    // takes), the sound each track shows and the kit in force (message thread).
    int wantedKitNow() const; // message thread
    grum::SampleEngine sampleEngines[grum::kNumLanes] {
        grum::SampleEngine { grum::KICK },
        grum::SampleEngine { grum::HAT },
        grum::SampleEngine { grum::CLICK },
        grum::SampleEngine { grum::PERC },
        grum::SampleEngine { grum::BAS },
        grum::SampleEngine { grum::STAB },
    };
    mutable std::mutex sourceLock;
    juce::String sourceText[grum::kNumLanes];
    std::string shown[grum::kNumLanes];
    int kitInForce = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrumProcessor)
};
