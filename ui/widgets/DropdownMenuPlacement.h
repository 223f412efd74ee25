#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::ui
{

/**
    How a dropdown list is placed against its anchor, passed by value to the
    show calls of `DropdownMenuOverlay`. A default-constructed one opens a
    list below the anchor (above when it fits only there), right edges
    aligned, 150..280 pixels wide, 6 pixels from the anchor, with 40-pixel
    rows and corners of radius 6.
*/
struct DropdownPlacementOptions
{
    /** 0: below unless it fits only above; 1: above unless it fits only below; other values: always above. */
    int verticalPreference = 0;
    /** 1: right edges aligned; other values: left edges aligned. */
    int horizontalAlignment = 1;
    /** A fixed width when at least 1; 0 lets the list measure itself. */
    int preferredWidth = 0;
    int minWidth = 150;
    /** A value below minWidth counts as minWidth. */
    int maxWidth = 280;
    /** Pixels between anchor and list, and between list and submenu. */
    int gap = 6;
    /** At or below 0 draws square corners. */
    float cornerRadius = 6.0f;
    /** 1: compact 28-pixel rows; other values: 40-pixel rows. */
    int rowDensity = 0;
};

/** The width limited to minWidth..max (minWidth, maxWidth). */
int limitDropdownWidth (int width, const DropdownPlacementOptions& options) noexcept;

/**
    Where a list (or a shown component) of the given size goes against the
    anchor, both rectangles in the overlay's coordinates: below or above by
    the vertical preference and the room on each side, aligned by the
    horizontal alignment, then pushed inside the overlay where it can be. A
    list larger than the overlay still reaches past it; there is no scrolling.
*/
juce::Rectangle<int> placeDropdownList (juce::Rectangle<int> anchor, juce::Rectangle<int> overlay, int width,
                                        int height, const DropdownPlacementOptions& options) noexcept;

/**
    Where a submenu of the given size goes beside the main list: to the right
    when it fits there inside the overlay, else to the left when it fits
    there, else to the right anyway; its top level with the parent item
    (`parentItemTop` relative to the main list), kept inside the overlay
    vertically. A negative gap counts as 0.
*/
juce::Rectangle<int> placeDropdownSubmenu (juce::Rectangle<int> mainList, int parentItemTop,
                                           juce::Rectangle<int> overlay, int width, int height, int gap) noexcept;

} // namespace qo::ui
