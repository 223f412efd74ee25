/*
 * Limits the split ratio and decides whether two layout records count as the same.
 */
#include "desktop/workspace/DesktopWorkspaceWindowState.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

float clampWorkspaceSplitRatio (float ratio) noexcept
{
    // Needed because NaN compares false with both limits and would pass through the clamp.
    if (! std::isfinite (ratio))
        return 0.5f;

    return std::clamp (ratio, minimumWorkspaceSplitRatio, maximumWorkspaceSplitRatio);
}

bool isSameWorkspaceWindowState (const DesktopWorkspaceWindowState& a, const DesktopWorkspaceWindowState& b) noexcept
{
    // The tolerance absorbs tiny ratio differences: 0.5 and 0.5005 match, 0.5 and 0.502 do not.
    return a.detached == b.detached && a.collapsed == b.collapsed && a.embeddedPage == b.embeddedPage &&
           a.leftPage == b.leftPage && a.rightPage == b.rightPage && a.detachedBounds == b.detachedBounds &&
           std::abs (a.splitRatio - b.splitRatio) <= 0.001f;
}

} // namespace qo::desktop
