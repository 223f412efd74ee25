/*
 * Places a central gap in the footer and fills the space on either side with a row of buttons. The
 * gap is settled first because both rows are measured from it, and the same row routine then
 * divides each of them.
 */
#include "desktop/chrome/WorkspaceFooterLayout.h"

#include <algorithm>

namespace qo::desktop
{

std::vector<juce::Rectangle<int>> layoutButtonRow (juce::Rectangle<int> area, int count)
{
    std::vector<juce::Rectangle<int>> buttons;

    // Also keeps the division by count below from meeting zero.
    if (count <= 0)
        return buttons;

    const auto width = std::max (area.getWidth(), 0);
    const auto gap = width < 420 ? 2 : 4;
    const auto forButtons = width - (count - 1) * gap;
    // A 300 px row of 8 has 286 px for buttons: six of 36 and two of 35. In a row too narrow for
    // that, the minimum of 1 applies, the remainder turns negative and widens nothing, and the
    // last buttons may get no width.
    const auto base = std::max (forButtons / count, 1);
    auto remainder = forButtons - count * base;
    auto left = width;
    auto x = area.getX();

    for (int i = 0; i < count; ++i)
    {
        auto buttonWidth = base;

        if (remainder > 0)
        {
            ++buttonWidth;
            --remainder;
        }

        buttonWidth = std::min (buttonWidth, left);
        buttons.emplace_back (x, area.getY() + 5, buttonWidth, std::max (area.getHeight() - 10, 0));
        left -= buttonWidth;
        const auto step = std::min (gap, left);
        left -= step;
        x += buttonWidth + step;
    }

    return buttons;
}

WorkspaceFooterLayout computeWorkspaceFooterLayout (juce::Rectangle<int> bounds, juce::Rectangle<int> transportGap)
{
    WorkspaceFooterLayout layout;
    const auto x = bounds.getX();
    const auto w = bounds.getWidth();
    const auto h = std::max (bounds.getHeight(), 0);

    if (transportGap.getWidth() > 0 && transportGap.getHeight() > 0)
    {
        layout.gap = transportGap;
    }
    else
    {
        const auto gapWidth = std::clamp (w / 3, 360, 520);
        layout.gap = {x + (w - gapWidth) / 2, bounds.getY(), gapWidth, h};
    }

    const auto gapX = layout.gap.getX();
    // When the gap starts too far left, the row's start moves back with it, so its width stops at
    // 0 instead of going negative.
    const auto leftStart = std::min (gapX - 10, x + 12);
    layout.leftRow = {leftStart, bounds.getY(), gapX - leftStart - 10, h};
    const auto rightStart = gapX + layout.gap.getWidth() + 10;
    layout.rightRow = {rightStart, bounds.getY(), std::max (x + w - 12 - rightStart, 0), h};

    const auto left = layoutButtonRow (layout.leftRow, 8);
    const auto right = layoutButtonRow (layout.rightRow, 8);
    // The count of 8 above must match the size of these arrays, as the copy does not check it.
    std::copy (left.begin(), left.end(), layout.leftButtons.begin());
    std::copy (right.begin(), right.end(), layout.rightButtons.begin());
    return layout;
}

} // namespace qo::desktop
