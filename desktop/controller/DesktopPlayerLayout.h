#pragma once

#include "ui/layout/UiLayout.h"

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/**
    The controller's use of the main window layout: which chrome shows, the
    lower workspace host's content area, the splitter drag and where the
    floating keyboard and metronome windows first appear. Pure functions;
    message thread (no state).
*/
struct DesktopPlayerLayout
{
    ui::MainWindowLayout window;
    /** The lower pane less 24 px left and right and 18 px top and bottom, in the host's own
        coordinates; empty while the workspace is detached. */
    juce::Rectangle<int> hostContentArea;
    bool lowerPaneVisible = true;
    bool splitterVisible = true;
    /** Switched on and at least 120 px wide. */
    bool midiMonitorVisible = false;
};

DesktopPlayerLayout computeDesktopPlayerLayout (juce::Rectangle<int> bounds, float splitRatio, bool detached,
                                                bool midiMonitorShown);

/** The split ratio after dragging the splitter to `y` (controller coordinates): the upper
    pane's height is held within what the layout allows (its minimum heights and the ratios
    0.36..0.64), divided by the height the two panes share. */
float splitRatioForSplitterDrag (juce::Rectangle<int> bounds, int y);

/** A floating window's bounds inside the controller: its current ones once it has a size,
    else `size` centred in the controller; then its size capped to the controller's and its
    position moved the least to lie inside (right and bottom edges first, then left and top). */
juce::Rectangle<int> placeFloatingWindow (juce::Rectangle<int> controllerBounds, juce::Rectangle<int> current,
                                          juce::Point<int> size);

} // namespace qo::desktop
