#pragma once

#include "desktop/workspace/Page.h"

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/** Where and how the lower workspace is shown: in the main window or detached into a window
    of its own, hidden or not, the embedded page, the detached window's top (left row) and
    bottom (right row) pane pages, its split ratio (0.25..0.75 once applied) and its last
    bounds. The controller owns the one current record; a plain value of the message thread. */
struct DesktopWorkspaceWindowState
{
    bool detached = false;
    bool collapsed = false;
    Page embeddedPage = Page::pads;
    Page leftPage = Page::mixer;
    Page rightPage = Page::steps;
    float splitRatio = 0.5f;
    juce::Rectangle<int> detachedBounds;
};

inline constexpr float minimumWorkspaceSplitRatio = 0.25f;
inline constexpr float maximumWorkspaceSplitRatio = 0.75f;

/** Held within 0.25..0.75; 0.5 for a value that is not finite. */
float clampWorkspaceSplitRatio (float ratio) noexcept;

/** Equal flags, pages and bounds, ratios no more than 0.001 apart: a change between two such
    records is no undo step. */
bool isSameWorkspaceWindowState (const DesktopWorkspaceWindowState& a, const DesktopWorkspaceWindowState& b) noexcept;

} // namespace qo::desktop
