#pragma once

// Room for the live MIDI output in whatever buffer the host hands over.
//
// A host may hand processBlock a MidiBuffer with no room reserved, and
// MidiBuffer::addEvent then grows it on the audio thread. Instead, the first
// block swaps the host's buffer with storage of our own, sized when the
// processor is prepared: the host keeps that storage from then on (JUCE's
// wrappers hand the same buffer to every block), so later blocks find it
// already in place and write into known room without allocating. Events
// beyond that room are not sent.
//
// prepare() on the set-up thread; take() and spend() on the audio thread.

#include <juce_audio_basics/juce_audio_basics.h>

namespace grum
{

class HostMidiBuffer
{
public:
    // A block's events at most: every chunk's 256 events as STAB chords of
    // four notes, on and off, for a block of 4096 samples, with room to spare.
    static constexpr int kEvents = 8 * 256 * 4 * 2;
    static constexpr size_t kBytes = (size_t) kEvents * 12; // a MidiBuffer event takes at most 9 bytes

    // set-up thread: our storage, ready to lend.
    void prepare()
    {
        if (lent == nullptr)
            own.ensureSize (kBytes);
    }

    // audio thread: after the host's buffer is cleared, makes sure it holds
    // storage with known room, and returns how many events it may take.
    // -1 means none is known (a host that hands a new buffer every block):
    // events then go in as the host's buffer allows.
    int take (juce::MidiBuffer& midi) noexcept
    {
        if (lent != nullptr && midi.data.begin() == lent)
            return kEvents;
        if (lent == nullptr)
        {
            midi.swapWith (own);
            lent = midi.data.begin();
            return kEvents;
        }
        return -1;
    }

private:
    juce::MidiBuffer own;
    const juce::uint8* lent = nullptr; // where our storage went: compared, never read
};

} // namespace grum
