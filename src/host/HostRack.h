#pragma once

// The host rack: twelve hosted plug-in slots, an instrument and an effect per
// track. An instrument slot turns the track's events into MIDI and replaces
// the track's own engines; an effect slot processes the track after its
// inserts. The track macros M1-M4 drive up to four parameters of an
// instrument (learned from a moved parameter or linked by name); the
// parameters can be nudged or randomised with one step of undo.
//
// Threads: the audio thread calls process() and the insert hook and only ever
// tries a slot's busy lock; a busy or empty slot means "play the track's own
// engines" or "pass the audio through". Everything else runs on the message
// thread (prepare() on the set-up thread, which takes each lock briefly).
// Instance creation, state restore, editor windows and destruction happen
// outside the lock. Nothing is allocated on the audio thread: channel buffers,
// the MIDI buffer and the pending note-off table are sized when a plug-in is
// loaded or prepared.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "conductor/Types.h"
#include "host/PluginScan.h"

#include <array>
#include <atomic>
#include <memory>

// A UTF-8 text as a String for the menus' run-time texts. The language layer
// translates it when it is there; until then the Swedish text is shown.
juce::String u8 (const char* text);

class HostRack
{
public:
    static constexpr int kMaxBlock = 512;
    static constexpr int kMaxPendingNoteOffs = 128;
    static constexpr int kNumMacros = 4;

    // One macro mapping: a parameter index (-1 = none) driven from low (macro
    // 0) to high (macro 1); lastSent -1 means nothing sent yet.
    struct Mapping
    {
        int parameter = -1;
        float low = 0.0f, high = 1.0f, lastSent = -1.0f;
        bool empty() const noexcept { return parameter < 0; }
    };

    class PluginWindow;

    class Slot final : public juce::AudioProcessorParameter::Listener
    {
    public:
        Slot();
        ~Slot() override;

        // Any thread the plug-in notifies from: completes a pending learn.
        void parameterValueChanged (int parameterIndex, float newValue) override;
        void parameterGestureChanged (int, bool) override {}

        // Message thread, or the audio thread when it holds the lock.
        juce::AudioPluginInstance* plugin() const noexcept { return instance.get(); }
        bool loaded() const noexcept { return instance != nullptr; }
        const juce::PluginDescription& description() const noexcept { return desc; }
        bool hasUndo() const noexcept { return undo != nullptr; }
        // The plug-in's window while it is open (message thread).
        PluginWindow* window() const noexcept { return editorWindow.get(); }
        // A plug-in that was saved with the song but could not be loaded: kept
        // so that saving again loses nothing. Message thread.
        bool missing() const noexcept { return kept != nullptr; }

        // The M1-M4 mappings; message thread (the audio thread reads them
        // under the lock).
        std::array<Mapping, kNumMacros> macros {};
        // 0-3: the next parameter that moves is learned as that macro; -1: none.
        std::atomic<int> learn { -1 };

        // The busy flag: the audio thread only tries it; the message thread
        // holds it while it swaps the plug-in or changes mappings.
        bool tryLock() noexcept
        {
            int expected = 0;
            return busy.compare_exchange_strong (expected, 1, std::memory_order_acquire);
        }
        void lock() noexcept
        {
            while (! tryLock()) juce::Thread::yield();
        }
        void unlock() noexcept { busy.store (0, std::memory_order_release); }

    private:
        friend class HostRack;

        void clearMappings() noexcept;
        void listenTo (juce::AudioPluginInstance* p); // message thread
        void stopListening();                         // message thread

        std::atomic<int>* changes = nullptr;
        std::atomic<int>* links = nullptr;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::PluginDescription desc;
        std::atomic<int> busy { 0 };
        juce::MidiBuffer midi;
        struct PendingOff
        {
            int position;
            int note;
        };
        PendingOff pending[kMaxPendingNoteOffs] {};
        int numPending = 0;
        juce::AudioBuffer<float> channels;
        std::unique_ptr<PluginWindow> editorWindow;
        std::unique_ptr<juce::MemoryBlock> undo;
        juce::Array<juce::AudioProcessorParameter*> listened;
        std::unique_ptr<juce::XmlElement> kept; // the saved SLOT of a missing plug-in

