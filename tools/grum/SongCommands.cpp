// grum export-midi and grum learn: the song as a MIDI file, and a style
// learned from MIDI loops, on the processor the plug-in runs.

#include "SongCommands.h"
#include "Args.h"
#include "ParamText.h"
#include "RenderFiles.h"

#include "PluginProcessor.h"
#include "lanes/OfflineHost.h"
#include "midi/StyleLearner.h"
#include "conductor/FactorySongs.h"
#include "conductor/Ideas.h"
#include "conductor/Styles.h"
#include "samples/Kits.h"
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
// A relative path resolves against the current working directory, and an absolute one stays as it
// is.
juce::File fileAt (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

// The defaults shown match the starting values in exportMidi(); the seed has none, so the
// processor's own seed is kept.
const char* const kExportHelp =
    "usage: grum export-midi --out FILE.mid [options]\n"
    "  --seed N            song seed (1-9999)\n"
    "  --bars B            bars from bar 0 (64)\n"
    "  --set ID=VALUE      any parameter by ID: a number, or a choice or switch by\n"
    "                      name (grum params --values lists them; repeatable)\n"
    "  --tempo BPM         the tempo the file carries (126)\n"
    "  --sample-rate R     the clock the notes are placed on, as grum render's (48000)\n"
    "  --state-in FILE     start from a saved state (grum render --state-out)\n"
    "Writes one track per instrument (KICK ... STAB) with the notes live MIDI out\n"
    "sends, 960 ticks per quarter, a marker at every section change and a text\n"
    "event with the seed, style, key and settings.\n";

const char* const kLearnHelp =
    "usage: grum learn FILE.mid... [--render OUT.wav] [--bars N] [--state-out FILE]\n"
    "Learns a style from MIDI loops and prints it: each track's pattern, one character\n"
    "a sixteenth: . rest, x hit, X accent, g ghost note, O open hat, l laid back,\n"
    "3 5 7 o b the minor third, fifth, minor seventh, octave and a tone below the\n"
    "root; its fill mask (where variations may add hits), weight, swing,\n"
    "micro-timing, tempo and bass palette. --render plays 16 bars (or N, 1-100000)\n"
    "of it as "
    "\"LEARNED (MIDI)\"; --state-out saves a state that holds it.\n";
} // namespace

