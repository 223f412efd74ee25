#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace qo::ui
{

/*
    Layout arithmetic of the pads page and its overlays: the rows of
    navigation and mode buttons, the compact page, the pad context modal and
    the details panel's rename and resample cards. Pure functions (integer
    division truncates), shared by placing, painting and hit-testing.
*/

/** The first `count` navigation buttons across the row: equal widths, 4 px gaps, each clipped
    to what is left. */
std::vector<juce::Rectangle<int>> computePadsNavButtonRow (juce::Rectangle<int> row, int count);

/** `count` mode buttons across the row: gap min(4, width / 40), the remainder spread one pixel
    at a time from the left. */
std::vector<juce::Rectangle<int>> computePadsModeButtonRow (juce::Rectangle<int> row, int count);

/** The compact pads page (layouts 0 and 1): details on top, a control row (four navigation
    buttons, the mode selector and SHIFT) and the grid. */
struct CompactPadsWorkspaceLayout
{
    juce::Rectangle<int> details;
    juce::Rectangle<int> controlRow;
    juce::Rectangle<int> grid;
    std::array<juce::Rectangle<int>, 4> navButtons;
    juce::Rectangle<int> modeSelector;
    juce::Rectangle<int> shiftButton;
    bool stretchCells = false;
};

CompactPadsWorkspaceLayout computeCompactPadsWorkspaceLayout (juce::Rectangle<int> bounds);

/** The pad context modal of a W x H area: the centred panel and its CLOSE button. */
struct PadContextModalLayout
{
    juce::Rectangle<int> panel;
    juce::Rectangle<int> closeButton;
};

PadContextModalLayout computePadContextModalLayout (int width, int height);

/** The rename card: title, caption, editor and its two buttons. */
struct PadRenameOverlayLayout
{
    juce::Rectangle<int> card;
    juce::Rectangle<int> title;
    juce::Rectangle<int> caption;
    juce::Rectangle<int> editor;
    juce::Rectangle<int> cancelButton;
    juce::Rectangle<int> renameButton;
};

PadRenameOverlayLayout computePadRenameOverlayLayout (int width, int height);

/** The resample confirmation card: title, message and its two buttons. */
struct PadResampleOverlayLayout
{
    juce::Rectangle<int> card;
    juce::Rectangle<int> title;
    juce::Rectangle<int> message;
    juce::Rectangle<int> cancelButton;
    juce::Rectangle<int> resampleButton;
};

PadResampleOverlayLayout computePadResampleOverlayLayout (int width, int height);

} // namespace qo::ui
