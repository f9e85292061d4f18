#pragma once

// The language layer. Every visible text is written in Swedish in the code
// and passes through tr, which gives the English text while the English mode
// is on. The mode is process-wide: every open editor follows it on its next
// rebuild. Message thread only, except where a function says otherwise.

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <unordered_map>

namespace sprak
{

struct Par
{
    const char* sv; // UTF-8, matched exactly
    const char* en;
};

// Every pair, in table order. Keys are whole texts or the fragments the code
// joins with names and numbers.
extern const Par kOrdlista[];
extern const int kOrdlistaStorlek;

// Key (UTF-8 bytes) to English, built from kOrdlista on first use and never
// changed after (the one-time build is thread safe).
const std::unordered_map<std::string, std::string>& karta();

// The English mode. Starts as the negation of svenskDator().
bool& lage();
// True once an editor has read the saved choice; until then tr changes nothing,
// so texts built before any editor opens stay Swedish.
bool& laddat();

// The translation of s: the English text of s, or of s without its surrounding
// white space (which is kept), or s itself when neither is a key.
juce::String tr (const juce::String& s);
juce::String tr (const char* utf8);
// A line joined from keys, names and numbers (the processor's status texts,
// such as "GNISTA: bana 3 på HAT fick ny rytm"): each longest run of whole
// words that is a key is translated, every other word is kept as it is.
juce::String trFras (const juce::String& s);

// Whether the computer's language is Swedish: the locale's language code, or
// else the first preferred language, begins with "sv".
bool svenskDator();
// The rule itself, for given language codes.
bool svenska (const juce::String& localeLanguage, const juce::String& preferredLanguage);

// The settings file's options: VALSGROPEN.settings in the Dovhammar folder of
// the user's application data, written 3 s after a change.
juce::PropertiesFile::Options installningar();
// Where the settings file lives. Tests and the command-line tool point it at
// a folder of their own so the user's choice is never touched; an empty
// File goes back to the user's folder.
void setInstallningsmapp (const juce::File& folder);
juce::File installningsfil();

// Reads the saved choice ("sprak": "en" is English, anything else Swedish;
// no value follows svenskDator()), sets lage and laddat.
void lasVal();
// Toggles the mode (from the saved or computer default when nothing was read
// yet) and writes "sprak" at once. Returns false when the file could not be
// written; the mode changes anyway.
bool vaxla();

// Translates a component and all its descendants in place: button texts,
// label texts, combo box items and texts, tooltips. Does nothing unless the
// English mode is on and a choice has been read.
void oversattAllt (juce::Component& root);

// The language button: "SV | EN" with the active half lit.
class Knapp : public juce::Button
{
public:
    Knapp();

    juce::Colour accent { 0xFFFF8A1F }, dim { 0xFF8B8E91 }, outline { 0xFF34383B };

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

} // namespace sprak
