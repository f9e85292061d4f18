/*
 * Implements two subcommands of the grum tool, each returning 0 on success or 2 after writing a
 * message to err. params builds a processor and lists its host parameters, optionally limited to
 * given IDs. render reads its flags and builds an OfflineHost. It applies the saved state,
 * program, seed, --set values, track sources and hosted plug-ins in that order, then opens the
 * output files, plays the requested bars and prints a summary of timing, loudness, stereo image,
 * spectrum and optional stems.
 */
#include "Commands.h"
#include "Args.h"
#include "SongCommands.h"
#include "Plugins.h"
#include "ParamText.h"
#include "RenderFiles.h"

#include "PluginProcessor.h"
#include "lanes/OfflineHost.h"
#include "samples/SampleLibrary.h"
#include "sound/Loudness.h"
#include "sound/BandBalance.h"
#include "sound/StereoImage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace cli
{

int params (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    bool help = false, values = false;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> only;
    // --values is the only flag; every bare word is collected into only as a parameter ID.
    if (const auto problem = readOptions ("params", argc, argv, { { "--values", false } }, options, help, &only); ! problem.empty())
    {
        err << "grum params: " << problem << "\n";
        return 2;
    }
    if (help)
    {
        out << "usage: grum params [--values] [ID...]\n"
               "Lists the host parameters in host order: number, ID, name, default text.\n"
               "  --values   also what each one takes: a choice's numbers and names (Swedish /\n"
               "             English; --set takes either, in any case), a range, 0 Off / 1 On\n"
               "  ID...      only these parameters\n";
        return 0;
    }
    // --values is the only known flag, so any entry in options means it was given.
    values = ! options.empty();

    GrumProcessor processor;
    // Every requested ID is checked before anything is printed, so a bad ID gives no partial
    // listing.
    for (const auto& id : only)
        if (processor.parameters().getParameter (juce::String::fromUTF8 (id.c_str())) == nullptr)
        {
            err << "grum params: unknown parameter \"" << id << "\"\n";
            return 2;
        }
    int number = 1;
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto id = ranged != nullptr ? ranged->getParameterID() : juce::String();
        // The number is taken before the filter skips a parameter, so it stays each parameter's
        // host position plus one even when only some are listed.
        const int n = number++;
        if (! only.empty() && std::find (only.begin(), only.end(), id.toStdString()) == only.end())
            continue;
        out << n << '\t' << id << '\t' << p->getName (1024) << '\t' << p->getText (p->getDefaultValue(), 1024);
        if (values && ranged != nullptr)
        {
            const auto name = p->getName (1024);
            const auto en = english (name);
            // The English column shows "-" when english returns the name unchanged.
            out << '\t' << (en != name ? en : juce::String ("-")) << '\t' << describeValues (*ranged);
        }
        out << '\n';
    }
    return 0;
}

