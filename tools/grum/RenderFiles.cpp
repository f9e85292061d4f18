/*
 * Implements the sink that the offline render feeds block by block. Each mix block goes to the
 * meters and then to an optional 24-bit WAV, and each stem goes to its own loudness meter and
 * 32-bit WAV. MIDI messages go into a single Standard MIDI File track written by hand, and played
 * events go into a tab-separated text file. open() must run before the first block, because it
 * creates every writer and stream and writes the MIDI header; close() must run after the last
 * block to finish the WAV headers and patch the MIDI track length. Write errors only set
 * writeFailed during the render and are reported once by close().
 */
#include "RenderFiles.h"

#include <cmath>
#include <cstdio>

namespace cli
{

namespace
{
// This value is both the header's division field and the factor in every sample-to-tick conversion
// in midi() and close(), so changing it rescales both together.
constexpr int kTicks = 960; // per quarter note

// A stream that writes `file` from its start. A file that exists is
// truncated, not deleted, so that a device such as /dev/null stays.
std::unique_ptr<juce::FileOutputStream> openFromStart (const juce::File& file)
{
    if (file.isDirectory())
        return nullptr;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return nullptr;
    // A JUCE FileOutputStream appends to an existing file. Rewinding and truncating drops the old
    // bytes, so a shorter render leaves no tail from an earlier one.
    if (stream->getPosition() > 0)
    {
        stream->setPosition (0);
        (void) stream->truncate();
    }
    return stream;
}

// Writes the low `bytes` bytes of v, most significant first; for example v = 960 with bytes = 2
// gives 0x03 0xC0.
void writeBigEndian (juce::OutputStream& out, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.writeByte ((char) ((v >> (8 * i)) & 0xff));
}

// Writes a MIDI variable-length quantity: 7 bits per byte, most significant group first, with the
// top bit set on every byte but the last. For example, 200 fills the buffer with 0x48 then 0x81,
// which are written in reverse as 0x81 0x48. Ten bytes cover any 64-bit value.
void writeVarLength (juce::OutputStream& out, std::uint64_t v)
{
    std::uint8_t bytes[10];
    int n = 0;
    bytes[n++] = (std::uint8_t) (v & 0x7f);
    while ((v >>= 7) != 0)
        bytes[n++] = (std::uint8_t) ((v & 0x7f) | 0x80);
    while (n > 0)
        out.writeByte ((char) bytes[--n]);
}

std::unique_ptr<juce::AudioFormatWriter> wavWriter (const juce::File& file, double rate, int bits)
{
    auto stream = openFromStart (file);
    if (stream == nullptr)
        return nullptr;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, bits, {}, 0));
    // The writer takes the stream only on success; otherwise `stream` still owns it and closes it
    // on return.
    if (writer != nullptr)
        (void) stream.release(); // the writer owns it now
    return writer;
}
} // namespace

//==============================================================================
RenderMeters::RenderMeters (double sampleRate)
    : loudness (sampleRate, 2), image (sampleRate), spectrum (sampleRate),
      stemLoudness { grum::LoudnessMeter (sampleRate, 2), grum::LoudnessMeter (sampleRate, 2), grum::LoudnessMeter (sampleRate, 2),
                     grum::LoudnessMeter (sampleRate, 2), grum::LoudnessMeter (sampleRate, 2), grum::LoudnessMeter (sampleRate, 2),
                     grum::LoudnessMeter (sampleRate, 2) }
{
}

// Only mix blocks reach these four meters; stems reach only stemLoudness.
void RenderMeters::mix (const float* left, const float* right, int n) noexcept
{
    loudness.process (left, right, n);
    truePeak.process (left, right, n);
    image.process (left, right, n);
    spectrum.process (left, right, n);
}

void RenderMeters::stem (int s, const float* left, const float* right, int n) noexcept
{
    // s must be 0 to kStems - 1, because the index is used as given.
    stemLoudness[(size_t) s].process (left, right, n);
}

//==============================================================================
RenderFiles::RenderFiles (double sampleRate, double midiTempo) : meters (sampleRate), rate (sampleRate), tempo (midiTempo) {}

