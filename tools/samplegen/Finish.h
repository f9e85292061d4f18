#pragma once

#include "Dsp.h"

#include <cstdint>
#include <vector>

namespace samplegen
{

// The loudest 50 ms of b as an RMS level in dBFS (channels averaged).
double loudestWindowDb (const Buf& b);

// Spreads b across the stereo field the way a pair of room microphones
// would, and keeps it mono-compatible: L = x + amount S, R = x - amount S,
// where S is x through a chain of all-passes (a diffuse copy of itself)
// high-passed at lowHz. L + R is exactly 2x, so nothing cancels when the
// mix is summed to mono, and nothing below lowHz leaves the centre. A
// recording that is already wide as recorded (side within 10 dB of mid) is
// left alone: more would only thin it out in mono.
void widen (Buf& b, double amount, double lowHz = 250.0);

// Puts everything of a stereo recording below about hz in the centre (the
// side high-passed, eighth order), as a mastering engineer does: bass out of
// phase thins out on a mono club system and cannot be cut to vinyl.
void centreLows (Buf& b, double hz);

// Lowers the crest factor of a recording whose first milliseconds are far
// above its body (hats: one sharp spike, then noise) with a smooth
// saturation of `drive` (1 = untouched): more of the hit fits under the peak
// ceiling, so it can be as loud as its kind should be.
void tameCrest (Buf& b, double drive);

// Lays a breath of air over a recording: noise from hz up (fourth order)
// that follows the recording's own envelope, `amount` times its level. What
// a microphone hears above the tone of a dark instrument (the hiss of a dub
// chord, the air around a skin) and what a record needs above 8 kHz.
void addAir (Buf& b, double amount, double hz, Rand& rng);

// Makes a one-shot ready to ship: DC removed, trimmed where it has decayed,
// faded to digital silence, levelled to targetDb and kept below full scale.
void finishOneShot (Buf& b, double targetDb, double maxSeconds);

// Makes a loop ready: exactly n frames, DC removed around the loop, levelled.
void finishLoop (Buf& b, int n, double targetDb);

// Interleaved 16-bit samples, rounded.
std::vector<std::int32_t> toPcm16 (const Buf& b);

} // namespace samplegen
