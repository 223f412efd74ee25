/*
 * Computes popup rectangles from plain numbers without keeping state, so repeated anchor checks
 * get the same answer for the same geometry.
 */
#include "ui/widgets/DropdownMenuPlacement.h"

namespace qo::ui
{

int limitDropdownWidth (int width, const DropdownPlacementOptions& options) noexcept
{
    return juce::jlimit (options.minWidth, juce::jmax (options.minWidth, options.maxWidth), width);
}

juce::Rectangle<int> placeDropdownList (juce::Rectangle<int> anchor, juce::Rectangle<int> overlay, int width,
                                        int height, const DropdownPlacementOptions& options) noexcept
{
    const auto roomBelow = overlay.getBottom() - anchor.getBottom();
    const auto roomAbove = anchor.getY() - overlay.getY();
    const auto needed = options.gap + height;

    bool above = true;

    // When neither side has room, the preferred side is kept. With default options, 70 pixels
    // below, 500 above and a 100-pixel list, 106 are needed, so it opens above.
    if (options.verticalPreference == 0)
        above = roomBelow < needed && roomAbove >= needed;
    else if (options.verticalPreference == 1)
        above = ! (roomAbove < needed && roomBelow >= needed);

    auto top = above ? anchor.getY() - options.gap - height : anchor.getBottom() + options.gap;
    auto left = options.horizontalAlignment == 1 ? anchor.getRight() - width : anchor.getX();

    // A list wider than the overlay is pinned to its left edge and overflows on the right.
    left = juce::jlimit (overlay.getX(), juce::jmax (overlay.getX(), overlay.getRight() - width), left);
    top = juce::jlimit (overlay.getY(), juce::jmax (overlay.getY(), overlay.getBottom() - height), top);

    return {left, top, width, height};
}

juce::Rectangle<int> placeDropdownSubmenu (juce::Rectangle<int> mainList, int parentItemTop,
                                           juce::Rectangle<int> overlay, int width, int height, int gap) noexcept
{
    const auto g = juce::jmax (0, gap);
    const auto rightSide = mainList.getRight() + g;
    const auto leftSide = mainList.getX() - g - width;

    auto left = rightSide;

    // A 150-pixel submenu with gap 6, beside a list spanning 300 to 500 in a 600-pixel overlay,
    // would end at 656, so it starts at 144 instead.
    if (rightSide + width > overlay.getRight() && leftSide >= overlay.getX())
        left = leftSide;

    const auto top = juce::jlimit (overlay.getY(), juce::jmax (overlay.getY(), overlay.getBottom() - height),
                                   mainList.getY() + parentItemTop);

    return {left, top, width, height};
}

} // namespace qo::ui
