// The saved-state fuzz loop: seeded mutations of a corpus of real saved
// states, each fed to a processor's setStateInformation and checked
// (StateCheck.h). Built under AddressSanitizer and UBSan by `make fuzz`;
// a crash, a leak, undefined behaviour or a failed check stops it.
//
//   grum_state_fuzz [--runs N] [--seed S] [--check-every K] [--keep-current] [--replay] CORPUS_DIR
//
// Every input is restored; every K-th also goes through the full check
// (parameters in range, a restore that holds). Mutations work on the XML
// text inside the wrapper's header (so most inputs reach the document
// reader), on the raw bytes, and by splicing two corpus files.

#include "StateCheck.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

Bytes wrap (const std::string& text)
{
    // The framework's XML-binary header: its magic number, then the text length.
    Bytes out (8);
    const std::uint32_t magic = 0x21324356, size = (std::uint32_t) text.size();
    std::memcpy (out.data(), &magic, 4);
    std::memcpy (out.data() + 4, &size, 4);
    out.insert (out.end(), text.begin(), text.end());
    out.push_back (0);
    return out;
}

std::string unwrap (const Bytes& b)
{
    if (b.size() < 9)
        return {};
    std::uint32_t size = 0;
    std::memcpy (&size, b.data() + 4, 4);
    return std::string (reinterpret_cast<const char*> (b.data()) + 8, std::min<std::size_t> (size, b.size() - 8));
}

// Values that break careless readers.
const char* const kNasty[] = { "nan", "-inf", "1e308", "-1", "99999999999999999999", "", "0x10", "3.5", "-0",
                               "2147483648", "-9223372036854775809", "16;", ";;;", "1,2,3,4,5,6,7",
                               "40;0,100,0,100,0,0", "16;15,127,1,100,1000,127", "\xc3\x28", "&amp;", "<" };

struct Mutator
{
    std::mt19937_64 rng;
    const std::vector<Bytes>& corpus;

    std::size_t below (std::size_t n) { return n == 0 ? 0 : (std::size_t) (rng() % n); }

    Bytes next()
    {
        const Bytes& base = corpus[below (corpus.size())];
        const int kind = (int) below (10);
        if (kind == 0)
        {
            // Raw bytes: flips anywhere, the header included.
            Bytes b = base;
            for (int i = 0, n = 1 + (int) below (8); i < n && ! b.empty(); ++i)
                b[below (b.size())] ^= (std::uint8_t) (1u << below (8));
            if (below (4) == 0)
                b.resize (below (b.size() + 1));
            return b;
        }

        std::string text = unwrap (base);
        const int steps = 1 + (int) below (4);
        for (int s = 0; s < steps; ++s)
        {
            switch (below (7))
            {
                case 0: // a quoted value replaced by a nasty one
                case 1:
                {
                    const auto at = text.find ('"', below (text.size() + 1));
                    const auto end = at == std::string::npos ? at : text.find ('"', at + 1);
                    if (end != std::string::npos)
                        text.replace (at + 1, end - at - 1, kNasty[below (std::size (kNasty))]);
                    break;
                }
                case 2: // a byte changed
                    if (! text.empty())
                        text[below (text.size())] = (char) below (256);
                    break;
                case 3: // a range deleted
                    if (! text.empty())
                    {
                        const auto at = below (text.size());
                        text.erase (at, below (std::min<std::size_t> (64, text.size() - at) + 1));
                    }
                    break;
                case 4: // a range duplicated (elements and attributes repeated)
                    if (! text.empty())
                    {
                        const auto at = below (text.size());
                        const auto n = below (std::min<std::size_t> (400, text.size() - at) + 1);
                        text.insert (below (text.size() + 1), text.substr (at, n));
                    }
                    break;
                case 5: // spliced with another file
                {
                    const std::string other = unwrap (corpus[below (corpus.size())]);
                    if (! other.empty() && ! text.empty())
                        text = text.substr (0, below (text.size())) + other.substr (below (other.size()));
                    break;
                }
                case 6: // a digit run changed
                {
                    const auto at = text.find_first_of ("0123456789", below (text.size() + 1));
                    if (at != std::string::npos)
                        text.insert (at, std::to_string ((long long) (rng() % 100000) - 50000));
                    break;
                }
            }
        }
        return wrap (text);
    }
};
} // namespace

