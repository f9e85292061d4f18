#pragma once

#include "Dsp.h"

#include <functional>
#include <string>
#include <vector>

namespace samplegen
{

struct Recipe
{
    std::string name; // the sample name; the file is name + ".flac"
    std::function<Buf (Rand&)> make;
    double loopBars = 0; // > 0: a loop of this many bars at loopBpm
    double loopBpm = 0;
};

// Every recording of the library, in the order the plug-in indexes them.
const std::vector<Recipe>& recipes();

// Target loudness (the loudest 50 ms, RMS, dBFS) for a recording by name: the
// level each kind sits at in a finished kit.
double targetLoudness (const std::string& name);

// How far a recording is spread across the stereo field (widen()'s amount,
// 0 = left as recorded): kicks and basses stay centred; hats, claps,
// percussion, chords and textures are recorded wide, as in a room.
double stereoWidth (const std::string& name);

// The saturation that brings a recording's crest down before it is levelled
// (tameCrest()'s drive, 1 = none).
double crestDrive (const std::string& name);

// How much air a recording carries above its tone (addAir()'s amount and
// corner in Hz; 0 = none).
struct Air
{
    double amount = 0.0, hz = 7000.0;
};
Air airOf (const std::string& name);

} // namespace samplegen
