/*
 * Writes and reads Standard MIDI Files. A TrackOut gathers timed messages (channel, meta, tempo,
 * time signature) as raw bytes. write() stably sorts each track by tick, turns ticks into
 * variable-length deltas, ends the track with an end-of-track at endTick, and frames everything in
 * MThd/MTrk chunks; writeFile() puts the bytes on disk. read() walks a byte buffer with a bounded
 * Cursor, unwraps RIFF RMID, pairs note-ons with note-offs per channel and key, gathers tempo
 * changes and track names, and converts ticks to beats; readFile() loads a file of at most 16 MB
 * and hands it to read().
 */
#include "midi/Smf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

namespace grum::smf
{

//==============================================================================
void TrackOut::channel (std::int64_t tick, std::uint8_t status, std::uint8_t d1, std::uint8_t d2)
{
    // Data bytes are masked to 7 bits so a value above 127 can never be read back as a status
    // byte; the status byte is stored as given.
    events.push_back ({ tick, { status, (std::uint8_t) (d1 & 0x7F), (std::uint8_t) (d2 & 0x7F) } });
}

void TrackOut::meta (std::int64_t tick, std::uint8_t type, const std::string& data)
{
    TimedBytes e;
    e.tick = tick;
    e.bytes = { 0xFF, type };
    // Variable-length size, most significant group first.
    std::uint8_t groups[5];
    int n = 0;
    auto size = (std::uint32_t) data.size();
    do
    {
        groups[n++] = (std::uint8_t) (size & 0x7F);
        size >>= 7;
    } while (size > 0 && n < 5);
    for (int i = n - 1; i >= 0; --i)
        e.bytes.push_back ((std::uint8_t) (groups[i] | (i > 0 ? 0x80 : 0)));
    e.bytes.insert (e.bytes.end(), data.begin(), data.end());
    events.push_back (std::move (e));
}

void TrackOut::tempo (std::int64_t tick, double bpm)
{
    // Example: 126 bpm gives 60000000 / 126 = 476190 microseconds per quarter. The clamp keeps the
    // value within the three bytes a tempo event carries; a bpm below 1 is treated as 1, and its
    // 60000000 is clamped to 0xFFFFFF.
    const auto micros = (std::uint32_t) std::clamp (std::lround (60000000.0 / std::max (bpm, 1.0)), 1L, 0xFFFFFFL);
    const char data[3] = { (char) ((micros >> 16) & 0xFF), (char) ((micros >> 8) & 0xFF), (char) (micros & 0xFF) };
    meta (tick, 0x51, std::string (data, 3));
}

void TrackOut::timeSignature (std::int64_t tick, int numerator, int denominator)
{
    // The denominator is stored as a power of two: 4 gives 2 and 8 gives 3; a denominator that is
    // not a power of two rounds up (6 gives 3), capped at 7.
    int power = 0;
    while ((1 << power) < denominator && power < 7)
        ++power;
    const char data[4] = { (char) numerator, (char) power, 24, 8 };
    meta (tick, 0x58, std::string (data, 4));
}

namespace
{
void put32 (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Big-endian, most significant byte first, as every SMF size field is.
    for (int s = 24; s >= 0; s -= 8)
        out.push_back ((std::uint8_t) ((v >> s) & 0xFF));
}

void putVarLen (std::vector<std::uint8_t>& out, std::uint64_t v)
{
    // Four 7-bit groups hold at most 28 bits, so larger deltas are clamped. Example: 960 becomes
    // 0x87 0x40.
    v = std::min<std::uint64_t> (v, 0x0FFFFFFF); // the largest delta a file can carry
    std::uint8_t groups[4];
    int n = 0;
    do
    {
        groups[n++] = (std::uint8_t) (v & 0x7F);
        v >>= 7;
    } while (v > 0 && n < 4);
    for (int i = n - 1; i >= 0; --i)
        out.push_back ((std::uint8_t) (groups[i] | (i > 0 ? 0x80 : 0)));
}
} // namespace

std::vector<std::uint8_t> write (int ticksPerQuarter, const std::vector<TrackOut>& tracks, std::int64_t endTick)
{
    std::vector<std::uint8_t> out;
    out.reserve (1024);
    const char head[] = "MThd";
    out.insert (out.end(), head, head + 4);
    put32 (out, 6);
    // Format 0 for exactly one track, otherwise 1 (including zero tracks).
    const int format = tracks.size() == 1 ? 0 : 1;
    out.push_back (0);
    out.push_back ((std::uint8_t) format);
    out.push_back ((std::uint8_t) ((tracks.size() >> 8) & 0xFF));
    out.push_back ((std::uint8_t) (tracks.size() & 0xFF));
    // The top bit is cleared so the division always reads as ticks per quarter, never as SMPTE.
    out.push_back ((std::uint8_t) ((ticksPerQuarter >> 8) & 0x7F));
    out.push_back ((std::uint8_t) (ticksPerQuarter & 0xFF));

    std::vector<const TimedBytes*> order;
    for (const auto& track : tracks)
    {
        order.clear();
        for (const auto& e : track.events)
            order.push_back (&e);
        // A stable sort keeps events of the same tick in the order they were added, so a note-off
        // added before a note-on at the same tick stays first.
        std::stable_sort (order.begin(), order.end(), [] (auto* a, auto* b) { return a->tick < b->tick; });

        std::vector<std::uint8_t> body;
        body.reserve (track.events.size() * 4 + 8);
        std::int64_t now = 0;
        for (auto* e : order)
        {
            // A tick before the running time (such as a negative tick on the first event) is
            // raised to it, so a delta is never negative.
            const std::int64_t tick = std::max<std::int64_t> (e->tick, now);
            putVarLen (body, (std::uint64_t) (tick - now));
            body.insert (body.end(), e->bytes.begin(), e->bytes.end());
            now = tick;
        }
        // The end-of-track lands at endTick, or right after the last event when endTick is
        // earlier.
        putVarLen (body, (std::uint64_t) std::max<std::int64_t> (0, endTick - now));
        body.push_back (0xFF);
        body.push_back (0x2F);
        body.push_back (0x00);

        const char name[] = "MTrk";
        out.insert (out.end(), name, name + 4);
        // The chunk length is only known once the body is complete, which is why the body is built
        // in its own vector first.
        put32 (out, (std::uint32_t) body.size());
        out.insert (out.end(), body.begin(), body.end());
    }
    return out;
}

WriteResult writeFile (const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    if (! file)
        return WriteResult::cannotOpen;
    file.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    file.close();
    // Checking the stream after close() also catches errors raised while flushing.
    return file ? WriteResult::ok : WriteResult::cannotWrite;
}

//==============================================================================
namespace
{
// A bounded reader: every read checks the end, and a failed read sets `bad`.
struct Cursor
{
    const std::uint8_t* p;
    const std::uint8_t* end;
    bool bad = false;

