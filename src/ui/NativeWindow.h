#pragma once

// What a host's window learns from the native window an editor lives in.

namespace juce
{
class Component;
}

namespace ui
{

// Tells the window system that the native window holding `editor` is
// exactly the size it has now: no smaller, no larger (X11's minimum and maximum size hints). An
// embedding host reads these to size its own window; without them a host
// that caps a new window to part of the screen shows a fixed-size editor cut.
// Does nothing where there is no such window (yet) or no X11. Message thread.
void holdWindowSize (juce::Component& editor);

} // namespace ui
