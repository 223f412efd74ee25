#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::ui
{

/**
    One entry of a dropdown menu, passed by value in vectors to
    `DropdownMenuOverlay`. The main list and its submenus report through one
    select callback, so ids must be unique across them.

    A disabled item is drawn in the secondary text colour and its click
    chooses nothing. An item with a submenu shows ">" and opens its submenu on
    hover or click instead of being chosen. When any item of a list shows a
    swatch the whole list becomes a grid of colour swatches.
*/
struct DropdownMenuItem
{
    int id = 0;
    juce::String text;
    bool enabled = true;
    bool selected = false;
    bool hasSubmenu = false;
    /** Drawn and measured letter-spaced (horizontal scale 1.06), clipped rather than shortened. */
    bool spacedText = false;
    bool showsSwatch = false;
    /** Transparent black unless set. */
    juce::Colour swatchColour;
};

} // namespace qo::ui
