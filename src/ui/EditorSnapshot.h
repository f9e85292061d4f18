#pragma once

// The editor as a picture, without a DAW: plays a song offline through the
// processor to a bar, opens the real editor on it and renders what it shows
// with the software renderer. `grum snapshot`, the reference-image tests and
// the repaint benchmark share it. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

class GrumProcessor;

namespace ui
{

struct SnapshotOptions
{
    bool english = false;
    int tab = 0;        // 0 DIRIGENT, 1 BANOR, 2 STÖK
    bool about = false; // the about card open
    int seed = 126;
    int bars = 16;                                    // bars played before the picture
    std::vector<std::pair<juce::String, float>> sets; // parameter ID, plain value
    // Called after the parameters are set and before the song plays, to host
    // plug-ins or choose sounds; returns "" or what went wrong.
    std::function<juce::String (GrumProcessor&)> prepare;
    // Where the language choice is written for the editor to read; never the
    // user's own settings.
    juce::File settingsFolder;
};

// The picture, or an empty image with the reason in `error`.
juce::Image snapshot (const SnapshotOptions&, juce::String& error);

// Mean absolute difference per channel (0-255) over the two images, and the
// share of pixels whose largest channel difference exceeds `threshold`,
// outside `ignore`. Images of different sizes differ completely.
struct ImageDifference
{
    double meanAbsolute = 255.0;
    double shareOver = 1.0;
};
ImageDifference compareImages (const juce::Image& a, const juce::Image& b, int threshold,
                               juce::Rectangle<int> ignore = {});

} // namespace ui
