#pragma once

// What `grum render` writes and measures, block by block as the song plays:
// the mix as a 24-bit WAV (RF64 once it passes 4 GB), each stem as a 32-bit
// float WAV (a stem summed before the output stage may pass full scale), the
// live MIDI output as a Standard MIDI File, the events as tab-separated
// lines, and the summary's meters. A render of any length holds one block.

#include <juce_audio_formats/juce_audio_formats.h>

#include "lanes/OfflineHost.h"
#include "sound/Loudness.h"
#include "sound/BandBalance.h"
#include "sound/StereoImage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace cli
{

struct RenderPaths
{
    std::string wav, midi, events, stems; // empty: not written
};

// The summary's measurements, fed with every block of the mix and of each
// stem. A new meter goes here, fed in mix() or stem(), read by the summary.
struct RenderMeters
{
    explicit RenderMeters (double sampleRate);
    void mix (const float* left, const float* right, int n) noexcept;
    void stem (int stem, const float* left, const float* right, int n) noexcept;

    grum::LoudnessMeter loudness;
    grum::TruePeakMeter truePeak;
    grum::StereoImage image;
    grum::SpectralBalance spectrum;
    std::array<grum::LoudnessMeter, grum::OfflineHost::kStems> stemLoudness;
};

class RenderFiles final : public grum::RenderSink
{
public:
    // midiTempo: the tempo the MIDI file carries and places its notes at.
    RenderFiles (double sampleRate, double midiTempo);
    ~RenderFiles() override;

    // Opens every file asked for, and the stems' folder, before anything is
    // rendered: "" or what cannot be written.
    std::string open (const RenderPaths& paths);
    // Completes the files (WAV headers, the MIDI track's length; the track
    // ends at endSample, or its last message when later): "" or what failed.
    std::string close();
    std::int64_t endSample = 0;

    RenderMeters meters;
    std::int64_t eventCount = 0, midiCount = 0;

    void audio (const float* left, const float* right, int n) override;
    void stem (int stem, const float* left, const float* right, int n) override;
    void midi (const grum::PlayedMidi& m) override;
    void event (const grum::PlayedEvent& e) override;

private:
    double rate, tempo;
    std::unique_ptr<juce::AudioFormatWriter> mixWriter;
    std::array<std::unique_ptr<juce::AudioFormatWriter>, grum::OfflineHost::kStems> stemWriters;
    std::unique_ptr<juce::FileOutputStream> midiStream, eventStream;
    juce::File midiFile, eventFile;
    std::int64_t midiTrackStart = 0, lastTick = 0;
    bool writeFailed = false;
    std::string failedPath;
    void failed (const juce::File& file);
};

// Whether a file could be written where it is named, without writing it:
// "" or the reason (for outputs written only after the render, such as a
// saved state).
std::string checkWritable (const juce::File& file);

} // namespace cli
