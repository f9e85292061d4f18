#pragma once

// The saved state: one XML document under the root "GRUM" that a host stores
// with the project. The parameter tree (one "PARAM" per parameter: "id" and
// its plain "value"), and four children for what parameters cannot carry:
//
//   "RACK"  the hosted plug-ins, one "SLOT" each (written and read by the
//           host rack; kept verbatim until one exists)
//   "LJUD"  the track sound sources, attributes "l0" ... "l5"
//   "LARD"  the learned style, only when one exists
//   "PINS"  the pinned patterns, one "PIN" each, in bar order
//
// Element and attribute names never change once shipped; later revisions
// only add. Readers ignore what they do not know, so an older build reads a
// newer document, and what a document lacks takes its default.
//
// Revision log
//   1  parameters, RACK, LJUD, LARD (name, origin, pat0-5, slot0-5, swing,
//      micro, bpm, weights, scale), PINS (PIN: bar, l0-l5 with chance in
//      hundredths and shift in thousandths of a step).
//   2  PIN gains "x0" ... "x5": the same lanes with chance and shift written
//      exactly (nine significant digits), because a pin rounded to
//      hundredths rolls its steps differently after a reload. A reader takes
//      "x" when it parses and falls back to "l". The root carries
//      "grumState" = 2.
//
// Bad input gets the sound behaviour: a document that is not ours changes
// nothing; inside ours, every part that is valid is restored and every part
// that is not is left at its default (a parameter at its default value, a
// track following its kit, a pin or the learned style's field dropped).
//
// Message thread (or whichever thread the host saves and restores on); no
// part of this runs on the audio thread.

#include <juce_audio_processors/juce_audio_processors.h>

#include "conductor/Styles.h"
#include "conductor/Types.h"

#include <array>
#include <memory>
#include <vector>

namespace grum::state
{

constexpr int kRevision = 2;

// Element names. Never renamed.
constexpr const char* kRoot = "GRUM";
constexpr const char* kRack = "RACK";
constexpr const char* kSounds = "LJUD";
constexpr const char* kLearned = "LARD";
constexpr const char* kPins = "PINS";

// Longest source string a document may give a track (sample names are short;
// a longer text is not a source this build wrote).
constexpr int kMaxSourceBytes = 256;

//==============================================================================
// Writing.

std::unique_ptr<juce::XmlElement> writeSounds (const juce::String (&sources)[kNumLanes]);
std::unique_ptr<juce::XmlElement> writeLearned (const LearnedStyle& style);
std::unique_ptr<juce::XmlElement> writePins (const Pin* pins, int count);

// One pin lane as "l" carries it: the length, then ";j,velocity,open,
// round(chance x 100),round(shift x 1000),note" for every sounding step.
juce::String encodeLane (const LaneGenome& lane);
// The same with chance and shift written exactly ("x").
juce::String encodeLaneExact (const LaneGenome& lane);

//==============================================================================
// Reading. Everything here checks its input and never trusts a length, a
// count or a number from the document.

// A lane from either encoding; false (and g untouched) when the text is not
// a valid lane: a length outside 1-32, a step outside the length, a value
// out of range, a number that does not parse.
bool decodeLane (const juce::String& text, LaneGenome& g, bool exact);

struct Restored
{
    // One "PARAM" per parameter the processor has, with a valid value: the
    // document's when it is a number (limited to the parameter's range),
    // otherwise the parameter's default.
    juce::ValueTree parameters;
    std::array<juce::String, kNumLanes> sources;
    bool hasLearned = false;
    LearnedStyle learned;
    std::vector<Pin> pins;
    std::unique_ptr<juce::XmlElement> rack; // null when the document has none
    int defaulted = 0;                      // parts left at their default
};

// The XML inside the bytes a host hands back (the framework's XML-binary
// form: a magic number, the text's length, the text). Bytes that are not
// UTF-8 become "?" first: the framework's strings must never see them.
// Null when the bytes hold no XML.
std::unique_ptr<juce::XmlElement> xmlFromBinary (const void* data, int sizeInBytes);

// Reads a document's root element against the processor's parameter tree
// (its parameters, and the order its state lists them in). Returns false
// when it is not a GRUM document (another root); then `out` is untouched.
bool readDocument (const juce::XmlElement& root, juce::AudioProcessorValueTreeState& tree, Restored& out);

// The learned style from a "LARD" element, field by field; counts the fields
// it had to leave at their default.
LearnedStyle readLearned (const juce::XmlElement& lard, int& defaulted);

} // namespace grum::state
