/*
 * Turns text typed on the command line into plain parameter values and describes what each
 * parameter takes. Choices, switches and numbers go through `plainValueFor`, which compares names
 * only after `foldName` has normalised them and tries both the Swedish name and its English form
 * from `englishOf`. `setByText` wraps all of this for one "ID=VALUE" argument. Its error messages
 * reuse `describeValues`, so a user who types a value wrongly sees the accepted values in the same
 * form that `grum params --values` prints.
 */
#include "ParamText.h"
#include "Args.h"

#include "PluginProcessor.h"
#include "lanes/OfflineHost.h"
#include "ui/Sprak.h"

#include <cmath>
#include <cstdlib>

namespace cli
{

// Looks up the whole text as one key, so "ETT PER SPÅR" is found but a longer text that merely
// contains it is not. When the lookup misses, the input is returned unchanged.
juce::String englishOf (const juce::String& swedish)
{
    const auto& map = sprak::karta();
    if (const auto hit = map.find (swedish.toStdString()); hit != map.end())
        return juce::String::fromUTF8 (hit->second.c_str());
    return swedish;
}

namespace
{
bool isPercent (const juce::RangedAudioParameter& p)
{
    // Only float parameters count as percentages. The test formats the midpoint of the normalised
    // range and checks whether the displayed text ends in "%".
    return dynamic_cast<const juce::AudioParameterFloat*> (&p) != nullptr && p.getText (p.convertTo0to1 (0.5f), 64).endsWith ("%");
}

std::string number (double v)
{
    return plainNumber (v);
}

// A finite number, all of the text (after trimming), or false.
bool numberIn (const juce::String& text, double& value)
{
    const auto t = text.trim().toStdString();
    if (t.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod (t.c_str(), &end);
    // Rejects text with anything after the number, such as "12abc", and also rejects inf and nan,
    // so the range checks that follow only ever see finite values.
    if (end == t.c_str() || *end != '\0' || ! std::isfinite (v))
        return false;
    value = v;
    return true;
}
} // namespace

juce::String foldName (const juce::String& text)
{
    juce::String out;
    bool space = false;
    for (auto c : text.trim())
    {
        if (juce::CharacterFunctions::isWhitespace (c))
        {
            space = true;
            continue;
        }
        // White space is only marked here and written later, before the next visible character.
        // Leading space therefore never appears, and a run of spaces becomes one: "  perlon
        // skev" folds to "PERLON SKEV".
        if (space && out.isNotEmpty())
            out << ' ';
        space = false;
        if (c >= 'a' && c <= 'z')
            c = c - 'a' + 'A';
        else if (c == 0xe5 || c == 0xe4 || c == 0xf6 || c == 0xe9 || c == 0xfc) // å ä ö é ü
            c -= 0x20;
        out << juce::String::charToString (c);
    }
    return out;
}

juce::String english (const juce::String& text)
{
    auto& on = sprak::lage();
    auto& loaded = sprak::laddat();
    const bool wasOn = on, wasLoaded = loaded;
    // Both flags are forced on for the call so that `trFras` translates whatever the editor's
    // language setting is. The previous values are put back afterwards.
    on = loaded = true;
    auto result = sprak::trFras (text);
    on = wasOn;
    loaded = wasLoaded;
    return result;
}

std::string describeValues (const juce::RangedAudioParameter& p)
{
    const auto range = p.getNormalisableRange();
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p))
    {
        // For three choices A, B and C this builds "0-2: 0 A, 1 B, 2 C". The English form is
        // appended after " / " only when the table maps the name to a different text.
        std::string text = "0-" + std::to_string (choice->choices.size() - 1) + ":";
        for (int i = 0; i < choice->choices.size(); ++i)
        {
            const auto& name = choice->choices[i];
            text += (i == 0 ? " " : ", ") + std::to_string (i) + " " + name.toStdString();
            if (const auto en = englishOf (name); en != name)
                text += " / " + en.toStdString();
        }
        return text;
    }
    if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr)
        return "0 Off, 1 On";
    if (dynamic_cast<const juce::AudioParameterInt*> (&p) != nullptr)
        return number (range.start) + "-" + number (range.end);
    std::string text = number (range.start) + "-" + number (range.end);
    if (isPercent (p))
        text += " (" + number (range.start * 100.0) + "%-" + number (range.end * 100.0) + "%)";
    return text;
}

