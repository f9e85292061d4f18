// The language layer: the table, the translation rule, the computer's
// language, the saved choice (in a folder of the test's own, never the
// user's) and the walk that translates a component tree.

#include <gtest/gtest.h>

#include "conductor/Styles.h"
#include "ui/Sprak.h"

#include <regex>
#include <set>
#include <string>

namespace
{
// Points the settings file at a fresh folder and puts the process-wide mode
// back afterwards, so tests neither see nor leave a choice.
class Sprak : public ::testing::Test
{
protected:
    // Records the process-wide flags before any test changes them, since the tests assign them
    // directly through the references that laddat() and lage() return.
    void SetUp() override
    {
        wasLoaded = sprak::laddat();
        wasEnglish = sprak::lage();
        sprak::setInstallningsmapp (folder.getFile());
    }
    // Restores both flags and clears the folder override with an empty File before deleting the
    // folder, so later tests in the process see neither this test's mode nor its settings
    // location.
    void TearDown() override
    {
        sprak::laddat() = wasLoaded;
        sprak::lage() = wasEnglish;
        sprak::setInstallningsmapp ({});
        folder.getFile().deleteRecursively();
    }
    // A fresh PropertiesFile is built on each call, so the value reflects what is on disk at that
    // moment under the key "sprak".
    juce::String saved() const
    {
        juce::PropertiesFile file (sprak::installningsfil(), sprak::installningar());
        return file.getValue ("sprak");
    }
    // Writes a raw value directly, as an earlier run might have left it, without going through
    // vaxla. An ASSERT inside a helper only returns from the helper, so a failed write is recorded
    // and the calling test keeps running.
    void save (const juce::String& value)
    {
        juce::PropertiesFile file (sprak::installningsfil(), sprak::installningar());
        file.setValue ("sprak", value);
        ASSERT_TRUE (file.saveIfNeeded());
    }

