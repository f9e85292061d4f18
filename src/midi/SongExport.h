#pragma once

// The whole song as a Standard MIDI File, computed offline without playing
// it: the same step clock, event scheduling, lanes and live-MIDI rules that
// play the song, run chunk by chunk on a clock of their own, without the
// engines. Same settings, same sample rate and tempo: the same notes,
// channels, velocities and lengths as the live MIDI output.
//
// The file: 960 ticks per quarter, format 1. Track 0 ("GRUM") carries the
// tempo, 4/4, a text event with the seed, style, key and the settings that
// shape the song, and a marker at every section change ("DROPP · båge 2").
// Tracks 1-6 are KICK ... STAB, each named, on the channels of the chosen
// MIDI-KANALER layout.
//
// Message thread or any thread but the audio thread: it allocates.

#include <cstdint>
#include <string>
#include <vector>

#include "conductor/Types.h"
#include "lanes/LaneValues.h"

namespace grum
{

struct SongSetup
{
    Settings settings {}; // learned and pins borrowed for the call
    int rootNote = 43;
    float swing = 0.0f;
    LaneValues lanes[kNumBanor] {};
    int midiLayout = 1; // MidiLayout
    double bpm = 126.0;
    double sampleRate = 48000.0; // the clock the events are placed on
};

struct SongExport
{
    static constexpr int kTicksPerQuarter = 960;

    std::vector<std::uint8_t> bytes;
    std::int64_t notes = 0; // note-ons written
    int markers = 0;
};

// bars from bar 0; `header` is the text event's text.
SongExport exportSong (const SongSetup& setup, std::int64_t bars, const std::string& header);

// The marker text of a section: the phase name and the arc counted from 1.
std::string sectionMarker (Phase phase, int arcIndex);

} // namespace grum
