#pragma once

// The installed plug-ins the sound and effect menus offer: found once on a
// thread of its own (never the audio thread, and not the message thread,
// which a VST3 scan could hold up for seconds) and kept, so that a menu
// opens at once with whatever is known. Shared by every GRUM in the process
// through a SharedResourcePointer; the last one to go stops a running scan.
//
// Threads: start() on the message thread; ready() and list() on any thread.
// The scan uses its own formats (its own LV2 world), and holds the VST3 module
// lock whenever it opens a VST3 module.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>

class PluginScan final : private juce::Thread
{
public:
    PluginScan();
    ~PluginScan() override;

    // Starts the scan unless one has run or is running. Message thread.
    void start();
    // Whether the lists are complete. Any thread.
    bool ready() const noexcept { return done.load (std::memory_order_acquire); }
    // Waits up to the given time for the scan to end; true when it has.
    bool waitUntilReady (int milliseconds) const;

    // The installed instruments or effects, grouped by maker (makers A-Z,
    // each maker's plug-ins A-Z), GRUM left out; empty until the scan ends.
    // Once ready the lists never change, so an index names the same plug-in
    // from a menu's building to its answer. Any thread.
    juce::Array<juce::PluginDescription> list (bool effects) const;

    // The grouping on its own: the plug-ins of one kind from a found list,
    // GRUM left out, ordered by maker and then name.
    static juce::Array<juce::PluginDescription> arrange (const juce::Array<juce::PluginDescription>& found, bool effects);
    // The maker a plug-in is listed under ("" when it names none).
    static juce::String makerOf (const juce::PluginDescription& description);

private:
    void run() override;

    mutable std::mutex lists;
    juce::Array<juce::PluginDescription> instruments, effects;
    std::atomic<bool> started { false }, done { false };
    mutable juce::WaitableEvent finished { true };

    JUCE_DECLARE_NON_COPYABLE (PluginScan)
};
