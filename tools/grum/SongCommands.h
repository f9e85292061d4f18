#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>

class GrumProcessor;

// The song as a whole on the command line: its MIDI export, a style learned
// from loops, and the saved state as a file.
namespace cli
{

// Writes the song from bar 0 as a Standard MIDI File (--help for options).
int exportMidi (int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The factory songs with their figures.
int songs (int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// Learns a style from MIDI loops, prints it, optionally renders it.
int learn (int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// A saved state from a file into the processor, and the processor's state
// into a file. Each returns "" or the reason it could not; a file that is
// not a GRUM state changes nothing.
juce::String loadState (GrumProcessor& processor, const juce::File& file);
juce::String saveState (GrumProcessor& processor, const juce::File& file);

} // namespace cli