// Finishes the files even when the caller never called close(); any error message is dropped here.
// A second close() finds nothing left to finish.
RenderFiles::~RenderFiles() { (void) close(); }

// Paths resolve against the current working directory. The first failure returns at once, and
// files opened before it stay open until close().
std::string RenderFiles::open (const RenderPaths& paths)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto at = [&cwd] (const std::string& path) { return cwd.getChildFile (juce::String::fromUTF8 (path.c_str())); };
    if (! paths.wav.empty())
    {
        mixWriter = wavWriter (at (paths.wav), rate, 24);
        if (mixWriter == nullptr)
            return "cannot write " + at (paths.wav).getFullPathName().toStdString();
    }
    if (! paths.stems.empty())
    {
        const auto folder = at (paths.stems);
        if (! folder.isDirectory() && ! folder.createDirectory())
            return "cannot make the folder " + folder.getFullPathName().toStdString();
        for (int s = 0; s < grum::OfflineHost::kStems; ++s)
        {
            // Stem s is named by its 1-based number and its lane name, for example s = 0 gives
            // "1_" + laneName (0) + ".wav". Any stem at or past kNumLanes is named EKO.
            const juce::String name = juce::String (s + 1) + "_"
                + (s < grum::kNumLanes ? juce::String (grum::laneName (s)) : juce::String ("EKO")) + ".wav";
            const auto file = folder.getChildFile (name);
            stemWriters[(size_t) s] = wavWriter (file, rate, 32);
            if (stemWriters[(size_t) s] == nullptr)
                return "cannot write " + file.getFullPathName().toStdString();
        }
    }
    if (! paths.midi.empty())
    {
        midiFile = at (paths.midi);
        midiStream = openFromStart (midiFile);
        if (midiStream == nullptr)
            return "cannot write " + midiFile.getFullPathName().toStdString();
        // Format 1, one track, 960 ticks per quarter; the track's length is
        // written when it closes.
        auto& out = *midiStream;
        // Header: "MThd", chunk length 6, format 1, one track, division 960. The 4 bytes after
        // "MTrk" are a placeholder length, and midiTrackStart records where they are so that
        // close() can patch them.
        out.write ("MThd", 4);
        writeBigEndian (out, 6, 4);
        writeBigEndian (out, 1, 2);
        writeBigEndian (out, 1, 2);
        writeBigEndian (out, kTicks, 2);
        out.write ("MTrk", 4);
        midiTrackStart = out.getPosition();
        writeBigEndian (out, 0, 4);
        // Tempo meta data is microseconds per quarter: at 126 BPM, 60000000 / 126 = 476190.48,
        // which rounds to 476190 and is stored in three big-endian bytes.
        const auto microseconds = (std::uint32_t) std::lround (60000000.0 / tempo);
        // Two meta events at delta 0: set tempo (FF 51 03) and time signature (FF 58 04) with 4/4
        // (denominator 2^2), 24 clocks per click and 8 thirty-seconds per quarter.
        const std::uint8_t meta[] = { 0x00, 0xff, 0x51, 0x03, (std::uint8_t) (microseconds >> 16),
                                      (std::uint8_t) (microseconds >> 8), (std::uint8_t) microseconds,
                                      0x00, 0xff, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08 };
        out.write (meta, sizeof meta);
    }
    if (! paths.events.empty())
    {
        eventFile = at (paths.events);
        eventStream = openFromStart (eventFile);
        if (eventStream == nullptr)
            return "cannot write " + eventFile.getFullPathName().toStdString();
    }
    return {};
}

// Only the first failing path is kept; later failures just leave the flag set.
void RenderFiles::failed (const juce::File& file)
{
    if (! writeFailed)
        failedPath = file.getFullPathName().toStdString();
    writeFailed = true;
}

void RenderFiles::audio (const float* left, const float* right, int n)
{
    meters.mix (left, right, n);
    const float* channels[] = { left, right };
    // A failed WAV write sets the flag without a path, so close() reports the general part-way
    // message.
    if (mixWriter != nullptr && ! mixWriter->writeFromFloatArrays (channels, 2, n))
        writeFailed = true;
}