    bool atEnd() const { return p >= end; }
    std::uint8_t byte()
    {
        // Reading past the end yields 0 and sets bad instead of failing, so callers can read a run
        // of fields and check bad once.
        if (p >= end)
        {
            bad = true;
            return 0;
        }
        return *p++;
    }
    std::uint32_t be (int bytes)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | byte();
        return v;
    }
    std::uint32_t varLen()
    {
        std::uint32_t v = 0;
        // The reading side of putVarLen: at most four groups, most significant first.
        for (int i = 0; i < 4; ++i)
        {
            const std::uint8_t b = byte();
            v = (v << 7) | (b & 0x7F);
            if ((b & 0x80) == 0)
                return v;
        }
        bad = true; // more than four groups is not a MIDI number
        return v;
    }
    bool skip (std::size_t n)
    {
        // An overlong skip leaves the cursor at the end, so any loop checking atEnd() stops.
        if ((std::size_t) (end - p) < n)
        {
            bad = true;
            p = end;
            return false;
        }
        p += n;
        return true;
    }
};

struct RawNote
{
    // The track index and the channel (1 to 16) are the file's; on and off are absolute ticks
    // within the track.
    int track, channel, note, velocity;
    std::int64_t on, off;
};

struct TempoChange
{
    std::int64_t tick;
    double microsPerQuarter;
};
} // namespace

