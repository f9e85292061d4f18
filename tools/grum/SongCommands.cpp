// grum export-midi and grum learn: the song as a MIDI file, and a style
// learned from MIDI loops, on the processor the plug-in runs.

#include "SongCommands.h"
#include "Args.h"

#include "PluginProcessor.h"
#include "lanes/OfflineHost.h"
#include "midi/StyleLearner.h"
#include "state/StateDocument.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <string>
#include <utility>
#include <vector>

namespace cli
{

namespace
{
juce::File fileAt (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

const char* const kExportHelp =
    "usage: grum export-midi --out FILE.mid [options]\n"
    "  --seed N            song seed (1-9999)\n"
    "  --bars B            bars from bar 0 (64)\n"
    "  --set ID=VALUE      any parameter by ID, plain value (repeatable)\n"
    "  --tempo BPM         the tempo the file carries (126)\n"
    "  --sample-rate R     the clock the notes are placed on, as grum render's (48000)\n"
    "  --state-in FILE     start from a saved state (grum render --state-out)\n"
    "Writes one track per instrument (KICK ... STAB) with the notes live MIDI out\n"
    "sends, 960 ticks per quarter, a marker at every section change and a text\n"
    "event with the seed, style, key and settings.\n";

const char* const kLearnHelp =
    "usage: grum learn FILE.mid... [--render OUT.wav] [--bars N] [--state-out FILE]\n"
    "Learns a style from MIDI loops and prints it. --render plays 16 bars (or N)\n"
    "of it as \"LÄRD (MIDI)\"; --state-out saves a state that holds it.\n";
} // namespace

int exportMidi (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    auto fail = [&err] (const std::string& message) {
        err << "grum export-midi: " << message << "\n";
        return 2;
    };
    long long seed = -1, bars = 64;
    double tempo = 126.0, sampleRate = 48000.0;
    std::vector<std::pair<std::string, double>> sets;
    std::string outPath, stateIn;
    for (int a = 0; a < argc; ++a)
    {
        const std::string flag = argv[a];
        if (flag == "--help" || flag == "-h")
        {
            out << kExportHelp;
            return 0;
        }
        if (a + 1 >= argc)
            return fail (flag + " needs a value");
        const char* value = argv[++a];
        bool ok = true;
        if (flag == "--seed")
            ok = parseInt (value, 1, 9999, seed);
        else if (flag == "--bars")
            ok = parseInt (value, 1, 100000, bars);
        else if (flag == "--tempo")
            ok = parseNumber (value, 20.0, 400.0, tempo);
        else if (flag == "--sample-rate")
            ok = parseNumber (value, 8000.0, 384000.0, sampleRate);
        else if (flag == "--out")
            outPath = value;
        else if (flag == "--state-in")
            stateIn = value;
        else if (flag == "--set")
        {
            std::string id;
            double v = 0.0;
            if (! parseSetting (value, id, v))
                return fail ("--set takes ID=VALUE, not \"" + std::string (value) + "\"");
            sets.emplace_back (id, v);
        }
        else
            return fail ("unknown argument \"" + flag + "\"");
        if (! ok)
            return fail ("bad value for " + flag + ": \"" + std::string (value) + "\"");
    }
    if (outPath.empty())
        return fail ("--out FILE.mid is required");

    GrumProcessor processor;
    if (! stateIn.empty())
        if (const auto problem = loadState (processor, fileAt (stateIn)); problem.isNotEmpty())
            return fail (problem.toStdString());
    if (seed > 0)
        sets.insert (sets.begin(), { "seed", (double) seed });
    for (const auto& [id, v] : sets)
        if (const auto problem = grum::OfflineHost::setParameter (processor, id, (float) v); problem.isNotEmpty())
            return fail (problem.toStdString());

    const auto t0 = std::chrono::steady_clock::now();
    const auto problem = processor.exportMidi (fileAt (outPath), (int) bars, tempo, sampleRate);
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
    if (problem.isNotEmpty())
        return fail (problem.toStdString() + " (" + outPath + ")");
    out << "wrote " << outPath << ": " << bars << " bars at " << std::fixed << std::setprecision (1) << tempo
        << " BPM in " << std::setprecision (3) << seconds << " s\n";
    return 0;
}

int learn (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    auto fail = [&err] (const std::string& message) {
        err << "grum learn: " << message << "\n";
        return 2;
    };
    juce::StringArray files;
    std::string renderPath, stateOut;
    long long bars = 16;
    for (int a = 0; a < argc; ++a)
    {
        const std::string flag = argv[a];
        if (flag == "--help" || flag == "-h")
        {
            out << kLearnHelp;
            return 0;
        }
        if (flag == "--render" || flag == "--bars" || flag == "--state-out")
        {
            if (a + 1 >= argc)
                return fail (flag + " needs a value");
            const char* value = argv[++a];
            if (flag == "--render")
                renderPath = value;
            else if (flag == "--state-out")
                stateOut = value;
            else if (! parseInt (value, 1, 100000, bars))
                return fail ("bad value for --bars: \"" + std::string (value) + "\"");
            continue;
        }
        if (flag.rfind ("--", 0) == 0)
            return fail ("unknown argument \"" + flag + "\"");
        files.add (fileAt (flag).getFullPathName());
    }
    if (files.isEmpty())
        return fail ("give one or more MIDI files");

    std::vector<std::string> paths;
    for (const auto& f : files)
        paths.push_back (f.toStdString());
    const auto result = grum::learnStyleFromFiles (paths);
    for (const auto& problem : result.problems)
        err << "grum learn: " << problem << "\n";
    if (! result.ok)
    {
        err << "grum learn: " << juce::String::fromUTF8 ("Kunde inte läsa någon MIDI-fil.") << "\n";
        return 1;
    }
    out << grum::describeLearned (result.style);

    if (! renderPath.empty() || ! stateOut.empty())
    {
        grum::OfflineHost host (48000.0, 512);
        host.collectEvents = host.collectMidi = false;
        auto& processor = host.processor();
        processor.setLearnedStyle (result.style);
        host.set ("stil", 17.0f);
        host.set ("tempo", (float) result.style.def.bpm);
        if (! stateOut.empty())
            if (const auto problem = saveState (processor, fileAt (stateOut)); problem.isNotEmpty())
                return fail (problem.toStdString());
        if (! renderPath.empty())
        {
            host.playHead().setTempo ((double) result.style.def.bpm);
            host.playHead().setPlaying (true);
            host.render ((std::int64_t) std::ceil ((double) bars * 4.0 * 60.0 / result.style.def.bpm * 48000.0));
            host.finish();
            if (const auto problem = host.writeWav (fileAt (renderPath)); problem.isNotEmpty())
                return fail (problem.toStdString());
            out << "wrote " << renderPath << ": " << bars << " bars of LÄRD (MIDI)\n";
        }
    }
    return 0;
}

//==============================================================================
juce::String loadState (GrumProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return "cannot read the state file " + file.getFullPathName();
    // The same test the processor makes: the wrapper's header and our root.
    auto xml = grum::state::xmlFromBinary (bytes.getData(), (int) bytes.getSize());
    if (xml == nullptr || ! xml->hasTagName ("GRUM"))
        return file.getFullPathName() + " is not a GRUM state";
    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
    return {};
}

juce::String saveState (GrumProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
        return "cannot write the state file " + file.getFullPathName();
    return {};
}

} // namespace cli