// Reads the options, checks the output path, then builds a processor and applies the saved state,
// seed and --set values in that order. Then it lets the processor write the MIDI file and prints
// how long that took. Every problem returns 2.
int exportMidi (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    auto fail = [&err] (const std::string& message) {
        err << "grum export-midi: " << message << "\n";
        return 2;
    };
    static const std::vector<Option> kOptions = { { "--seed", true }, { "--bars", true }, { "--set", true }, { "--tempo", true }, { "--sample-rate", true }, { "--out", true }, { "--state-in", true } };
    bool help = false;
    std::vector<std::pair<std::string, std::string>> options;
    if (const auto problem = readOptions ("export-midi", argc, argv, kOptions, options, help); ! problem.empty())
        return fail (problem);
    if (help)
    {
        out << kExportHelp;
        return 0;
    }
    // seed = -1 means the flag was not given, and only a positive seed is set below.
    long long seed = -1, bars = 64;
    double tempo = 126.0, sampleRate = 48000.0;
    std::vector<std::string> sets;
    std::string outPath, stateIn;
    for (const auto& [flag, value] : options)
    {
        // ok starts true, so --out, --state-in and --set never fail here; the comma expressions
        // set the range text that the error message shows.
        bool ok = true;
        std::string range;
        if (flag == "--seed")
            ok = parseInt (value.c_str(), 1, 9999, seed), range = "a whole number 1-9999";
        else if (flag == "--bars")
            ok = parseInt (value.c_str(), 1, 100000, bars), range = "a whole number 1-100000";
        else if (flag == "--tempo")
            ok = parseNumber (value.c_str(), 20.0, 400.0, tempo), range = "20-400";
        else if (flag == "--sample-rate")
            ok = parseNumber (value.c_str(), 8000.0, 384000.0, sampleRate), range = "8000-384000";
        else if (flag == "--out")
            outPath = value;
        else if (flag == "--state-in")
            stateIn = value;
        else if (flag == "--set")
            sets.push_back (value);
        if (! ok)
            return fail (takes (flag, range, value));
    }
    if (outPath.empty())
        return fail ("--out FILE.mid is required");
    if (const auto problem = checkWritable (fileAt (outPath)); ! problem.empty())
        return fail (problem);

    GrumProcessor processor;
    // The state loads first, so --seed and --set override what it holds.
    if (! stateIn.empty())
        if (const auto problem = loadState (processor, fileAt (stateIn)); problem.isNotEmpty())
            return fail (problem.toStdString());
    if (seed > 0)
        grum::OfflineHost::setParameter (processor, "seed", (float) seed);
    for (const auto& pair : sets)
        if (const auto problem = setByText (processor, pair); ! problem.empty())
            return fail (problem);

    // Only the export itself is timed, not the setup.
    const auto t0 = std::chrono::steady_clock::now();
    const auto problem = processor.exportMidi (fileAt (outPath), (int) bars, tempo, sampleRate);
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
    if (problem.isNotEmpty())
        return fail (english (problem).toStdString() + " (" + outPath + ")");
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
    bool help = false;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> positional;
    // Non-option arguments are collected in `positional` as the MIDI files to learn from.
    if (const auto problem = readOptions ("learn", argc, argv, { { "--render", true }, { "--bars", true }, { "--state-out", true } },
                                          options, help, &positional);
        ! problem.empty())
        return fail (problem);
    if (help)
    {
        out << kLearnHelp;
        return 0;
    }
    std::string renderPath, stateOut;
    long long bars = 16;
    for (const auto& [flag, value] : options)
    {
        if (flag == "--render")
            renderPath = value;
        else if (flag == "--state-out")
            stateOut = value;
        else if (! parseInt (value.c_str(), 1, 100000, bars))
            return fail (takes ("--bars", "a whole number 1-100000", value));
    }
    juce::StringArray files;
    for (const auto& f : positional)
        files.add (fileAt (f).getFullPathName());
    if (files.isEmpty())
        return fail ("give one or more MIDI files");
    // Both outputs are checked before learning, so a bad path fails before any work.
    for (const auto& path : { renderPath, stateOut })
        if (! path.empty())
            if (const auto problem = checkWritable (fileAt (path)); ! problem.empty())
                return fail (problem);

    std::vector<std::string> paths;
    for (const auto& f : files)
        paths.push_back (f.toStdString());
    const auto result = grum::learnStyleFromFiles (paths);
    // Problems with single files are printed even when learning succeeds from the others; only a
    // result that is not ok exits 1.
    for (const auto& problem : result.problems)
        err << "grum learn: " << problem << "\n";
    if (! result.ok)
    {
        err << "grum learn: " << english (juce::String::fromUTF8 ("Kunde inte läsa någon MIDI-fil.")) << "\n";
        return 1;
    }
    // The style's name and origin are Swedish where the editor shows them.
    juce::StringArray lines;
    lines.addLines (juce::String::fromUTF8 (grum::describeLearned (result.style).c_str()));
    lines.removeEmptyStrings();
    // The style's name is a name (the editor keeps it as it is); on the
    // command line its Swedish prefix reads in English.
    const auto learnedPrefix = juce::String::fromUTF8 ("LÄRD: ");
    for (const auto& line : lines)
        out << (line.startsWith (learnedPrefix) ? "LEARNED: " + line.substring (learnedPrefix.length()) : english (line)) << "\n";

    if (! renderPath.empty() || ! stateOut.empty())
    {
        // Only audio is written here, so collecting events and MIDI is turned off.
        grum::OfflineHost host (48000.0, 512);
        host.collectEvents = host.collectMidi = false;
        auto& processor = host.processor();
        processor.setLearnedStyle (result.style);
        host.set ("stil", 17.0f);
        host.set ("tempo", (float) result.style.def.bpm);
        // The state is saved before any rendering, so it holds the learned style and settings as
        // set up.
        if (! stateOut.empty())
            if (const auto problem = saveState (processor, fileAt (stateOut)); problem.isNotEmpty())
                return fail (problem.toStdString());
        if (! renderPath.empty())
        {
            host.playHead().setTempo ((double) result.style.def.bpm);
            host.playHead().setPlaying (true);
            // Bars to samples, assuming four quarters a bar: 16 bars at 120 BPM is 64 quarters, or
            // 32 s, or 1,536,000 samples at 48000 Hz. ceil rounds any fraction up.
            host.render ((std::int64_t) std::ceil ((double) bars * 4.0 * 60.0 / result.style.def.bpm * 48000.0));
            host.finish();
            if (const auto problem = host.writeWav (fileAt (renderPath)); problem.isNotEmpty())
                return fail (problem.toStdString());
            out << "wrote " << renderPath << ": " << bars << " bars of LEARNED (MIDI)\n";
        }
    }
    return 0;
}