std::string read (const std::uint8_t* data, std::size_t size, FileContents& out)
{
    // Fourteen bytes is the smallest complete MThd chunk: its id, its length and six bytes of
    // header.
    if (data == nullptr || size < 14)
        return "too short to be a MIDI file";
    Cursor c { data, data + size };

    // A RIFF-wrapped file (RMID) carries the same chunks after its header.
    if (size >= 20 && std::equal (data, data + 4, "RIFF") && std::equal (data + 8, data + 12, "RMID"))
    {
        // Skips the RIFF id, its size and the RMID form, then walks sub-chunks (each padded to an
        // even length) until the one whose contents are the MIDI data. If none is found, the MThd
        // check below fails.
        c.skip (12);
        while (! c.atEnd())
        {
            const std::uint32_t id = c.be (4);
            const std::uint32_t length = c.be (4);
            if (c.bad)
                return "a RIFF MIDI file without its data";
            if (id == 0x64617461) // "data"
                break;
            if (! c.skip (length + (length & 1)))
                return "a RIFF MIDI file without its data";
        }
    }

    if (c.be (4) != 0x4D546864) // "MThd"
        return "not a Standard MIDI File";
    const std::uint32_t headerLength = c.be (4);
    if (c.bad || headerLength < 6)
        return "a damaged MIDI header";
    const int format = (int) c.be (2);
    const int declaredTracks = (int) c.be (2);
    const std::uint32_t division = c.be (2);
    // A header longer than six bytes carries extra fields, which are skipped.
    c.skip (headerLength - 6);
    if (c.bad)
        return "a damaged MIDI header";
    if (format > 2)
        return "an unknown MIDI file format";
    if (division == 0)
        return "a MIDI file without a time division";

    // Ticks per quarter, or SMPTE frames x ticks per frame (then a tick is a
    // fixed time, and the positions are read at the file's first tempo).
    const bool smpte = (division & 0x8000) != 0;
    double ticksPerQuarter = (double) division;
    double ticksPerSecond = 0.0;
    if (smpte)
    {
        // The high byte holds the frame rate as a negative number. Example: division 0xE728 gives
        // 256 - 0xE7 = 25 fps and 40 ticks per frame, so 1000 ticks per second; 29 fps is taken as
        // 29.97.
        const int fps = 256 - (int) ((division >> 8) & 0xFF);
        const int perFrame = (int) (division & 0xFF);
        if (fps <= 0 || perFrame <= 0)
            return "a MIDI file without a time division";
        ticksPerSecond = (fps == 29 ? 29.97 : (double) fps) * perFrame;
    }

    std::vector<RawNote> notes;
    std::vector<TempoChange> tempos;
    std::vector<std::string> names;
    std::int64_t lastTick = 0;
    int track = 0;

    while (! c.atEnd() && track < 65536)
    {
        const std::uint32_t id = c.be (4);
        const std::uint32_t length = c.be (4);
        if (c.bad)
            break;
        // A chunk whose stated length runs past the data is read up to the end only when it is a
        // track; any other kind stops the reading.
        if ((std::size_t) (c.end - c.p) < length)
        {
            // A last chunk cut short: read what is there, as players do.
            if (id != 0x4D54726B)
                break;
        }
        const std::uint8_t* chunkEnd = c.p + std::min<std::size_t> (length, (std::size_t) (c.end - c.p));
        if (id != 0x4D54726B) // not "MTrk": some other chunk, skipped
        {
            c.p = chunkEnd;
            continue;
        }

        // The track gets its own cursor bounded by the chunk's end, so a damaged track cannot read
        // into the next chunk.
        Cursor t { c.p, chunkEnd };
        c.p = chunkEnd;
        names.emplace_back();
        std::int64_t tick = 0;
        std::uint8_t running = 0;
        // Notes sounding per channel and key: their starts and velocities (a
        // key struck again before its note-off starts a second, stacked note).
        std::map<int, std::vector<std::pair<std::int64_t, int>>> open;

        while (! t.atEnd() && ! t.bad)
        {
            // Deltas accumulate into absolute ticks within this track.
            tick += t.varLen();
            if (t.bad)
                break;
            std::uint8_t status = t.byte();
            if (status < 0x80)
            {
                if (running == 0)
                    break; // data without a status: the rest of the track is unreadable
                --t.p;     // running status: this byte is the first data byte
                status = running;
            }
            if (status == 0xFF)
            {
                const std::uint8_t type = t.byte();
                const std::uint32_t n = t.varLen();
                // The payload length is checked against the chunk before any meta data is read.
                if (t.bad || (std::size_t) (t.end - t.p) < n)
                    break;
                // Only the track's first name is kept, cut to 64 bytes.
                if (type == 0x03 && names.back().empty())
                    names.back().assign (reinterpret_cast<const char*> (t.p), std::min<std::size_t> (n, 64));
                else if (type == 0x51 && n == 3)
                {
                    const double micros = (double) ((t.p[0] << 16) | (t.p[1] << 8) | t.p[2]);
                    // A tempo of zero is ignored, so no later division by the tempo can be by
                    // zero.
                    if (micros > 0.0)
                        tempos.push_back ({ tick, micros });
                }
                t.p += n;
                if (type == 0x2F)
                    break;
                continue;
            }
            if (status == 0xF0 || status == 0xF7)
            {
                const std::uint32_t n = t.varLen();
                if (! t.skip (n))
                    break;
                // A SysEx cancels running status, so data bytes after it with no status of their
                // own end the track.
                running = 0;
                continue;
            }
            if (status >= 0xF0)
                break; // system messages other than SysEx do not belong in a file

            running = status;
            const int kind = status & 0xF0;
            const int channel = (status & 0x0F) + 1;
            const int d1 = t.byte() & 0x7F;
            // Program change and channel pressure carry only one data byte.
            const int d2 = (kind == 0xC0 || kind == 0xD0) ? 0 : (t.byte() & 0x7F);
            if (t.bad)
                break;
            lastTick = std::max (lastTick, tick);

            // Example: channel 10, note 36 gives key 1316, which splits back into 1316 / 128 = 10
            // and 1316 % 128 = 36.
            const int key = channel * 128 + d1;
            // A note-on with velocity 0 counts as a note-off. The oldest open note on that key
            // closes first, and a note-off with no open note is ignored.
            if (kind == 0x90 && d2 > 0)
                open[key].push_back ({ tick, d2 });
            else if (kind == 0x80 || kind == 0x90)
            {
                auto found = open.find (key);
                if (found != open.end() && ! found->second.empty())
                {
                    const auto [on, velocity] = found->second.front();
                    found->second.erase (found->second.begin());
                    notes.push_back ({ track, channel, d1, velocity, on, tick });
                }
            }
        }
        lastTick = std::max (lastTick, tick);
        // Notes never ended last to the end of their track.
        for (auto& [key, list] : open)
            for (auto& [on, velocity] : list)
                notes.push_back ({ track, key / 128, key % 128, velocity, on, std::max (tick, on) });
        ++track;
    }

    if (track == 0)
        return "a MIDI file without tracks";
    (void) declaredTracks; // the chunks found count, not the header's claim

    // Tick to beat. With ticks per quarter a beat is a fixed number of ticks
    // whatever the tempo; with SMPTE time the file's first tempo gives beats.
    std::stable_sort (tempos.begin(), tempos.end(), [] (auto& a, auto& b) { return a.tick < b.tick; });
    // With no tempo event, 500000 microseconds per quarter (120 bpm) is used.
    const double firstMicros = tempos.empty() ? 500000.0 : tempos.front().microsPerQuarter;
    auto beatOf = [&] (std::int64_t tick) {
        if (! smpte)
            return (double) tick / ticksPerQuarter;
        // With SMPTE, ticks become seconds and then quarters at the first tempo.
        return (double) tick / ticksPerSecond * 1.0e6 / firstMicros;
    };

    // The tempo hint: the tempo in force for the most beats (a tempo map of a
    // loop usually holds one tempo, perhaps with a ramp at its end).
    std::map<long, double> beatsAtTempo;
    // Keeps the last tempo's stretch from being empty when the file holds only events at tick 0.
    const std::int64_t endTick = std::max<std::int64_t> (lastTick, 1);
    for (std::size_t i = 0; i < tempos.size(); ++i)
    {
        const std::int64_t from = tempos[i].tick;
        const std::int64_t to = i + 1 < tempos.size() ? tempos[i + 1].tick : endTick;
        if (to > from)
            beatsAtTempo[std::lround (60000000.0 / tempos[i].microsPerQuarter)] += beatOf (to) - beatOf (from);
    }
    // Entries come out in ascending bpm and only a larger count replaces the choice, so a tie
    // keeps the slower tempo.
    double bpm = 120.0, most = -1.0;
    for (auto& [tempo, beats] : beatsAtTempo)
        if (beats > most)
        {
            most = beats;
            bpm = (double) tempo;
        }
    // All tempo changes lie at or after the end of the notes, so the first one stands.
    if (beatsAtTempo.empty() && ! tempos.empty())
        bpm = std::round (60000000.0 / tempos.front().microsPerQuarter);

    // Notes are ordered by start tick, then by track; a stable sort keeps file order among the
    // rest.
    std::stable_sort (notes.begin(), notes.end(),
                      [] (const RawNote& a, const RawNote& b) { return a.on != b.on ? a.on < b.on : a.track < b.track; });

    FileContents r;
    r.format = format;
    r.trackCount = track;
    r.trackNames = std::move (names);
    r.bpm = bpm;
    r.lengthBeats = beatOf (lastTick);
    r.notes.reserve (notes.size());
    for (const auto& n : notes)
        r.notes.push_back ({ n.track, n.channel, n.note, n.velocity, beatOf (n.on), beatOf (n.off) - beatOf (n.on) });
    // out is only replaced on success; a failed read leaves it as it was.
    out = std::move (r);
    return {};
}

std::string readFile (const std::string& path, FileContents& out)
{
    std::ifstream file (path, std::ios::binary);
    if (! file)
        return "cannot open " + path;
    // Loops are small; a file of more than 16 MB is not one.
    file.seekg (0, std::ios::end);
    const auto size = (std::streamoff) file.tellg();
    // 16 << 20 bytes is 16 MB; a negative size means tellg() failed.
    if (size < 0 || size > (16 << 20))
        return "not a MIDI loop (too large): " + path;
    file.seekg (0);
    std::vector<std::uint8_t> bytes ((std::size_t) size);
    file.read (reinterpret_cast<char*> (bytes.data()), size);
    if (! file)
        return "cannot read " + path;
    return read (bytes.data(), bytes.size(), out);
}

} // namespace grum::smf
