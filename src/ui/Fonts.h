#pragma once

// The editor's one typeface. Every text is drawn in DejaVu Sans, named
// explicitly rather than left to the platform's default sans-serif, so the
// editor looks the same (and its reference snapshots match) on every machine
// that has the font; Debian's fonts-dejavu-core provides it.

#include <juce_graphics/juce_graphics.h>

namespace ui
{

inline constexpr const char* kTypeface = "DejaVu Sans";

// Message thread.
inline juce::Font font (float height, bool bold = false, float horizontalScale = 1.0f)
{
    return juce::Font (kTypeface, height, bold ? juce::Font::bold : juce::Font::plain)
        .withHorizontalScale (horizontalScale);
}

} // namespace ui