        JUCE_DECLARE_NON_COPYABLE (Slot)
    };

    // The window that shows a hosted plug-in's editor, or a generic one with
    // a control per parameter for a plug-in without its own (sized to show
    // them all as far as the screen allows, and resizable). It opens beside
    // the component given (GRUM's editor), or centred, and stays above it.
    // Message thread (PluginWindow.cpp).
    class PluginWindow final : public juce::DocumentWindow
    {
    public:
        // Put on the desktop unless onDesktop is false (then it is only built).
        PluginWindow (juce::AudioPluginInstance& plugin, std::function<void()> onClose, bool onDesktop = true,
                      juce::Component* beside = nullptr);
        ~PluginWindow() override;
        void closeButtonPressed() override;

        // Where a window of the given size goes next to anchor (on screen):
        // to its right, else to its left, else as far right as the area
        // allows; top-aligned with it and kept inside the area. Centred in
        // the area when there is no anchor.
        static juce::Rectangle<int> placeBeside (juce::Rectangle<int> anchor, juce::Point<int> size,
                                                 juce::Rectangle<int> area);
        // The size a generic editor wants: every control, up to the area's
        // height less room for the title bar.
        static juce::Point<int> genericSize (juce::AudioProcessorEditor& editor, juce::Rectangle<int> area);

    private:
        std::function<void()> closed;
    };

    HostRack();
    ~HostRack();

    //==========================================================================
    // Set-up thread (prepareToPlay), never while a block runs: the rate and
    // block size for every plug-in; loaded ones are prepared again.
    void prepare (double sampleRate, int maximumBlock = kMaxBlock);
    double sampleRate() const noexcept { return rate; }

    //==========================================================================
    // Message thread. Loading returns "" or the error text; on an error the
    // slot keeps its previous plug-in. Tracks outside 0-5 are ignored.
    juce::String loadDescription (int track, const juce::PluginDescription& description,
                                  const juce::MemoryBlock& state, bool effect);
    void unloadSlot (int track, bool effect);
    // Whether a successful load is added to the favourites (on by default;
    // scripted renders and benchmarks leave the user's list alone).
    void setRemembersFavorites (bool on) noexcept { remembers = on; }

    // A plug-in named by a file or bundle path, an LV2 URI or a name as
    // discover() lists it; "" and the description, or the error text.
    juce::String describe (const juce::String& pathUriOrName, juce::PluginDescription& result);

    // Every plug-in type a file holds, asked of each format in order (Audio
    // Unit, VST3, LV2): a VST3 or AU bundle, or an LV2 bundle folder (its
    // plug-ins as lilv lists them). Empty when none is found.
    juce::Array<juce::PluginDescription> typesInFile (const juce::File& file);

    // Every plug-in installed in the standard folders of each format (VST3
    // bundles and VST3_PATH, LV2 through its search path and LV2_PATH).
    juce::Array<juce::PluginDescription> discover();
    // The installed plug-ins the menus offer, scanned in the background and
    // shared by every GRUM in the process.
    PluginScan& installedPlugins() noexcept { return *scan; }

    // The macro mappings (message thread).
    int autoLink (int track);
    void startLearning (int track, int macro); // 0-3
    void unlink (int track, int macro);

    // Nudges (amount 0.25) or randomises (1.0) the slot's parameters; returns
    // how many were changed. The state before is kept for undoRandomize.
    int randomize (int track, bool effect, float amount);
    // Restores the state saved by the last randomize; false when there is none.
    bool undoRandomize (int track, bool effect);

    // Shows the slot's window, beside `beside` (GRUM's editor) when given.
    void openEditor (int track, bool effect, juce::Component* beside = nullptr);

