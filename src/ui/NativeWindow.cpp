// The framework's X11 declarations are needed here only: its window system and
// the X library functions it has loaded.
#if defined(__linux__)
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/NativeWindow.h"

#include <cmath>

namespace ui
{

void holdWindowSize (juce::Component& editor)
{
#if JUCE_LINUX
    auto* peer = editor.getPeer();
    auto* x11 = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || x11 == nullptr || x11->getDisplay() == nullptr)
        return;
    // The framework sets these for a window of fixed size, then replaces them
    // with only the position and size in the same breath; put them back.
    const auto& window = *editor.getTopLevelComponent();
    const auto scale = peer->getPlatformScaleFactor();
    const int width = (int) std::lround (window.getWidth() * scale), height = (int) std::lround (window.getHeight() * scale);
    auto* symbols = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (auto* hints = symbols->xAllocSizeHints())
    {
        hints->flags = PMinSize | PMaxSize | PBaseSize;
        hints->min_width = hints->max_width = hints->base_width = width;
        hints->min_height = hints->max_height = hints->base_height = height;
        symbols->xSetWMNormalHints (x11->getDisplay(), (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), hints);
        symbols->xFree (hints);
        symbols->xSync (x11->getDisplay(), False);
    }
#else
    juce::ignoreUnused (editor);
#endif
}

} // namespace ui
