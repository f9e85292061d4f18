#pragma once

// Learning a style from MIDI loops: the notes of one or more Standard MIDI
// Files become a learned style with every field the conductor reads.
//
// Which notes feed which lane, in this order of preference:
// 1. A track whose name says what it plays (any case, the first match wins):
//      KICK   "KICK", "BD", "BASSDRUM", "BASS DRUM"
//      HAT    "HAT", "HH", "HIHAT", "CYMBAL", "RIDE"
//      CLICK  "CLICK", "CLAP", "RIM", "SNARE", "SD"
//      PERC   "PERC", "TOM", "CONGA", "BONGO", "COWBELL", "SHAKER", "TAMB"
//      BAS    "BAS", "BASS", "SUB", "ACID"
//      STAB   "STAB", "CHORD", "PAD", "KEYS", "SYNTH", "LEAD"
//    ("BASS DRUM" and "BASSDRUM" are checked before "BASS").
// 2. Otherwise the General MIDI drum map on channel 10:
//      KICK   35, 36
//      CLICK  37 (side stick), 38, 40 (snares), 39 (clap)
//      HAT    42, 44, 46, 49, 51, 52, 53, 55, 57, 59 (hats, cymbals, rides)
//      PERC   every other drum key
// 3. Otherwise the note's channel as this system's own export writes it
//    (one per track: 1 KICK ... 6 STAB), and for any other channel: notes
//    below MIDI 60 play BAS, the rest STAB.
//
// Any thread; allocates.

#include <string>
#include <vector>

#include "conductor/Styles.h"
#include "midi/Smf.h"

namespace grum
{

// Sets the fields a saved state does not carry (kind weights, alternative
// lengths, cut chance, timbre targets, neighbours) from the ones it does, so
// that a learned style and the same style read back from a saved state are
// the same style.
void completeLearnedStyle (LearnedStyle& style) noexcept;

// The lane (0-5) a note feeds, or -1 when it feeds none; `trackName` is the
// name of the note's track in its file.
int laneForNote (const std::string& trackName, int channel, int note) noexcept;

struct LearnResult
{
    bool ok = false; // at least one file gave notes
    LearnedStyle style;
    int filesRead = 0;
    int notesUsed = 0;
    std::vector<std::string> problems; // one line per file that could not be read
};

// Learns from the files' contents (files that could not be read are not in
// the list); `names` name the sources for the style's origin note.
LearnResult learnStyle (const std::vector<smf::FileContents>& files, const std::vector<std::string>& names);

// Reads and learns from files on disk.
LearnResult learnStyleFromFiles (const std::vector<std::string>& paths);

// One line per lane, for the command line and the tests.
std::string describeLearned (const LearnedStyle& style);

} // namespace grum