namespace
{
const char* const kRenderHelp =
    "usage: grum render [options]\n"
    "Plays the plug-in offline as a DAW would and writes what it makes as it plays.\n"
    "Tracks (T) are named KICK HAT CLICK PERC BAS STAB, in any case, or numbered\n"
    "0-5 in that order (the stem files and MIDI channels count them 1-6).\n"
    "  --program P         start from factory song P, by number 0-16 or name\n"
    "                      (grum songs lists them)\n"
    "  --seed N            song seed (1-9999)\n"
    "  --set ID=VALUE      any parameter by ID (grum params --values lists them): a\n"
    "                      number, a choice by its number or name in Swedish or\n"
    "                      English (stil=\"PERLON SKEV\", rot=A, kanaler=\"one per track\"),\n"
    "                      a switch as on/off (midiUt=off), a percentage (kaos=80%)\n"
    "                      (repeatable)\n"
    "  --source T=SOURCE   track T's sound: a sample name (grum samples), synt,\n"
    "                      grum:R:V, or empty for the kit's sample (repeatable)\n"
    "  --plugin T=ID       play track T with a hosted instrument: a path, an LV2\n"
    "                      URI or a name from grum plugins (repeatable)\n"
    "  --fx T=ID           a hosted effect on track T (repeatable)\n"
    "  --link T            link M1-M4 to track T's instrument by parameter name\n"
    "  --bars N            how long to play, in bars, 1-100000 (16)\n"
    "  --start-bar B       the play head starts at bar B, 0-1000000 (0)\n"
    "  --sample-rate R     8000-384000 (48000)\n"
    "  --block N           host block size in samples, 1-65536 (512)\n"
    "  --tempo BPM         the host's tempo, 20-400 (126)\n"
    "  --tempo-to BPM      the tempo moves linearly to BPM across the render,\n"
    "                      reported anew with every block\n"
    "  --bpm-jitter X      each block's reported tempo off by up to +-X BPM, 0-10 (seeded)\n"
    "  --ppq-round N       positions reported rounded to 1/N quarter note\n"
    "  --frame-round       the host reports no beat, only its time in whole samples\n"
    "                      and the tempo (as some LV2 hosts do)\n"
    "  --out FILE.wav      the mix, stereo 24-bit WAV (RF64 past 4 GB)\n"
    "  --midi-out FILE.mid the live MIDI output, 960 ticks per quarter\n"
    "  --events FILE.tsv   every event: sample, lane, note, velocity, open, length, source\n"
    "  --stems DIR         one 32-bit float WAV per track (after its inserts and hosted\n"
    "                      effect, at its level) and one of the echo return; the\n"
    "                      summary then gives each one's loudness and its distance\n"
    "                      from KICK\n"
    "  --state-in FILE     restore a saved state before playing (before --set and --source)\n"
    "  --state-out FILE    write the processor's saved state after playing\n"
    "Every file is opened before the song plays, and written as it plays.\n"
    "The summary ends with the spectrum of the mid signal: its tilt (third-octave\n"
    "band power from 100 Hz to 10 kHz fitted by a line over log2 frequency), the\n"
    "share of its power above 8 kHz, and the band from 500 Hz to 4 kHz that stands\n"
    "furthest above the mean of its two neighbours\n";

// Silence or an ungated measure gives a non-finite value, which prints the none text. A finite
// value prints with one decimal: -14.23 with "LUFS" gives "-14.2 LUFS".
std::string decibels (double db, const char* unit, const char* none)
{
    std::ostringstream text;
    if (std::isfinite (db))
        text << std::fixed << std::setprecision (1) << db << ' ' << unit;
    else
        text << none;
    return text.str();
}
} // namespace

