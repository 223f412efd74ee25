#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace qo::ui
{

/**
    Hands the window system's events to the application after every display refresh, not only
    when its connection has new bytes.

    JUCE handles X events when the event loop's poll finds bytes on the display connection. Xlib
    also reads that connection inside other calls: the repaint that looks for its shared-memory
    completions, a query that waits for its reply. Events read there wait in Xlib's own queue,
    and the connection shows nothing new until some later event arrives: with a song playing and
    the window repainting all the time, a press on STOP waited half a second this way on a loaded
    machine. After each refresh's repaints the event loop's own handler for the connection is
    called once more; it returns at once when Xlib holds nothing.

    Message thread. Where the event loop has no X connection (another platform, no display) it
    does nothing.
*/
class QueuedWindowEventDispatch final
{
public:
    /** Follows the refreshes of `window`'s display while the window has a peer. */
    explicit QueuedWindowEventDispatch (juce::Component& window);
    ~QueuedWindowEventDispatch();

    QueuedWindowEventDispatch (const QueuedWindowEventDispatch&) = delete;
    QueuedWindowEventDispatch& operator= (const QueuedWindowEventDispatch&) = delete;

    /** Of `descriptors`, the one connected to a local X server's socket (".../.X11-unix/X<n>",
        by path or in the abstract namespace); -1 when none is. */
    static int findDisplayConnection (const std::vector<int>& descriptors);

private:
    void refreshed();

    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    bool dispatchPosted = false;
    int connection = -1;
    bool connectionLookedFor = false;
    juce::VBlankAttachment attachment;
};

} // namespace qo::ui
