#pragma once

// Standard MIDI Files, in plain C++: a writer for the song's export (format 1,
// one chunk per track) and a reader for the loops a style is learned from
// (format 0 and 1, any resolution, running status, tempo maps, SMPTE time).
//
// Any thread; nothing here is used on the audio thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace grum::smf
{

//==============================================================================
// Writing.

struct TimedBytes
{
    std::int64_t tick = 0;
    std::vector<std::uint8_t> bytes; // a channel message, or a whole meta event (FF type length data)
};

// One track chunk's events. Events are kept in the order added among equal
// ticks; write() sorts them by tick, stably.
struct TrackOut
{
    std::vector<TimedBytes> events;

    void channel (std::int64_t tick, std::uint8_t status, std::uint8_t d1, std::uint8_t d2);
    void meta (std::int64_t tick, std::uint8_t type, const std::string& data);
    void tempo (std::int64_t tick, double bpm);
    void timeSignature (std::int64_t tick, int numerator, int denominator);
};

// A format-1 file (format 0 when there is one track); every track ends with
// an end-of-track event at its last tick, or at `endTick` when later.
std::vector<std::uint8_t> write (int ticksPerQuarter, const std::vector<TrackOut>& tracks, std::int64_t endTick = 0);

// Writes bytes to a file, replacing it.
enum class WriteResult
{
    ok,
    cannotOpen,
    cannotWrite
};
WriteResult writeFile (const std::string& path, const std::vector<std::uint8_t>& bytes);

//==============================================================================
// Reading.

struct Note
{
    int track = 0;   // chunk index in the file
    int channel = 1; // 1-16
    int note = 0;
    int velocity = 0;         // 1-127
    double beat = 0.0;        // start, in quarter notes from the file's start
    double lengthBeats = 0.0; // to its note-off (or the end of its track)
};

struct FileContents
{
    int format = 0;
    int trackCount = 0;
    std::vector<std::string> trackNames; // one per track chunk, "" when none
    std::vector<Note> notes;             // in order of start, then track
    double lengthBeats = 0.0;            // the last event's position
    double bpm = 120.0;                  // the tempo in force for the most beats
};

// Reads a whole file. Returns "" on success, otherwise why it is not a MIDI
// file this reader can use. Never reads outside the given bytes.
std::string read (const std::uint8_t* data, std::size_t size, FileContents& out);
std::string readFile (const std::string& path, FileContents& out);

} // namespace grum::smf