std::string plainValueFor (const juce::RangedAudioParameter& p, const std::string& typed, float& value)
{
    const auto text = juce::String::fromUTF8 (typed.c_str());
    const auto id = p.getParameterID().toStdString();
    const auto range = p.getNormalisableRange();
    const auto bad = [&] {
        auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p);
        // Lists with more than 12 choices are too long for a one-line error, so the message points
        // to `grum params --values` instead.
        const auto takes = choice != nullptr && choice->choices.size() > 12
            ? "0-" + std::to_string (choice->choices.size() - 1) + " or a name (grum params --values lists them)"
            : describeValues (p);
        return id + " takes " + takes + "; not \"" + typed + "\"";
    };

    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p))
    {
        const auto wanted = foldName (text);
        int prefixHit = -1, prefixCount = 0;
        for (int i = 0; i < choice->choices.size(); ++i)
            for (const auto& name : { choice->choices[i], englishOf (choice->choices[i]) })
            {
                const auto folded = foldName (name);
                // An exact match on either the Swedish name or its English form returns at once,
                // before any prefix is considered.
                if (folded == wanted && wanted.isNotEmpty())
                {
                    value = (float) i;
                    return {};
                }
                // The first words of one name: "AUTO" for "AUTO (SEED)".
                if (wanted.isNotEmpty() && folded.startsWith (wanted + " ") && prefixHit != i)
                {
                    prefixHit = i;
                    ++prefixCount;
                }
            }
        // When two or more choices share the prefix, no choice is picked. The text then falls
        // through to number parsing and fails there unless it is an index.
        if (prefixCount == 1)
        {
            value = (float) prefixHit;
            return {};
        }
    }
    else if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr)
    {
        const auto word = foldName (text);
        for (const char* on : { "ON", "TRUE", "YES", "P\xc3\x85", "JA" })
            if (word == juce::String::fromUTF8 (on))
            {
                value = 1.0f;
                return {};
            }
        for (const char* off : { "OFF", "FALSE", "NO", "AV", "NEJ" })
            if (word == off)
            {
                value = 0.0f;
                return {};
            }
    }

    double v = 0.0;
    // "%" is accepted only on a percent parameter. On any other parameter it stays in the text, so
    // `numberIn` fails and the user gets the usage message.
    const bool percent = text.trim().endsWith ("%") && isPercent (p);
    if (! numberIn (percent ? text.trim().dropLastCharacters (1) : text, v))
        return bad();
    if (percent)
        v /= 100.0;
    if (v < range.start || v > range.end)
        return bad();
    value = (float) v;
    return {};
}

std::string setByText (GrumProcessor& processor, const std::string& pair)
{
    const auto eq = pair.find ('=');
    // The text is split at the first '=', so the value itself may contain '='. A leading '=' (an
    // empty ID) is rejected.
    if (eq == std::string::npos || eq == 0)
        return "--set takes ID=VALUE, not \"" + pair + "\"";
    const auto id = pair.substr (0, eq);
    auto* p = processor.parameters().getParameter (juce::String::fromUTF8 (id.c_str()));
    if (p == nullptr)
        return "unknown parameter \"" + id + "\" (grum params lists them)";
    float value = 0.0f;
    if (auto problem = plainValueFor (*p, pair.substr (eq + 1), value); ! problem.empty())
        return problem;
    // Any message from the host-style set is passed back unchanged. An empty message means the
    // value was set.
    return grum::OfflineHost::setParameter (processor, p->getParameterID(), value).toStdString();
}

} // namespace cli