    // Its path serves as the settings folder handed to setInstallningsmapp in SetUp, and TearDown
    // removes it recursively.
    juce::TemporaryFile folder;
    bool wasLoaded = false, wasEnglish = false;
};

// Literals are read as UTF-8 so Swedish letters such as Å and É compare equal to the table's
// strings.
juce::String u (const char* text) { return juce::String::fromUTF8 (text); }

TEST_F (Sprak, TheTableHasEveryPairOnceWithItsTellingTranslations)
{
    // insert().second is false for a repeated Swedish text, which reports the duplicate by name.
    std::set<std::string> keys;
    for (int i = 0; i < sprak::kOrdlistaStorlek; ++i)
    {
        EXPECT_TRUE (keys.insert (sprak::kOrdlista[i].sv).second) << "twice: " << sprak::kOrdlista[i].sv;
        EXPECT_STRNE (sprak::kOrdlista[i].en, "") << sprak::kOrdlista[i].sv;
    }
    // With no duplicates, an equal size means every table row reached the lookup map.
    EXPECT_EQ ((int) sprak::karta().size(), sprak::kOrdlistaStorlek);

    // Pairs where a word-for-word reading would go wrong. For example, "STEG " with its trailing
    // space and plain "STEG" are separate keys with different English texts.
    const std::pair<const char*, const char*> telling[] = {
        { "SVÄNG", "GROOVE" },
        { "KAOS", "CHAOS" },
        { "GILLA", "LIKE" },
        { "ÅNGRA", "UNDO" },
        { "LÄRD (MIDI)", "LEARNED (MIDI)" },
        { "AUTO (följer stilen)", "AUTO (follows the style)" },
        { "STEG ", "STEP " },
        { "STEG", "STEPS" },
        { "SLAG", "HITS" },
        { "öppenhet (följer energin)", "openness (follows the energy)" },
        { "klang 1", "tone 1" },
        { "TÄTHET", "DENSITY" },
        { "BÅGE", "ARC" },
        { "IDÉ", "IDEA" },
        { "Inga idéer än. Tryck NY IDÉ.", "No ideas yet. Press NEW IDEA." },
        { ") styr:", ") controls:" },
        { "Smedja", "Forge" },
    };
    // at() throws on a missing key, which gtest reports as a failure of this test.
    for (const auto& [sv, en] : telling)
        EXPECT_EQ (sprak::karta().at (sv), en) << sv;
}

TEST_F (Sprak, TranslatesOnlyOnceAChoiceIsReadAndOnlyInEnglish)
{
    // Translation stays off until a choice has been read, even with the English flag set.
    sprak::laddat() = false;
    sprak::lage() = true;
    EXPECT_EQ (sprak::tr ("NY IDÉ"), u ("NY IDÉ")); // no editor has opened yet

    sprak::laddat() = true;
    sprak::lage() = false;
    EXPECT_EQ (sprak::tr ("NY IDÉ"), u ("NY IDÉ")); // Swedish mode

    sprak::lage() = true;
    // Surrounding whitespace is kept around the translation. A key that matches together with its
    // own space, such as "STEG ", wins over the trimmed lookup, which would give "STEPS". Empty
    // and all-space input comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        { "NY IDÉ", "NEW IDEA" },
        { "  NY IDÉ  ", "  NEW IDEA  " }, // surrounding space survives
        { "\nBÅGE ", "\nARC " },
        { "STEG ", "STEP " }, // a key with its own space wins
        { "TAKT ", "BAR " },
        { " ratt kopplad till M1–M4.", " knob linked to M1–M4." }, // one knob, not "1 knobs"
        { "inte i tabellen", "inte i tabellen" },
        { "", "" },
        { "   ", "   " },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (sprak::tr (in), u (out)) << in;
}

TEST_F (Sprak, JoinedLinesTranslateTheirKeysAndKeepNamesAndNumbers)
{
    sprak::laddat() = true;
    sprak::lage() = false;
    // In Swedish mode trFras returns the line untouched, like tr.
    EXPECT_EQ (sprak::trFras (u ("GNISTA: bana 3 på HAT fick ny rytm")), u ("GNISTA: bana 3 på HAT fick ny rytm"));

    sprak::lage() = true;
    // Keys are replaced inside a longer line while names and numbers stay. "Smedja" is a key, yet
    // "kit Smedjan" is kept, so a key inside a longer word is not replaced. "nytt ljud på KICK:
    // SYNT" shows that overlapping keys resolve to the longest match.
    const std::pair<const char*, const char*> cases[] = {
        { "GNISTA: bana 3 på HAT fick ny rytm", "SPARK: lane 3 on HAT got a new rhythm" },
        { "GNISTA: nytt ljud på KICK: SYNT", "SPARK: new sound on KICK: SYNTH" }, // the longest key wins
        { "GNISTA: KAOS 45%", "SPARK: CHAOS 45%" },
        { "Nya banor: 4 igång.", "New lanes: 4 running." },
        { "ID\xc3\x89 2/3  \xc2\xb7  Varvet  \xc2\xb7  kit Smedjan  \xc2\xb7  Gm", "IDEA 2/3  \xc2\xb7  Varvet  \xc2\xb7  kit Smedjan  \xc2\xb7  Gm" },
        { "Lärd stil: LÄRD: FLOOR (16 noter ur 1 fil)", "Learned style: LÄRD: FLOOR (16 notes from 1 file)" },
        { "GNISTA: inget att ändra just nu.", "SPARK: nothing to change right now." }, // a whole key
        { "  Nya banor: 3 igång.  ", "  New lanes: 3 running.  " },
        { "inte i tabellen", "inte i tabellen" },
        { "", "" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (sprak::trFras (u (in)), u (out)) << in;
}

TEST_F (Sprak, SwedishComputersAreRecognisedByLocaleOrFirstPreferredLanguage)
{
    // Swedish when either the locale or the first preferred language begins with "sv" in any case,
    // so "sv-FI" and "Sv" count. "s" and "v" split across the two do not, and two empty strings
    // mean not Swedish.
    const std::tuple<const char*, const char*, bool> cases[] = {
        { "sv", "en-GB", true },
        { "SV", "", true },
        { "en", "sv-FI", true },
        { "en", "Sv", true },
        { "en", "en-GB", false },
        { "de", "de-DE", false },
        { "", "", false },
        { "s", "v", false },
    };
    for (const auto& [locale, preferred, swedish] : cases)
        EXPECT_EQ (sprak::svenska (locale, preferred), swedish) << locale << " / " << preferred;
}

TEST_F (Sprak, TheChoiceSurvivesARestartAndOnlyEnMeansEnglish)
{
    sprak::laddat() = false;
    // With nothing saved, the mode follows svenskDator. English is the opposite of a Swedish
    // computer.
    sprak::lasVal(); // nothing saved: the computer decides
    EXPECT_TRUE (sprak::laddat());
    EXPECT_EQ (sprak::lage(), ! sprak::svenskDator());
    EXPECT_FALSE (sprak::installningsfil().exists()); // reading writes nothing

    const bool first = sprak::lage();
    // vaxla flips the mode and saves the new one. Starting in Swedish (lage false), the file then
    // holds "en".
    EXPECT_TRUE (sprak::vaxla());
    EXPECT_EQ (sprak::lage(), ! first);
    EXPECT_EQ (saved(), first ? "sv" : "en");
    EXPECT_TRUE (sprak::installningsfil().isAChildOf (folder.getFile()));

    // Setting the flag back imitates a fresh process, so the following lasVal must take the mode
    // from the file rather than from memory.
    sprak::lage() = first; // a new process reads the file
    sprak::lasVal();
    EXPECT_EQ (sprak::lage(), ! first);

    EXPECT_TRUE (sprak::vaxla()); // twice: back where it began
    EXPECT_EQ (sprak::lage(), first);
    EXPECT_EQ (saved(), first ? "en" : "sv");

    // Only exactly "en" selects English. "EN", "de" and any other value read as Swedish.
    for (const auto& [value, english] : { std::pair { "en", true }, { "sv", false }, { "de", false }, { "EN", false } })
    {
        save (value);
        sprak::lasVal();
        EXPECT_EQ (sprak::lage(), english) << value;
    }
}

TEST_F (Sprak, TheWalkTranslatesButtonsLabelsCombosAndTooltipsAllTheWayDown)
{
    juce::Component root, middle;
    juce::TextButton button (u ("GILLA"));
    button.setTooltip (u ("Takter per låtbåge."));
    juce::Label label ({}, u ("TÄTHET"));
    juce::ComboBox box;
    box.addItem (u ("ETT PER SPÅR"), 1);
    box.addItem (u ("GM (trummor 10)"), 7);
    // An item is selected so that getText later shows whether the selected item's text was
    // translated too.
    box.setSelectedId (7, juce::dontSendNotification);
    box.setTextWhenNothingSelected ("ALLA");
    // The button and label sit one level below the root, so the walk must recurse into children to
    // reach them.
    root.addChildComponent (middle);
    middle.addChildComponent (button);
    middle.addChildComponent (label);
    root.addChildComponent (box);

    sprak::laddat() = true;
    sprak::lage() = false;
    sprak::oversattAllt (root); // Swedish: untouched
    EXPECT_EQ (button.getButtonText(), u ("GILLA"));

    sprak::lage() = true;
    sprak::oversattAllt (root);
    EXPECT_EQ (button.getButtonText(), "LIKE");
    EXPECT_EQ (button.getTooltip(), "Bars per song arc.");
    EXPECT_EQ (label.getText(), "DENSITY");
    EXPECT_EQ (box.getItemText (0), "ONE PER TRACK");
    // Translation rewrites item texts but keeps each item's id, here id 7 at index 1.
    EXPECT_EQ (box.getItemId (1), 7);
    EXPECT_EQ (box.getText(), "GM (drums 10)");
    EXPECT_EQ (box.getTextWhenNothingSelected(), "ALL");
}

// Every text the editor's code hands to tr, and every caption, button text
// and tooltip it sets, must have a key: a missing one shows Swedish in the
// English mode. Texts that read the same in both languages are listed.
TEST_F (Sprak, EveryTextTheEditorTranslatesHasAKey)
{
    // Texts that read the same in both languages need no key and are skipped.
    const std::set<juce::String> same = { "SEED", "PUMP", "TEMPO", "AUTO", "KIT", "EXPORT MIDI...", u ("◀"), u ("▶"),
                                          u ("·"), "GRUM", "Kit:" };
    // Matches one C++ string literal, escaped characters included, and captures its contents
    // without the quotes.
    const std::string literal = R"x("((?:[^"\\]|\\.)*)")x";
    // Each pattern is one call shape the editor uses to set a visible text. The setUp shape
    // captures two literals, and each capture group is checked.
    const std::regex patterns[] = {
        std::regex (R"(\btr \()" + literal + R"(\))"),
        std::regex (R"(setUp(?:Toggle)? \([^,]+, )" + literal + ", " + literal),
        std::regex (R"(setUpCombo \([^,]+, "[^"]*", )" + literal),
        std::regex (R"(\.attach \([^,]+, "[^"]*", (?:utf8 \()?)" + literal),
    };

    int texts = 0;
    for (const auto* path : { "ui/GrumPanel.cpp", "ui/GrumPanelActions.cpp", "ui/BanaPanel.cpp", "ui/AboutOverlay.cpp", "ui/Look.cpp", "ui/Sprak.cpp", "PluginEditor.cpp" })
    {
        const auto source = juce::File (GRUM_SOURCE_DIR).getChildFile (path).loadFileAsString().toStdString();
        ASSERT_FALSE (source.empty()) << path;
        for (const auto& pattern : patterns)
            for (auto it = std::sregex_iterator (source.begin(), source.end(), pattern); it != std::sregex_iterator(); ++it)
                for (size_t g = 1; g < it->size(); ++g)
                {
                    // Captures are trimmed before the lookup, matching tr's rule that surrounding
                    // space is ignored.
                    const auto text = u ((*it)[g].str().c_str()).trim();
                    if (text.isEmpty() || same.count (text) > 0)
                        continue;
                    ++texts;
                    EXPECT_EQ (sprak::karta().count (text.toStdString()), 1u) << path << ": \"" << text << "\" has no key";
                }
    }
    // A lower bound guards against the scan silently matching nothing, for example after the call
    // syntax changes.
    EXPECT_GT (texts, 80); // the scan sees the editor's texts at all

    // The header's style line shows each built-in style's description.
    for (int i = 0; i < grum::kNumStyles; ++i)
        EXPECT_EQ (sprak::karta().count (grum::kStyles[i].description), 1u) << grum::kStyles[i].description;
}

TEST_F (Sprak, TheLanguageButtonLightsTheActiveHalf)
{
    sprak::Knapp knapp;
    knapp.setBounds (0, 0, 38, 14);
    EXPECT_EQ (knapp.getButtonText(), "SV | EN");
    EXPECT_EQ (knapp.getTooltip(), "Svenska / English");

    // Counts bright-red, low-blue pixels on each side of x 19, the middle of the 38-pixel width,
    // skipping 2 pixels at each edge.
    auto litInLeftHalf = [&knapp] {
        const auto image = knapp.createComponentSnapshot (knapp.getLocalBounds());
        int left = 0, right = 0;
        for (int y = 0; y < 14; ++y)
            for (int x = 2; x < 36; ++x)
                if (image.getPixelAt (x, y).getRed() > 0xC0 && image.getPixelAt (x, y).getBlue() < 0x60)
                    (x < 19 ? left : right)++;
        // True only when the left half, where "SV" sits, is lit and the right half is not.
        return left > 0 && right == 0;
    };
    sprak::laddat() = true;
    sprak::lage() = false;
    EXPECT_TRUE (litInLeftHalf());
    sprak::lage() = true;
    // In English mode the left half must not be the only lit side.
    EXPECT_FALSE (litInLeftHalf());
}
} // namespace