    // A lower-case parameter name that must never be linked or randomised
    // (levels, mixes, tempo, MIDI, presets).
    static bool isRisky (const juce::String& lowerCaseName);

    Slot& slot (int track, bool effect) noexcept { return (effect ? effects : instruments)[juce::jlimit (0, 5, track)]; }
    // Increased after every change the panel must show. Any thread.
    int changeCount() const noexcept { return changes.load(); }
    // Increased when a learn completes (a moved parameter became a macro's),
    // so the panel can tell a finished learn from other changes. Any thread.
    int linkCount() const noexcept { return links.load(); }

    // The saved song's "RACK" element: one SLOT per loaded slot (instruments
    // first), with the plug-in's description, state and mappings. Message
    // thread (or the host's state thread).
    void saveState (juce::XmlElement& rack) const;
    // Recreates the slots from a RACK element, replacing what was loaded;
    // returns "" or the status text naming what could not be loaded.
    juce::String restoreState (const juce::XmlElement& rack);

    //==========================================================================
    // Audio thread.

    // The host's play head for this block, passed on to the plug-ins.
    void setPlayHead (juce::AudioPlayHead* head) noexcept { hostHead.store (head); }

    // Renders the track's instrument slot, adding into outL/outR; true when a
    // plug-in played the track. Events of other tracks are skipped.
    bool process (int track, const grum::Event* events, int count, const float* macros,
                  float* outL, float* outR, int n) noexcept;
    // The track's effect slot, in place; passes through when empty or busy.
    void processEffect (int track, float* left, float* right, int n) noexcept;

    // The two hooks the sound rack calls, with the host rack as context.
    static bool instrumentHook (void* context, int track, const grum::Event* events, int count,
                                const float* macros, float* outL, float* outR, int n) noexcept;
    static void insertHook (void* context, int track, float* left, float* right, int n) noexcept;

    //==========================================================================
    // Favourites and sibling products (message thread).
    struct Favorites
    {
        juce::OwnedArray<juce::PluginDescription> list; // newest first

        // The favourites file in the user's application-data folder.
        static juce::File file();
        // Points file() elsewhere (tests, tools); an empty File restores the default.
        static void overrideFile (const juce::File& f);
        static Favorites load (bool effect);
        static void remember (const juce::PluginDescription& description, bool effect);
    };
    static constexpr int kMaxFavorites = 12;

    // Installed sibling products of the given kind, in list order.
    static juce::Array<juce::File> findSiblings (bool effect);
    // The same in the given folders, in their order (a name found in two
    // folders is listed once, from the first).
    static juce::Array<juce::File> findSiblings (bool effect, const juce::Array<juce::File>& folders);
    // The folders findSiblings looks in, in order.
    static juce::StringArray siblingFolders();

private:
    // Passes on whatever play head the current block has.
    struct ForwardingPlayHead final : juce::AudioPlayHead
    {
        explicit ForwardingPlayHead (std::atomic<juce::AudioPlayHead*>& h) : head (h) {}
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (auto* h = head.load())
                return h->getPosition();
            return {};
        }
        std::atomic<juce::AudioPlayHead*>& head;
    };

    juce::AudioPluginFormatManager& formats(); // message thread, made on first use
    juce::String load (int track, const juce::PluginDescription& description,
                       const juce::MemoryBlock& state, bool effect, bool remember);
    static void allocateChannels (Slot& s, int maximumBlock);

    std::atomic<int> changes { 0 }, links { 0 };
    std::unique_ptr<juce::AudioPluginFormatManager> formatManager;
    Slot instruments[grum::kNumLanes];
    Slot effects[grum::kNumLanes];
    double rate = 44100.0;
    int blockSize = kMaxBlock;
    bool remembers = true;
    std::atomic<juce::AudioPlayHead*> hostHead { nullptr };
    ForwardingPlayHead playHead { hostHead };
    juce::SharedResourcePointer<PluginScan> scan;

    JUCE_DECLARE_NON_COPYABLE (HostRack)
};
