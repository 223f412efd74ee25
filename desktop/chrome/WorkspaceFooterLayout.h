#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace qo::desktop
{

/** The detached workspace window's footer: the transport gap and the two rows of eight page
    buttons beside it, in the footer's local coordinates. */
struct WorkspaceFooterLayout
{
    juce::Rectangle<int> gap;
    juce::Rectangle<int> leftRow;
    juce::Rectangle<int> rightRow;
    std::array<juce::Rectangle<int>, 8> leftButtons;
    std::array<juce::Rectangle<int>, 8> rightButtons;
};

/**
    `count` buttons across the area: 2 px gaps below 420 px of width, else
    4 px; equal whole widths (at least 1), the first (remainder) one pixel
    wider, never past the area's right edge; 5 px free above and below.
    Pure; any thread.
*/
std::vector<juce::Rectangle<int>> layoutButtonRow (juce::Rectangle<int> area, int count);

/**
    The gap is `transportGap` when it has a size, else a third of the width
    held in 360..520 and centred; the left row runs from 12 px in to 10 px
    before the gap, the right row from 10 px after it to 12 px before the
    right edge. Pure; any thread.
*/
WorkspaceFooterLayout computeWorkspaceFooterLayout (juce::Rectangle<int> bounds, juce::Rectangle<int> transportGap);

} // namespace qo::desktop
