#pragma once

#include "desktop/workspace/Page.h"

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/** Where and how the lower workspace is shown: in the main window or detached into a window
    of its own, collapsed or not, the embedded page, the top and bottom pane pages of the
    detached window, its split ratio (0.25..0.75) and bounds. The controller owns the one
    current record; a plain value of the message thread. */
struct DesktopWorkspaceWindowState
{
    bool detached = false;
    bool collapsed = false;
    Page embeddedPage = Page::pads;
    Page topPage = Page::pads;
    Page bottomPage = Page::mixer;
    float detachedSplitRatio = 0.5f;
    juce::Rectangle<int> detachedBounds;
};

} // namespace qo::desktop
