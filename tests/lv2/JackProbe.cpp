// A JACK client that plays the part of a DAW's transport and its recorder:
// it is the timebase master (a set tempo in 4/4), waits until something is
// connected to its inputs, rolls the transport from frame 0 and records what
// arrives, stamped with the transport frame of every cycle. Then it reports
// the peak and the first onset and says whether the onset lies on a beat.
//
//   grum_jack_probe BPM SECONDS        (JACK_DEFAULT_SERVER picks the server)
//   grum_jack_probe BPM SECONDS free   records from the first cycle after the
//                                      connection, whatever the transport does,
//                                      and asks only that it is audible (a
//                                      client with a clock of its own)
//
// A take in which the server reports an xrun (a client that did not finish
// its cycle in time, as happens on a loaded machine) has lost audio and
// proves nothing either way: it is taken again, up to three times.
//
// Exit status 0: audible and on the beat; 1: not; 2: JACK trouble.

#include <jack/jack.h>
#include <jack/transport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Probe
{
    jack_client_t* client = nullptr;
    jack_port_t* in[2] {};
    double bpm = 126.0;
    std::vector<float> recorded[2]; // indexed by transport frame
    std::atomic<bool> recording { false };
    bool free = false;
    long long freeFrame = 0; // counted in the process callback; reset only while not recording
    std::atomic<long long> framesSeen { 0 };
    std::atomic<int> xruns { 0 };
};

int xrun (void* arg)
{
    static_cast<Probe*> (arg)->xruns.fetch_add (1);
    return 0;
}

int process (jack_nframes_t nframes, void* arg)
{
    auto& p = *static_cast<Probe*> (arg);
    if (! p.recording.load())
        return 0;
    jack_position_t pos;
    if (jack_transport_query (p.client, &pos) != JackTransportRolling && ! p.free)
        return 0;
    if (p.free)
    {
        pos.frame = (jack_nframes_t) p.freeFrame;
        p.freeFrame += nframes;
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (p.in[ch], nframes));
        auto& out = p.recorded[ch];
        for (jack_nframes_t i = 0; i < nframes; ++i)
            if (pos.frame + i < out.size())
                out[pos.frame + i] = in[i];
    }
    p.framesSeen.store ((long long) pos.frame + nframes);
    return 0;
}

// Bars and beats at a constant tempo in 4/4, counted from frame 0.
void timebase (jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int, void* arg)
{
    const auto& p = *static_cast<Probe*> (arg);
    const double ticksPerBeat = 1920.0;
    const double beats = (double) pos->frame / pos->frame_rate * p.bpm / 60.0;
    const auto wholeBeats = (long long) std::floor (beats);
    pos->valid = JackPositionBBT;
    pos->beats_per_bar = 4.0f;
    pos->beat_type = 4.0f;
    pos->ticks_per_beat = ticksPerBeat;
    pos->beats_per_minute = p.bpm;
    pos->bar = (int32_t) (wholeBeats / 4) + 1;
    pos->beat = (int32_t) (wholeBeats % 4) + 1;
    pos->tick = (int32_t) ((beats - (double) wholeBeats) * ticksPerBeat);
    pos->bar_start_tick = (double) (wholeBeats - wholeBeats % 4) * ticksPerBeat; // the bar's first beat
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 && ! (argc == 4 && std::string (argv[3]) == "free"))
    {
        std::fprintf (stderr, "usage: grum_jack_probe BPM SECONDS [free]\n");
        return 2;
    }
    Probe p;
    p.free = argc == 4;
    p.bpm = std::atof (argv[1]);
    const double seconds = std::atof (argv[2]);

    jack_status_t status {};
    p.client = jack_client_open ("grumprobe", JackNoStartServer, &status);
    if (p.client == nullptr)
    {
        std::fprintf (stderr, "probe: no JACK server (status 0x%x)\n", (unsigned) status);
        return 2;
    }
    const double rate = jack_get_sample_rate (p.client);
    const auto length = (size_t) (seconds * rate);
    for (auto& r : p.recorded)
        r.assign (length, 0.0f);
    p.in[0] = jack_port_register (p.client, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    p.in[1] = jack_port_register (p.client, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (p.in[0] == nullptr || p.in[1] == nullptr || jack_set_process_callback (p.client, process, &p) != 0
        || jack_set_timebase_callback (p.client, 0, timebase, &p) != 0
        || jack_set_xrun_callback (p.client, xrun, &p) != 0 || jack_activate (p.client) != 0)
    {
        std::fprintf (stderr, "probe: cannot set up the JACK client\n");
        return 2;
    }

    // The plug-in's outputs are connected from outside; wait for them.
    using namespace std::chrono;
    const auto giveUp = steady_clock::now() + 20s;
    while (jack_port_connected (p.in[0]) == 0 || jack_port_connected (p.in[1]) == 0)
    {
        if (steady_clock::now() > giveUp)
        {
            std::fprintf (stderr, "probe: nothing was connected\n");
            return 2;
        }
        std::this_thread::sleep_for (20ms);
    }

    for (int take = 1; take <= 3; ++take)
    {
        jack_transport_stop (p.client);
        jack_transport_locate (p.client, 0);
        std::this_thread::sleep_for (500ms);
        for (auto& r : p.recorded)
            std::fill (r.begin(), r.end(), 0.0f);
        p.framesSeen.store (0);
        p.xruns.store (0);
        p.freeFrame = 0; // the process thread is idle while not recording
        p.recording.store (true);
        jack_transport_start (p.client);
        const auto takeEnds = steady_clock::now() + seconds * 1s + 10s;
        while (p.framesSeen.load() < (long long) length && steady_clock::now() < takeEnds)
            std::this_thread::sleep_for (20ms);
        p.recording.store (false);
        jack_transport_stop (p.client);
        if (p.xruns.load() == 0)
            break;
        std::printf ("take %d: %d xruns, taken again\n", take, p.xruns.load());
    }
    jack_deactivate (p.client);
    jack_client_close (p.client);

    if (p.framesSeen.load() < (long long) length)
    {
        std::fprintf (stderr, "probe: the transport rolled only %lld of %zu frames\n", p.framesSeen.load(), length);
        return 2;
    }

    float peak = 0.0f;
    long long onset = -1;
    for (size_t i = 0; i < length; ++i)
        for (const auto& r : p.recorded)
        {
            peak = std::max (peak, std::abs (r[i]));
            if (onset < 0 && std::abs (r[i]) > 1.0e-4f)
                onset = (long long) i;
        }
    const double samplesPerBeat = rate * 60.0 / p.bpm;
    const double offBeat = onset < 0 ? 1.0e9 : std::abs (onset - std::round (onset / samplesPerBeat) * samplesPerBeat);
    std::printf ("rate %.0f Hz, %.0f BPM, %zu frames recorded, %d xruns, peak %.1f dBFS, first onset at frame %lld (%.1f samples from a beat)\n",
                 rate, p.bpm, length, p.xruns.load(), 20.0 * std::log10 (std::max (peak, 1.0e-9f)), onset, offBeat);
    const bool audible = peak > 0.01f; // -40 dBFS
    const bool onTheBeat = p.free || offBeat <= 2.0;
    return audible && onTheBeat ? 0 : 1;
}
