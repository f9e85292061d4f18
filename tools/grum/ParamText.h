#pragma once

// Parameter values as a user types them on the command line: a number (a
// choice's index, 0 or 1 for a switch), a choice by its name in Swedish or
// English in any case ("PERLON SKEV", "perlon skev", "A", "ETT PER SPÅR",
// "one per track"; a name's first words when only one choice starts with
// them: "auto"), a switch as on/off, true/false, yes/no, på/av, ja/nej, and a
// percentage as "35%".

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

class GrumProcessor;

namespace cli
{

// The plain value `text` names for the parameter: "" or what is wrong,
// naming what the parameter takes.
std::string plainValueFor (const juce::RangedAudioParameter& p, const std::string& text, float& value);

// "ID=VALUE" set on a processor as a host would set it: "" or what is wrong.
std::string setByText (GrumProcessor& processor, const std::string& pair);

// What the parameter takes, one line: "0-17: 0 AUTO (SEED), 1 LESS IS MORE, ...",
// "0 Off, 1 On", "1-9999", "0-1 (0%-100%)".
std::string describeValues (const juce::RangedAudioParameter& p);

// A whole text in English where the editor's language table has it
// ("SYNT", "ETT PER SPÅR"), else as it is: for names, which are not split.
juce::String englishOf (const juce::String& swedish);

// The text in English where the editor's language table has it (names,
// messages joined from its keys), else as it is.
juce::String english (const juce::String& text);

// Upper case for the letters our names use (ASCII, Å Ä Ö É Ü), with runs of
// white space made one space and the ends trimmed: how names are compared.
juce::String foldName (const juce::String& text);

} // namespace cli