int songs (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    bool help = false;
    std::vector<std::pair<std::string, std::string>> options;
    if (const auto problem = readOptions ("songs", argc, argv, {}, options, help); ! problem.empty())
    {
        err << "grum songs: " << problem << "\n";
        return 2;
    }
    if (help)
    {
        out << "usage: grum songs\n"
               "The factory songs, as a host's preset browser lists them (program 0 first),\n"
               "with what they do in their first 128 bars at the default controls: the\n"
               "first drop (the breakdown), the longest stretch with fewer than three\n"
               "tracks, and the share of bars each track sounds in (- for a track the\n"
               "style does not have).\n";
        return 0;
    }
    // The column order here must match the fields written for each song below.
    out << "program\tname\tseed\tstyle\tkit\tkey\tfirst drop\tthin\tKICK\tHAT\tCLICK\tPERC\tBAS\tSTAB\n";
    for (int i = 0; i < grum::kNumFactorySongs; ++i)
    {
        const auto& song = grum::kFactorySongs[i];
        const auto f = grum::figuresOf (song);
        out << i << '\t' << song.name << '\t' << song.seed << '\t'
            << (song.stil >= 1 && song.stil <= grum::kNumStyles ? grum::kStyles[song.stil - 1].name : "AUTO (SEED)") << '\t'
            << (song.kit >= 1 && song.kit <= grum::kNumKits ? grum::kKits[song.kit - 1].name : "AUTO") << '\t'
            << grum::rootName (song.rot) << "m\t" << f.firstDrop << '\t' << f.longestThin;
        for (int t = 0; t < grum::kNumLanes; ++t)
            if (f.inStyle[t])
                out << '\t' << (int) std::lround (f.share[t] * 100.0f) << '%';
            else
                out << "\t-";
        out << '\n';
    }
    return 0;
}

//==============================================================================
juce::String loadState (GrumProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock bytes;
    // A missing file and an unreadable file get the same message.
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return "cannot read the state file " + file.getFullPathName();
    // The same test the processor makes: the wrapper's header and our root.
    auto xml = grum::state::xmlFromBinary (bytes.getData(), (int) bytes.getSize());
    // The bytes are checked before being handed to the processor, so a wrong file gives an error
    // instead of being applied.
    if (xml == nullptr || ! xml->hasTagName ("GRUM"))
        return file.getFullPathName() + " is not a GRUM state";
    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
    return {};
}

juce::String saveState (GrumProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    // replaceWithData rewrites the whole file, so an existing state is replaced and not appended
    // to.
    if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
        return "cannot write the state file " + file.getFullPathName();
    return {};
}

} // namespace cli
