#include "Commands.h"
#include "Args.h"
#include "SongCommands.h"
#include "Plugins.h"

#include "PluginProcessor.h"
#include "lanes/OfflineHost.h"
#include "samples/SampleLibrary.h"
#include "sound/Loudness.h"
#include "sound/StereoImage.h"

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

int params (int argc, const char* const*, std::ostream& out, std::ostream& err)
{
    if (argc != 0)
    {
        err << "grum params: takes no arguments\n";
        return 2;
    }

    GrumProcessor processor;
    int number = 1;
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto id = ranged != nullptr ? ranged->getParameterID() : juce::String();
        out << number++ << '\t' << id << '\t' << p->getName (1024) << '\t'
            << p->getText (p->getDefaultValue(), 1024) << '\n';
    }
    return 0;
}

namespace
{
const char* const kRenderHelp =
    "usage: grum render [options]\n"
    "  --seed N            song seed (1-9999)\n"
    "  --set ID=VALUE      any parameter by ID, plain value: a choice by its index,\n"
    "                      a switch 0 or 1 (repeatable)\n"
    "  --source T=SOURCE   track T's sound (T 0-5 or KICK HAT CLICK PERC BAS STAB):\n"
    "                      a sample name, synt, grum:R:V, or empty for the kit's\n"
    "                      sample (repeatable)\n"
    "  --plugin T=ID       play track T with a hosted instrument: a path, an LV2\n"
    "                      URI or a name from grum plugins (repeatable)\n"
    "  --fx T=ID           a hosted effect on track T (repeatable)\n"
    "  --link T            link M1-M4 to track T's instrument by parameter name\n"
    "  --bars N            how long to play, in bars (16)\n"
    "  --start-bar B       the play head starts at bar B (0)\n"
    "  --sample-rate R     (48000)\n"
    "  --block N           host block size in samples (512)\n"
    "  --tempo BPM         the host's tempo (126)\n"
    "  --tempo-to BPM      the tempo moves linearly to BPM across the render,\n"
    "                      reported anew with every block\n"
    "  --bpm-jitter X      each block's reported tempo off by up to +-X BPM (seeded)\n"
    "  --ppq-round N       positions reported rounded to 1/N quarter note\n"
    "  --frame-round       the host reports no beat, only its time in whole samples\n"
    "                      and the tempo (as some LV2 hosts do)\n"
    "  --out FILE.wav      stereo 24-bit WAV\n"
    "  --midi-out FILE.mid the live MIDI output, 960 ticks per quarter\n"
    "  --events FILE.tsv   every event: sample, lane, note, velocity, open, length, source\n"
    "  --state-in FILE     restore a saved state before playing (before --set and --source)\n"
    "  --state-out FILE    write the processor's saved state after playing\n"
    "  --stems DIR         also one 24-bit WAV per track (after its inserts and hosted\n"
    "                      effect, at its level) and one of the echo return; the\n"
    "                      summary then gives each one's loudness and its distance\n"
    "                      from KICK\n";

} // namespace