void RenderFiles::stem (int s, const float* left, const float* right, int n)
{
    meters.stem (s, left, right, n);
    const float* channels[] = { left, right };
    auto& writer = stemWriters[(size_t) s];
    if (writer != nullptr && ! writer->writeFromFloatArrays (channels, 2, n))
        writeFailed = true;
}

void RenderFiles::midi (const grum::PlayedMidi& m)
{
    // The count includes messages sent while no MIDI file is being written.
    ++midiCount;
    if (midiStream == nullptr)
        return;
    // Samples to ticks: sample / rate gives seconds, times tempo / 60 gives quarters, and times
    // 960 gives ticks. For example, sample 24000 at 48000 Hz and 120 BPM gives 0.5 s, one quarter,
    // 960 ticks.
    const auto tick = (std::int64_t) std::llround ((double) m.sample / rate * tempo / 60.0 * kTicks);
    // A message earlier than the last one written gets delta 0, so it lands at lastTick. lastTick
    // only moves forward, so deltas always count from the latest tick in the file.
    writeVarLength (*midiStream, (std::uint64_t) std::max<std::int64_t> (0, tick - lastTick));
    lastTick = std::max (lastTick, tick);
    // The length comes from the status byte and is clamped to 1-3, so at most three bytes of
    // m.bytes are written.
    const int length = juce::MidiMessage::getMessageLengthFromFirstByte (m.bytes[0]);
    midiStream->write (m.bytes, (size_t) juce::jlimit (1, 3, length));
}

void RenderFiles::event (const grum::PlayedEvent& p)
{
    ++eventCount;
    if (eventStream == nullptr)
        return;
    const auto& e = p.event;
    char line[160];
    // Columns: sample, lane, note, velocity, open (1/0), length, source.
    const int n = std::snprintf (line, sizeof line, "%lld\t%d\t%d\t%.6f\t%d\t%d\t%d\n", (long long) p.sample, (int) e.lane,
                                 (int) e.note, (double) e.velocity, e.open ? 1 : 0, (int) e.length, p.source);
    // snprintf returns the length it wanted, so the count is clamped to the buffer (a cut line
    // loses its end) and a negative result writes nothing.
    eventStream->write (line, (size_t) juce::jlimit (0, (int) sizeof line - 1, n));
}

std::string RenderFiles::close()
{
    // Deleting a writer writes its header with the final length.
    mixWriter.reset();
    for (auto& w : stemWriters)
        w.reset();
    if (midiStream != nullptr)
    {
        auto& out = *midiStream;
        // The track ends at the end of what was played, or at its last note.
        const auto endTick = (std::int64_t) std::llround ((double) endSample / rate * tempo / 60.0 * kTicks);
        writeVarLength (out, (std::uint64_t) std::max<std::int64_t> (0, endTick - lastTick));
        const std::uint8_t end[] = { 0xff, 0x2f, 0x00 };
        out.write (end, sizeof end);
        // The track length counts the bytes after the 4-byte length field, up to and including
        // end-of-track.
        const auto length = out.getPosition() - midiTrackStart - 4;
        out.setPosition (midiTrackStart);
        writeBigEndian (out, (std::uint32_t) length, 4);
        out.flush();
        if (! out.getStatus().wasOk())
            failed (midiFile);
        midiStream.reset();
    }
    if (eventStream != nullptr)
    {
        eventStream->flush();
        if (! eventStream->getStatus().wasOk())
            failed (eventFile);
        eventStream.reset();
    }
    if (writeFailed)
        return failedPath.empty() ? std::string ("a write failed part-way (is the disk full?)") : "cannot write " + failedPath;
    return {};
}

// Checks for a folder in the way, a missing parent folder and write access, without creating or
// changing anything.
std::string checkWritable (const juce::File& file)
{
    if (file.isDirectory())
        return file.getFullPathName().toStdString() + " is a folder";
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        return "cannot write " + file.getFullPathName().toStdString() + ": no folder " + folder.getFullPathName().toStdString();
    if (! file.hasWriteAccess())
        return "cannot write " + file.getFullPathName().toStdString();
    return {};
}

} // namespace cli