int render (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    auto fail = [&err] (const std::string& message) {
        err << "grum render: " << message << "\n";
        return 2;
    };

    // Every flag takes a value except --frame-round.
    static const std::vector<Option> kOptions = {
        { "--program", true },
        { "--seed", true },
        { "--set", true },
        { "--source", true },
        { "--plugin", true },
        { "--fx", true },
        { "--link", true },
        { "--bars", true },
        { "--start-bar", true },
        { "--sample-rate", true },
        { "--block", true },
        { "--tempo", true },
        { "--tempo-to", true },
        { "--bpm-jitter", true },
        { "--ppq-round", true },
        { "--frame-round", false },
        { "--out", true },
        { "--midi-out", true },
        { "--events", true },
        { "--stems", true },
        { "--state-in", true },
        { "--state-out", true },
    };
    bool help = false;
    std::vector<std::pair<std::string, std::string>> options;
    if (const auto problem = readOptions ("render", argc, argv, kOptions, options, help); ! problem.empty())
        return fail (problem);
    if (help)
    {
        out << kRenderHelp;
        return 0;
    }

    // seed stays -1 unless given, and later steps test seed > 0. A tempoTo of 0 means no ramp, and
    // a ppqRound of 0 is passed on unchanged when --ppq-round is absent.
    long long seed = -1, bars = 16, startBar = 0, block = 512;
    double sampleRate = 48000.0, tempo = 126.0, tempoTo = 0.0, jitter = 0.0;
    long long ppqRound = 0;
    bool frameRound = false;
    std::vector<std::string> sets;
    std::vector<std::pair<int, std::string>> sources;
    RenderPaths paths;
    std::string stateIn, stateOut, program;
    std::vector<HostedPlugin> hosted;

    // Flags are handled in command-line order. A repeated single-value flag keeps its last value,
    // while --set and --source collect every occurrence.
    for (const auto& [flag, value] : options)
    {
        // The lambdas hold copies of the flag and value for the message and return "" on success.
        // "--seed 0" gives "--seed takes a whole number 1-9999, not \"0\"".
        const auto integer = [&, f = flag, v = value] (long long lo, long long hi, long long& target) {
            return parseInt (v.c_str(), lo, hi, target) ? std::string() : takes (f, "a whole number " + std::to_string (lo) + "-" + std::to_string (hi), v);
        };
        const auto real = [&, f = flag, v = value] (double lo, double hi, double& target) {
            return parseNumber (v.c_str(), lo, hi, target) ? std::string() : takes (f, plainNumber (lo) + "-" + plainNumber (hi), v);
        };
        std::string problem;
        if (flag == "--seed")
            problem = integer (1, 9999, seed);
        else if (flag == "--bars")
            problem = integer (1, 100000, bars);
        else if (flag == "--start-bar")
            problem = integer (0, 1000000, startBar);
        else if (flag == "--block")
            problem = integer (1, 65536, block);
        else if (flag == "--sample-rate")
            problem = real (8000.0, 384000.0, sampleRate);
        else if (flag == "--tempo")
            problem = real (20.0, 400.0, tempo);
        else if (flag == "--tempo-to")
            problem = real (20.0, 400.0, tempoTo);
        else if (flag == "--bpm-jitter")
            problem = real (0.0, 10.0, jitter);
        else if (flag == "--ppq-round")
            problem = integer (1, 1000000, ppqRound);
        else if (flag == "--frame-round")
            frameRound = true;
        else if (flag == "--out")
            paths.wav = value;
        else if (flag == "--midi-out")
            paths.midi = value;
        else if (flag == "--events")
            paths.events = value;
        else if (flag == "--stems")
            paths.stems = value;
        else if (flag == "--state-in")
            stateIn = value;
        else if (flag == "--state-out")
            stateOut = value;
        else if (flag == "--set")
            sets.push_back (value);
        else if (flag == "--program")
            program = value;
        else if (flag == "--source")
        {
            // The text splits at the first '=': "BAS=synt" gives the track from parseTrack and the
            // source "synt". An empty source after '=' is kept.
            const auto eq = value.find ('=');
            const int track = eq == std::string::npos ? -1 : parseTrack (value.substr (0, eq));
            if (track < 0)
                problem = "--source takes T=SOURCE with T a track (KICK HAT CLICK PERC BAS STAB, or 0-5), not \"" + value + "\"";
            else
                sources.emplace_back (track, value.substr (eq + 1));
        }
        else
            (void) parseHostedOption (flag, value, hosted, problem);
        if (! problem.empty())
            return fail (problem);
    }

    // Every output is checked before anything plays: a render of an hour
    // should not fail at its end for a folder that does not exist.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // The state file is checked for writing before the host is built, so a long render cannot fail
    // at its end on this path.
    if (! stateOut.empty())
        if (const auto problem = checkWritable (cwd.getChildFile (juce::String::fromUTF8 (stateOut.c_str()))); ! problem.empty())
            return fail (problem);

    grum::OfflineHost host (sampleRate, (int) block);
    // The saved state is restored first, so the program, seed, --set values and sources given
    // afterwards act on top of it.
    if (! stateIn.empty())
        if (const auto problem = loadState (host.processor(), cwd.getChildFile (juce::String::fromUTF8 (stateIn.c_str())));
            problem.isNotEmpty())
            return fail (problem.toStdString());
    // A plug-in the state names but this computer lacks: the rest plays.
    for (const auto& u : host.processor().hostRack().unloadedByRestore())
        err << "grum render: warning: " << grum::laneName (u.track) << (u.effect ? " effect " : " instrument ")
            << (u.name.isEmpty() ? std::string ("(unreadable)") : "\"" + u.name.toStdString() + "\"")
            << " is not installed; the track plays without it\n";
    if (! program.empty())
    {
        auto& p = host.processor();
        long long index = -1;
        // A number in range wins; otherwise the names are compared after foldName. A name matches
        // exactly or when the program name begins with it followed by a space, so "a" matches "a
        // b". The last matching program is kept.
        if (! parseInt (program.c_str(), 0, p.getNumPrograms() - 1, index))
            for (int i = 0; i < p.getNumPrograms(); ++i)
                if (foldName (p.getProgramName (i)) == foldName (juce::String::fromUTF8 (program.c_str()))
                    || foldName (p.getProgramName (i)).startsWith (foldName (juce::String::fromUTF8 (program.c_str())) + " "))
                    index = i;
        if (index < 0)
            return fail (takes ("--program", "0-" + std::to_string (p.getNumPrograms() - 1) + " or a song's name (grum songs lists them)", program));
        p.setCurrentProgram ((int) index);
    }
    // The seed is set after the program and before the --set values, so a seed given through --set
    // is applied last.
    if (seed > 0)
        host.set ("seed", (float) seed);
    for (const auto& pair : sets)
        if (const auto problem = setByText (host.processor(), pair); ! problem.empty())
            return fail (problem);
    // After the parameters, so that an empty source follows the kit chosen.
    for (const auto& [track, source] : sources)
    {
        const auto text = juce::String::fromUTF8 (source.c_str());
        // Only text naming a sample is looked up in the library. Empty text, "synt" and anything
        // starting with "grum:" go straight to setLaneSource.
        const bool namesSample = text.isNotEmpty() && text != "synt" && ! text.startsWith ("grum:");
        if (namesSample && SampleLibrary::get().resourceNameOf (text).isEmpty())
            return fail ("no sample \"" + source + "\" in the library for " + grum::laneName (track) + " (grum samples lists them)");
        host.processor().setLaneSource (track, text);
    }

    // Hosted plug-ins load after every parameter and source, and a failure message is passed
    // through english before it is printed.
    if (const auto problem = loadHostedPlugins (host.processor(), hosted, out); ! problem.empty())
        return fail (english (juce::String::fromUTF8 (problem.c_str())).toStdString());

    // The MIDI file carries one tempo: the one the render ends at.
    RenderFiles files (sampleRate, tempoTo > 0.0 ? tempoTo : tempo);
    if (const auto problem = files.open (paths); ! problem.empty())
        return fail (problem);
    // The host writes into files as it plays. Events and MIDI are collected only when their file
    // was asked for, while audio is always collected for the summary meters.
    host.setSink (&files);
    host.collectEvents = ! paths.events.empty();
    host.collectMidi = ! paths.midi.empty();
    host.collectAudio = true; // the summary measures it
    host.collectStems (! paths.stems.empty());

    host.playHead().setTempo (tempo);
    // A bar is four beats, so --start-bar 2 seeks to beat 8.
    host.playHead().seek ((double) startBar * 4.0);
    host.playHead().setPlaying (true);
    host.playHead().setPpqRounding ((int) ppqRound);
    if (frameRound)
        host.playHead().setReports (grum::SimulatedPlayHead::Reports::SamplesAndTempo);
    // The jitter generator uses the song seed, or 126 when no seed was given, so the same command
    // always reports the same tempi.
    host.playHead().setBpmJitter (jitter, seed > 0 ? (std::uint64_t) seed : 126u);
    // A linear ramp covers the bars at the mean of its two tempi.
    const double meanTempo = tempoTo > 0.0 ? 0.5 * (tempo + tempoTo) : tempo;
    // For 16 bars at 126 BPM and 48000 Hz: 64 beats times 60/126 s is about 30.476 s, times 48000
    // is 1462857.14 samples, rounded up to 1462858. Subtracting 1e-6 keeps an exact whole count
    // such as 1536000 (16 bars at 120 BPM) from being pushed up by rounding error.
    const auto samples = (std::int64_t) std::ceil ((double) bars * 4.0 * 60.0 / meanTempo * sampleRate - 1.0e-6);
    const auto wallStart = std::chrono::steady_clock::now();
    host.render (samples, tempoTo);
    host.finish();
    // The end sample comes from the host's real position and is set before close so the files know
    // where the render stopped.
    files.endSample = host.position();
    if (const auto problem = files.close(); ! problem.empty())
        return fail (problem);
    // The state is saved after playing and after the files are closed, so a file error returns
    // before it is written.
    if (! stateOut.empty())
        if (const auto problem = saveState (host.processor(), cwd.getChildFile (juce::String::fromUTF8 (stateOut.c_str())));
            problem.isNotEmpty())
            return fail (problem.toStdString());
    // Wall time runs from before rendering through the state save, and so covers file writing and
    // metering.
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();

    // Seconds come from the samples actually played, not from the requested count.
    const double seconds = (double) host.position() / sampleRate;
    const double cpu = host.processSeconds();
    const auto& m = files.meters;
    std::ostringstream ramp;
    if (tempoTo > 0.0)
        ramp << std::fixed << std::setprecision (1) << " to " << tempoTo;
    const std::string tempoRamp = ramp.str();
    // The real-time multiple is what a host's budget sees: the CPU time of
    // processBlock alone. The wall time adds the writing and the measuring.
    out << std::fixed << std::setprecision (3) << "audio " << seconds << " s (" << host.position() << " samples at "
        << std::setprecision (0) << sampleRate << " Hz, bars " << startBar << "-" << startBar + bars - 1 << " at "
        << std::setprecision (1) << tempo << tempoRamp << " BPM)\n"
        << std::setprecision (3) << "cpu " << cpu << " s in processBlock, "
        << std::setprecision (1) << (cpu > 0.0 ? seconds / cpu : 0.0) << "x real time (processBlock's CPU time)\n"
        << std::setprecision (3) << "wall " << wall << " s for the whole render, files and meters included, "
        << std::setprecision (1) << (wall > 0.0 ? seconds / wall : 0.0) << "x real time\n"
        << "peak " << decibels (m.loudness.samplePeakDb(), "dBFS", "silent") << "\n"
        << "true peak " << decibels (m.truePeak.truePeakDb(), "dBTP", "silent") << "\n"
        << "loudness " << decibels (m.loudness.integratedLufs(), "LUFS", "none (nothing above the -70 LUFS gate)") << "\n";
    out << std::setprecision (3) << "stereo side/mid " << decibels (m.image.sideToMidDb(), "dB", "-inf dB (mono)")
        << ", correlation " << m.image.correlation() << "; below 120 Hz side/mid "
        << decibels (m.image.lowSideToMidDb(), "dB", "-inf dB (mono)") << ", correlation " << m.image.lowCorrelation() << "\n";
    // The tonal balance as a third-octave analyser shows it (the mid signal).
    if (m.spectrum.hasSpectrum())
    {
        int band = 0;
        // presencePeakDb writes the index of the peak band into band, and bandCentre turns that
        // index into Hz.
        const double presence = m.spectrum.presencePeakDb (&band);
        out << std::showpos << std::setprecision (1) << "spectrum tilt " << m.spectrum.tiltDbPerOctave()
            << " dB/octave" << std::noshowpos << ", above 8 kHz " << decibels (m.spectrum.powerAbove8kDb(), "dB", "-inf dB")
            << ", presence peak " << std::showpos << presence << std::noshowpos << " dB at "
            << std::setprecision (0) << grum::SpectralBalance::bandCentre (band) << " Hz\n";
    }
    else
        out << "spectrum too short to measure\n";
    if (! paths.stems.empty())
    {
        // Each track alone as it plays in this render (before the pump and the
        // output stage), and how far it sits from KICK: the mix's balance.
        double kick = 0.0;
        // Stem 0 is KICK and gives the reference loudness. A stem at or past kNumLanes is labelled
        // ECHO and has no sound name. A distance is printed only for later stems, and only when
        // both loudness values are finite.
        for (int s = 0; s < grum::OfflineHost::kStems; ++s)
        {
            const double lufs = m.stemLoudness[(size_t) s].integratedLufs();
            if (s == 0)
                kick = lufs;
            out << "stem " << (s < grum::kNumLanes ? grum::laneName (s) : "ECHO") << ' ' << decibels (lufs, "LUFS", "silent");
            if (s < grum::kNumLanes)
                out << " [" << englishOf (host.processor().laneSoundName (s)) << "]";
            if (s > 0 && std::isfinite (lufs) && std::isfinite (kick))
                out << std::showpos << " (" << std::setprecision (1) << lufs - kick << " LU from KICK)" << std::noshowpos;
            out << "\n";
        }
    }
    // Event and MIDI counts are printed only for files that were asked for.
    if (! paths.events.empty())
        out << "events " << files.eventCount << "\n";
    if (! paths.midi.empty())
        out << "midi messages " << files.midiCount << "\n";
    return 0;
}

} // namespace cli
