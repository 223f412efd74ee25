#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/*
    Layout arithmetic of the live effect chooser: a panel of at most
    470 x 560 px centred over the whole window content (the window less 40 px
    each way when smaller, at least 1 px), its title, the close button at the
    top right and below them the scrolling list of 44 px rows on a 50 px
    pitch. Pure functions over integers.
*/

inline constexpr int effectRowPitch = 50;
inline constexpr int effectRowHeight = 44;

struct EffectSelectionModalLayout
{
    juce::Rectangle<int> panel;
    juce::Rectangle<int> title;
    juce::Rectangle<int> closeButton;
    juce::Rectangle<int> viewport;
};

EffectSelectionModalLayout computeEffectSelectionModalLayout (juce::Rectangle<int> bounds);

/** The component holding `rowCount` rows in a viewport of that size: 12 px narrower than it (at
    least 1 px) and as high as the rows or the viewport, whichever is more. */
juce::Rectangle<int> effectRowsBounds (juce::Rectangle<int> viewport, int rowCount);

/** Row k inside a rows component `rowsWidth` wide. */
juce::Rectangle<int> effectRowBounds (int rowsWidth, int row);

/** The vertical scroll that brings the row of `selectedValue` near the middle of a viewport
    `viewportHeight` high; a value outside the table counts as row 0. */
int effectListScrollFor (int selectedValue, int viewportHeight);

} // namespace qo::desktop
