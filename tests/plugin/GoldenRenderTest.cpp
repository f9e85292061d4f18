// Golden renders: a hash of every output sample's bits for a set of songs that
// together reach every engine, every source, the inserts, the master chain, a
// far seek, kit and style changes and three host block sizes. An
// optimisation must leave all of them unchanged; a change that alters one is
// a decision about the sound, taken by regenerating the file:
//
//   build/tests/grum_plugin_tests --gtest_filter='*GoldenRender*' | grep '^golden ' | cut -d' ' -f2- > tests/data/golden_renders.txt

#include <gtest/gtest.h>

#include "lanes/OfflineHost.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace
{
struct GoldenCase
{
    const char* name;
    double rate;
    int block;
    std::function<void (grum::OfflineHost&)> play;
};

void PrintTo (const GoldenCase& c, std::ostream* out)
{
    *out << c.name;
}

std::int64_t barsOf (grum::OfflineHost& host, double bars)
{
    return (std::int64_t) std::ceil (bars * 240.0 / host.playHead().bpm() * host.sampleRate() - 1.0e-6);
}

void set (grum::OfflineHost& host, const char* id, float value)
{
    ASSERT_EQ (host.set (id, value), "") << id;
}

void playBars (grum::OfflineHost& host, double bars)
{
    host.render (barsOf (host, bars));
}

// 64-bit FNV-1a over the bits of every sample, left then right: any change
// in any sample, however small, changes it.
std::uint64_t hashAudio (const grum::OfflineHost& host)
{
    std::uint64_t h = 1469598103934665603ull;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* x = host.audio.getReadPointer (ch);
        for (std::int64_t i = 0; i < host.position(); ++i)
        {
            std::uint32_t bits = 0;
            std::memcpy (&bits, x + i, sizeof (bits));
            for (int b = 0; b < 4; ++b)
            {
                h ^= (bits >> (8 * b)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    }
    return h;
}

std::map<std::string, std::string> expectedHashes()
{
    std::map<std::string, std::string> table;
    std::ifstream in (GRUM_TEST_DATA_DIR "/golden_renders.txt");
    std::string name, hash;
    while (in >> name >> hash)
        table[name] = hash;
    return table;
}

const GoldenCase kCases[] = {
    { "default_song", 48000.0, 512, [] (grum::OfflineHost& h) { set (h, "seed", 126.0f); playBars (h, 24.0); } },
    { "lanes_on_every_target_block64", 48000.0, 64, [] (grum::OfflineHost& h) {
         set (h, "seed", 126.0f);
         // Ton on PERC, Kross on ALLA, Hacka on CLICK.
         for (auto [id, v] : { std::pair { "b5mal", 2.0f }, { "b5spar", 3.0f }, { "b5slag", 5.0f }, { "b6mal", 4.0f }, { "b6spar", 6.0f }, { "b6djup", 0.7f }, { "b7mal", 5.0f }, { "b7spar", 2.0f }, { "b7djup", -0.8f } })
             set (h, id, v);
         h.playHead().seek (4.0 * 16);
         playBars (h, 8.0);
     } },
    { "industri_96k", 96000.0, 512, [] (grum::OfflineHost& h) {
         set (h, "seed", 7.0f);
         set (h, "stil", 10.0f);
         h.playHead().seek (4.0 * 32);
         playBars (h, 8.0);
     } },
    { "synths_and_grum_block333", 48000.0, 333, [] (grum::OfflineHost& h) {
         set (h, "seed", 126.0f);
         for (int t = 0; t < grum::kNumLanes; t += 2)
             h.processor().setLaneSource (t, "synt");
         h.processor().setLaneSource (grum::HAT, "grum:2:17");
         h.processor().setLaneSource (grum::PERC, "grum:5:303");
         h.processor().setLaneSource (grum::STAB, "grum:8:9");
         h.playHead().seek (4.0 * 24);
         playBars (h, 8.0);
     } },
    { "master_chain", 48000.0, 512, [] (grum::OfflineHost& h) {
         set (h, "seed", 555.0f);
         set (h, "kross", 0.6f);
         set (h, "skev", 0.5f);
         set (h, "ekoNiv", 0.9f);
         set (h, "ekoFb", 0.8f);
         set (h, "pump", 1.0f);
         for (int t = 0; t < grum::kNumLanes; ++t)
             set (h, ("eko" + std::to_string (t)).c_str(), 0.5f);
         h.playHead().seek (4.0 * 40);
         playBars (h, 8.0);
     } },
    { "seek_kit_and_style_while_playing", 48000.0, 512, [] (grum::OfflineHost& h) {
         set (h, "seed", 300.0f);
         playBars (h, 3.0);
         h.playHead().seek (4.0 * 900);
         playBars (h, 3.0);
         set (h, "kit", 30.0f);
         playBars (h, 3.0);
         set (h, "stil", 13.0f);
         playBars (h, 3.0);
     } },
    { "every_kit", 48000.0, 512, [] (grum::OfflineHost& h) {
         set (h, "seed", 42.0f);
         h.playHead().seek (4.0 * 16);
         for (int kit = 1; kit <= 44; ++kit)
         {
             set (h, "kit", (float) kit);
             playBars (h, 1.0);
         }
     } },
};

class GoldenRender : public ::testing::TestWithParam<GoldenCase>
{
};
} // namespace

TEST_P (GoldenRender, SameSamplesAsTheReference)
{
    const GoldenCase& c = GetParam();
    grum::OfflineHost host (c.rate, c.block);
    host.collectEvents = host.collectMidi = false;
    host.playHead().setPlaying (true);
    c.play (host);

    std::ostringstream hash;
    hash << std::hex << hashAudio (host);
    std::cout << "golden " << c.name << ' ' << hash.str() << std::endl;

    const auto expected = expectedHashes();
    const auto it = expected.find (c.name);
    ASSERT_NE (it, expected.end()) << "no reference for " << c.name << " (regenerate: see the file's header)";
    EXPECT_EQ (hash.str(), it->second) << c.name << " sounds different from its reference";
}

INSTANTIATE_TEST_SUITE_P (Songs, GoldenRender, ::testing::ValuesIn (kCases),
                          [] (const ::testing::TestParamInfo<GoldenCase>& c) { return std::string (c.param.name); });