int render (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    auto fail = [&err] (const std::string& message) {
        err << "grum render: " << message << "\n";
        return 2;
    };

    long long seed = -1, bars = 16, startBar = 0, block = 512;
    double sampleRate = 48000.0, tempo = 126.0, tempoTo = 0.0, jitter = 0.0;
    long long ppqRound = 0;
    bool frameRound = false;
    std::vector<std::pair<std::string, double>> sets;
    std::vector<std::pair<int, std::string>> sources;
    std::string wavPath, midiPath, eventsPath, stateIn, stateOut, stemsPath;
    std::vector<HostedPlugin> hosted;

    for (int a = 0; a < argc; ++a)
    {
        const std::string flag = argv[a];
        if (flag == "--help" || flag == "-h")
        {
            out << kRenderHelp;
            return 0;
        }
        if (flag == "--frame-round")
        {
            frameRound = true;
            continue;
        }
        if (a + 1 >= argc)
            return fail (flag.rfind ("--", 0) == 0 ? flag + " needs a value" : "unknown argument \"" + flag + "\"");
        const char* value = argv[++a];
        bool ok = true;
        if (flag == "--seed")
            ok = parseInt (value, 1, 9999, seed);
        else if (flag == "--bars")
            ok = parseInt (value, 1, 100000, bars);
        else if (flag == "--start-bar")
            ok = parseInt (value, 0, 1000000, startBar);
        else if (flag == "--block")
            ok = parseInt (value, 1, 65536, block);
        else if (flag == "--sample-rate")
            ok = parseNumber (value, 8000.0, 384000.0, sampleRate);
        else if (flag == "--tempo")
            ok = parseNumber (value, 20.0, 400.0, tempo);
        else if (flag == "--tempo-to")
            ok = parseNumber (value, 20.0, 400.0, tempoTo);
        else if (flag == "--bpm-jitter")
            ok = parseNumber (value, 0.0, 10.0, jitter);
        else if (flag == "--ppq-round")
            ok = parseInt (value, 1, 1000000, ppqRound);
        else if (flag == "--out")
            wavPath = value;
        else if (flag == "--midi-out")
            midiPath = value;
        else if (flag == "--events")
            eventsPath = value;
        else if (flag == "--state-in")
            stateIn = value;
        else if (flag == "--state-out")
            stateOut = value;
        else if (flag == "--stems")
            stemsPath = value;
        else if (flag == "--set")
        {
            std::string id;
            double v = 0.0;
            if (! parseSetting (value, id, v))
                return fail ("--set takes ID=VALUE, not \"" + std::string (value) + "\"");
            sets.emplace_back (id, v);
        }
        else if (flag == "--source")
        {
            const std::string pair = value;
            const auto eq = pair.find ('=');
            const int track = eq == std::string::npos ? -1 : parseTrack (pair.substr (0, eq));
            if (track < 0)
                return fail ("--source takes T=SOURCE with T 0-5 or a track name, not \"" + pair + "\"");
            sources.emplace_back (track, pair.substr (eq + 1));
        }
        else if (std::string problem; parseHostedOption (flag, value, hosted, problem))
        {
            if (! problem.empty())
                return fail (problem);
        }
        else
            return fail ("unknown argument \"" + flag + "\"");
        if (! ok)
            return fail ("bad value for " + flag + ": \"" + std::string (value) + "\"");
    }

    grum::OfflineHost host (sampleRate, (int) block);
    if (! stateIn.empty())
        if (const auto problem = loadState (host.processor(), juce::File::getCurrentWorkingDirectory().getChildFile (stateIn));
            problem.isNotEmpty())
            return fail (problem.toStdString());
    if (seed > 0)
        sets.insert (sets.begin(), { "seed", (double) seed });
    for (const auto& [id, v] : sets)
        if (const auto problem = host.set (id, (float) v); problem.isNotEmpty())
            return fail (problem.toStdString());
    // After the parameters, so that an empty source follows the kit chosen.
    for (const auto& [track, source] : sources)
    {
        const auto text = juce::String::fromUTF8 (source.c_str());
        host.processor().setLaneSource (track, text);
        const bool namesSample = text.isNotEmpty() && text != "synt" && ! text.startsWith ("grum:");
        if (namesSample && SampleLibrary::get().resourceNameOf (text).isEmpty())
            err << "grum render: no sample \"" << source << "\" in the library; " << grum::laneName (track)
                << " plays " << host.processor().laneSoundName (track) << "\n";
    }

    if (const auto problem = loadHostedPlugins (host.processor(), hosted, out); ! problem.empty())
        return fail (problem);

    host.collectEvents = ! eventsPath.empty();
    host.collectMidi = ! midiPath.empty();
    host.collectAudio = true; // the summary reports its peak
    host.collectStems (! stemsPath.empty());

    host.playHead().setTempo (tempo);
    host.playHead().seek ((double) startBar * 4.0);
    host.playHead().setPlaying (true);
    host.playHead().setPpqRounding ((int) ppqRound);
    if (frameRound)
        host.playHead().setReports (grum::SimulatedPlayHead::Reports::SamplesAndTempo);
    host.playHead().setBpmJitter (jitter, seed > 0 ? (std::uint64_t) seed : 126u);
    // A linear ramp covers the bars at the mean of its two tempi.
    const double meanTempo = tempoTo > 0.0 ? 0.5 * (tempo + tempoTo) : tempo;
    const auto samples = (std::int64_t) std::ceil ((double) bars * 4.0 * 60.0 / meanTempo * sampleRate - 1.0e-6);
    host.render (samples, tempoTo);
    host.finish();

    if (! wavPath.empty())
        if (const auto problem = host.writeWav (juce::File::getCurrentWorkingDirectory().getChildFile (wavPath)); problem.isNotEmpty())
            return fail (problem.toStdString());
    if (! midiPath.empty())
        if (const auto problem = host.writeMidiFile (juce::File::getCurrentWorkingDirectory().getChildFile (midiPath)); problem.isNotEmpty())
            return fail (problem.toStdString());
    if (! eventsPath.empty())
        if (const auto problem = host.writeEvents (juce::File::getCurrentWorkingDirectory().getChildFile (eventsPath)); problem.isNotEmpty())
            return fail (problem.toStdString());
    if (! stemsPath.empty())
        if (const auto problem = host.writeStems (juce::File::getCurrentWorkingDirectory().getChildFile (stemsPath)); problem.isNotEmpty())
            return fail (problem.toStdString());
    if (! stateOut.empty())
        if (const auto problem = saveState (host.processor(), juce::File::getCurrentWorkingDirectory().getChildFile (stateOut)); problem.isNotEmpty())
            return fail (problem.toStdString());

    const double seconds = (double) host.position() / sampleRate;
    const double cpu = host.processSeconds();
    // The meters read the rendered audio the way a mastering engineer's would:
    // integrated loudness (gated, K-weighted), the sample peak and the true
    // peak (4x oversampled).
    grum::LoudnessMeter meter (sampleRate, 2);
    meter.process (host.audio.getReadPointer (0), host.audio.getReadPointer (1), (int) host.position());
    grum::TruePeakMeter truePeak;
    truePeak.process (host.audio.getReadPointer (0), host.audio.getReadPointer (1), (int) host.position());
    const auto decibels = [] (double db, const char* unit, const char* none) {
        std::ostringstream text;
        if (std::isfinite (db))
            text << std::fixed << std::setprecision (1) << db << ' ' << unit;
        else
            text << none;
        return text.str();
    };
    std::ostringstream ramp;
    if (tempoTo > 0.0)
        ramp << std::fixed << std::setprecision (1) << " to " << tempoTo;
    const std::string tempoRamp = ramp.str();
    out << std::fixed << std::setprecision (3) << "audio " << seconds << " s (" << host.position() << " samples at "
        << std::setprecision (0) << sampleRate << " Hz, bars " << startBar << "-" << startBar + bars - 1 << " at "
        << std::setprecision (1) << tempo << tempoRamp << " BPM)\n"
        << std::setprecision (3) << "cpu " << cpu << " s in processBlock, "
        << std::setprecision (1) << (cpu > 0.0 ? seconds / cpu : 0.0) << "x real time\n"
        << "peak " << decibels (meter.samplePeakDb(), "dBFS", "silent") << "\n"
        << "true peak " << decibels (truePeak.truePeakDb(), "dBTP", "silent") << "\n"
        << "loudness " << decibels (meter.integratedLufs(), "LUFS", "none (nothing above the -70 LUFS gate)") << "\n";
    grum::StereoImage image (sampleRate);
    image.process (host.audio.getReadPointer (0), host.audio.getReadPointer (1), (int) host.position());
    out << std::setprecision (3) << "stereo side/mid " << decibels (image.sideToMidDb(), "dB", "-inf dB (mono)")
        << ", correlation " << image.correlation() << "; below 120 Hz side/mid "
        << decibels (image.lowSideToMidDb(), "dB", "-inf dB (mono)") << ", correlation " << image.lowCorrelation() << "\n";
    if (! stemsPath.empty())
    {
        // Each track alone as it plays in this render (before the pump and the
        // output stage), and how far it sits from KICK: the mix's balance.
        double kick = 0.0;
        for (int s = 0; s < grum::OfflineHost::kStems; ++s)
        {
            grum::LoudnessMeter stemMeter (sampleRate, 2);
            const auto& stem = host.stems[s];
            stemMeter.process (stem.getReadPointer (0), stem.getReadPointer (1), stem.getNumSamples());
            const double lufs = stemMeter.integratedLufs();
            if (s == 0)
                kick = lufs;
            out << "stem " << (s < grum::kNumLanes ? grum::laneName (s) : "ECHO") << ' '
                << decibels (lufs, "LUFS", "silent");
            if (s < grum::kNumLanes)
                out << " [" << host.processor().laneSoundName (s) << "]";
            if (s > 0 && std::isfinite (lufs) && std::isfinite (kick))
                out << std::showpos << " (" << std::setprecision (1) << lufs - kick << " LU from KICK)" << std::noshowpos;
            out << "\n";
        }
    }
    if (! eventsPath.empty())
        out << "events " << host.events.size() << "\n";
    if (! midiPath.empty())
        out << "midi messages " << host.midi.size() << "\n";
    return 0;
}

} // namespace cli