int main (int argc, char** argv)
{
    long long runs = 1000000, checkEvery = 50;
    bool keepCurrent = false; // writes each input before it runs, to catch a crashing one
    bool replay = false;      // the corpus files themselves, unmutated
    unsigned long long seed = 1;
    std::string corpusDir;
    for (int a = 1; a < argc; ++a)
    {
        const std::string flag = argv[a];
        if (flag == "--runs" && a + 1 < argc)
            runs = std::atoll (argv[++a]);
        else if (flag == "--seed" && a + 1 < argc)
            seed = std::strtoull (argv[++a], nullptr, 10);
        else if (flag == "--replay")
            replay = true;
        else if (flag == "--keep-current")
            keepCurrent = true;
        else if (flag == "--check-every" && a + 1 < argc)
            checkEvery = std::max (1ll, std::atoll (argv[++a]));
        else
            corpusDir = flag;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    std::vector<Bytes> corpus;
    for (const auto& f : juce::File (corpusDir).findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock m;
        if (f.loadFileAsData (m))
            corpus.emplace_back (static_cast<const std::uint8_t*> (m.getData()),
                                 static_cast<const std::uint8_t*> (m.getData()) + m.getSize());
    }
    if (corpus.empty())
    {
        std::fprintf (stderr, "grum_state_fuzz: no corpus in '%s'\n", corpusDir.c_str());
        return 2;
    }

    if (replay)
    {
        GrumProcessor p;
        for (const auto& input : corpus)
            if (const auto problem = grum::statecheck::checkInput (p, input.data(), (int) input.size()); ! problem.empty())
            {
                std::fprintf (stderr, "grum_state_fuzz: %s\n", problem.c_str());
                return 1;
            }
        std::printf ("replayed %zu files, no failure\n", corpus.size());
        return 0;
    }

    Mutator mutator { std::mt19937_64 (seed), corpus };
    auto processor = std::make_unique<GrumProcessor>();
    processor->prepareToPlay (48000.0, 512);
    const auto t0 = std::chrono::steady_clock::now();
    long long restored = 0;
    for (long long i = 0; i < runs; ++i)
    {
        const Bytes input = mutator.next();
        if (keepCurrent)
            juce::File::getCurrentWorkingDirectory().getChildFile ("fuzz-current.grumstate").replaceWithData (input.data(), input.size());
        if (i % checkEvery == 0)
        {
            const auto problem = grum::statecheck::checkInput (*processor, input.data(), (int) input.size());
            if (! problem.empty())
            {
                const auto path = juce::File::getCurrentWorkingDirectory().getChildFile ("fuzz-failure.grumstate");
                path.replaceWithData (input.data(), input.size());
                std::fprintf (stderr, "grum_state_fuzz: input %lld: %s (written to %s)\n", i, problem.c_str(),
                              path.getFullPathName().toRawUTF8());
                return 1;
            }
        }
        else
            processor->setStateInformation (input.data(), (int) input.size());
        ++restored;
        if ((i + 1) % 100000 == 0)
        {
            const double s = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
            std::printf ("%lld inputs, %.0f s, %.0f per second\n", i + 1, s, (double) (i + 1) / s);
            std::fflush (stdout);
        }
    }
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
    std::printf ("done: %lld inputs (%lld fully checked) from %zu corpus files in %.1f s, no failure\n", restored,
                 (restored + checkEvery - 1) / checkEvery, corpus.size(), seconds);
    return 0;
}
