/*
 * Implements `grum samples`. With no arguments it decodes every embedded sample and prints one
 * tab-separated line per sample: name, category, whether the library indexes it, root, channels,
 * frames, source rate, and peak and RMS in dB. With --export DIR it copies the embedded files byte
 * for byte into DIR. It exits 0 on success, 1 when a decode or write fails, and 2 on bad
 * arguments.
 */
#include "Samples.h"

#include "resources/SampleResources.h"
#include "samples/SampleLibrary.h"

#include <cmath>
#include <cstring>
#include <iomanip>

namespace cli
{

namespace
{
juce::String levelText (double gain)
{
    // The result has one decimal, for example 0.5 gives -6.0; zero or negative gain prints -inf.
    return gain > 0.0 ? juce::String (20.0 * std::log10 (gain), 1) : juce::String ("-inf");
}

int list (std::ostream& out, std::ostream& err)
{
    auto& library = SampleLibrary::get();
    int failures = 0;
    for (int i = 0; i < grum::resources::kCount; ++i)
    {
        const auto& r = grum::resources::kAll[i];
        // The name is the file name without its last extension; it is the key for the index
        // lookup, the decode and the category.
        const juce::String name = juce::String (r.fileName).upToLastOccurrenceOf (".", false, false);
        const bool indexed = library.resourceNameOf (name).isNotEmpty();
        // Loops are not indexed, so they are decoded here rather than cached.
        const auto data = library.decode (r.data, (size_t) r.size, name);
        if (data == nullptr)
        {
            err << "grum samples: " << r.fileName << " does not decode\n";
            ++failures;
            continue;
        }
        double peak = 0.0, sum = 0.0;
        // The decoded data ends with one extra zero frame, which is left out of the count and the
        // levels.
        const int frames = data->frames() - 1; // without the appended zero
        const int channels = data->stereo() ? 2 : 1;
        for (int c = 0; c < channels; ++c)
            for (int f = 0; f < frames; ++f)
            {
                const double v = (c == 0 ? data->left : data->right)[(size_t) f];
                peak = std::max (peak, std::fabs (v));
                sum += v * v;
            }
        // The RMS is taken over all samples of both channels together. The max(1, …) keeps an
        // empty sample from dividing by zero, so it shows -inf.
        const double rms = std::sqrt (sum / std::max (1, frames * channels));
        out << name << '\t' << SampleLibrary::categoryOf (name) << '\t' << (indexed ? "yes" : "no") << '\t'
            << data->root << '\t' << channels << '\t' << frames << '\t' << data->sourceRate << '\t'
            << levelText (peak) << '\t' << levelText (rms) << '\n';
    }
    // A sample that fails to decode loses only its own line; the exit code reports it afterwards.
    return failures == 0 ? 0 : 1;
}

int exportTo (const char* path, std::ostream& out, std::ostream& err)
{
    const juce::File dir = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (! dir.createDirectory())
    {
        err << "grum samples: cannot create " << dir.getFullPathName() << "\n";
        return 1;
    }
    for (int i = 0; i < grum::resources::kCount; ++i)
    {
        const auto& r = grum::resources::kAll[i];
        const juce::File file = dir.getChildFile (r.fileName);
        // The first file that cannot be written stops the export, and files already written stay
        // in DIR.
        if (! file.replaceWithData (r.data, (size_t) r.size))
        {
            err << "grum samples: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    out << "grum samples: wrote " << grum::resources::kCount << " files to " << dir.getFullPathName() << "\n";
    return 0;
}
} // namespace

int samples (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    if (argc == 0)
        return list (out, err);
    // An empty DIR is rejected and falls through to the usage error.
    if (argc == 2 && std::strcmp (argv[0], "--export") == 0 && argv[1][0] != '\0')
        return exportTo (argv[1], out, err);
    if (argc == 1 && (std::strcmp (argv[0], "--help") == 0 || std::strcmp (argv[0], "-h") == 0))
    {
        out << "usage: grum samples               list the embedded samples\n"
               "       grum samples --export DIR  write the embedded FLAC files into DIR\n";
        return 0;
    }
    err << "grum samples: expected no options or --export DIR\n";
    return 2;
}

} // namespace cli
