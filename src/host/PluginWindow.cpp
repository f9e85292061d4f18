// The window of a hosted plug-in: its own editor, or the framework's generic
// one (a control per parameter) for a plug-in without. It opens beside GRUM's
// editor rather than over it, and stays above it, so that clicking GRUM does
// not bury the plug-in a user is turning.

#include "host/HostRack.h"

namespace
{
constexpr int kGap = 8;         // between GRUM's editor and the plug-in's window
constexpr int kTitleRoom = 64;  // left on screen for the window's own title bar
constexpr int kMinWidth = 320;  // a generic editor narrower than this cuts its labels
constexpr int kMinHeight = 120; // at least a couple of controls

juce::Viewport* findViewport (juce::Component& c)
{
    if (auto* view = dynamic_cast<juce::Viewport*> (&c))
        return view;
    for (auto* child : c.getChildren())
        if (auto* view = findViewport (*child))
            return view;
    return nullptr;
}
} // namespace

juce::Rectangle<int> HostRack::PluginWindow::placeBeside (juce::Rectangle<int> anchor, juce::Point<int> size,
                                                          juce::Rectangle<int> area)
{
    const int w = std::min (size.x, area.getWidth()), h = std::min (size.y, area.getHeight());
    if (anchor.isEmpty())
        return juce::Rectangle<int> (w, h).withCentre (area.getCentre()).constrainedWithin (area);
    int x = area.getRight() - w; // neither side has room: as far from GRUM's middle as the screen allows
    if (anchor.getRight() + kGap + w <= area.getRight())
        x = anchor.getRight() + kGap;
    else if (anchor.getX() - kGap - w >= area.getX())
        x = anchor.getX() - kGap - w;
    const int y = juce::jlimit (area.getY(), area.getBottom() - h, anchor.getY());
    return { x, y, w, h };
}

juce::Point<int> HostRack::PluginWindow::genericSize (juce::AudioProcessorEditor& editor, juce::Rectangle<int> area)
{
    // The framework sizes its generic editor to at most 400 pixels high
    // (three or four controls): ask for all of them instead.
    int w = editor.getWidth(), h = editor.getHeight();
    if (auto* view = findViewport (editor); view != nullptr && view->getViewedComponent() != nullptr)
    {
        w = view->getViewedComponent()->getWidth() + view->getScrollBarThickness();
        h = view->getViewedComponent()->getHeight();
    }
    const int tallest = std::max (kMinHeight, area.getHeight() - kTitleRoom);
    return { juce::jlimit (kMinWidth, std::max (kMinWidth, area.getWidth()), w), juce::jlimit (kMinHeight, tallest, h) };
}

HostRack::PluginWindow::PluginWindow (juce::AudioPluginInstance& plugin, std::function<void()> onClose, bool onDesktop,
                                      juce::Component* beside)
    // Put on the desktop only once it has its size and place: a window
    // created first and sized after may keep the size it was created with.
    : juce::DocumentWindow (plugin.getName(), juce::Colour (0xFF121314), juce::DocumentWindow::closeButton, false),
      closed (std::move (onClose))
{
    setUsingNativeTitleBar (true);
    juce::AudioProcessorEditor* editor = plugin.hasEditor() ? plugin.createEditorIfNeeded() : nullptr;
    const bool generic = editor == nullptr;
    if (generic)
        editor = new juce::GenericAudioProcessorEditor (plugin);

    const auto anchor = beside != nullptr ? beside->getTopLevelComponent()->getScreenBounds() : juce::Rectangle<int>();
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = anchor.isEmpty() ? displays.getPrimaryDisplay() : displays.getDisplayForRect (anchor);
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1280, 800);

    if (generic)
    {
        const auto size = genericSize (*editor, area);
        editor->setSize (size.x, size.y);
    }
    setContentOwned (editor, true);
    // A plug-in's own editor says whether it can be resized; the generic one can.
    setResizable (editor->isResizable(), false);
    if (editor->isResizable())
        setResizeLimits (kMinWidth / 2, kMinHeight, std::max (kMinWidth, area.getWidth()), std::max (kMinHeight, area.getHeight()));
    setBounds (placeBeside (anchor, { getWidth(), getHeight() }, area));
    setAlwaysOnTop (true);
    if (onDesktop)
    {
        const auto wanted = getBounds();
        addToDesktop();
        // The framework tells the window manager where a window wants to be
        // only when its bounds change: change them once before it is shown,
        // so that it opens beside GRUM's editor and not where the manager
        // puts new windows.
        if (auto* peer = getPeer())
        {
            peer->setBounds (wanted.withWidth (wanted.getWidth() + 1), false);
            peer->setBounds (wanted, false);
        }
        setVisible (true);
    }
}

HostRack::PluginWindow::~PluginWindow()
{
    // The editor goes before its plug-in does.
    clearContentComponent();
}

void HostRack::PluginWindow::closeButtonPressed()
{
    // Deleting the window from inside its own callback is not safe: ask for it
    // on the message thread, unless the window is gone by then.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PluginWindow> (this)] {
        if (safe != nullptr && safe->closed)
        {
            auto close = safe->closed; // the call deletes the window and its copy
            close();
        }
    });
}
