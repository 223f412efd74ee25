#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qo::ui
{

/**
    Pure layout arithmetic for the pads workspace, the settings modal and the
    main window. Owners call these from resized, paint and mouse handlers
    alike, so placing, painting and hit-testing use the same rectangles.
    Divisions truncate toward zero; nothing allocates. Message thread (no
    state, so any thread would do).
*/

/** The pads workspace: a grid column (top row, pad grid, bottom row), a
    middle column and a right column split into an upper and a lower part. */
struct PadsWorkspaceLayout
{
    juce::Rectangle<int> bounds;
    juce::Rectangle<int> gridColumn;
    juce::Rectangle<int> topRowArea;
    juce::Rectangle<int> padGridArea;
    juce::Rectangle<int> bottomRowArea;
    juce::Rectangle<int> middleColumn;
    juce::Rectangle<int> rightColumn;
    juce::Rectangle<int> rightUpperArea;
    juce::Rectangle<int> rightLowerArea;
    int minimumPadSize = 42;
    int maximumPadSize = 78;
    int padSize = 0;
    int padGap = 8;
    int gridSize = 0;
    int minimumMiddleWidth = 300;
    int rightColumnWidth = 220;
    int columnGap = 14;
    int topRowHeight = 26;
    int gapBelowTopRow = 4;
    int bottomRowHeight = 26;
    int gapAboveBottomRow = 6;
};

/** The settings modal: header, content, footer and a bar of seven page
    buttons at the bottom, plus the centred panel. */
struct SettingsModalLayout
{
    juce::Rectangle<int> bounds;
    juce::Rectangle<int> headerArea;
    juce::Rectangle<int> contentArea;
    juce::Rectangle<int> footerArea;
    juce::Rectangle<int> pageBarArea;
    std::array<juce::Rectangle<int>, 7> pageButtonAreas;
    juce::Rectangle<int> innerContentArea;
    juce::Rectangle<int> panelArea;
};

/** The main window: header, upper pane, splitter, lower pane and the
    footer row (the mode bar's four utility toggles at the left, then the MIDI
    monitor, the transport in the middle, the eight page buttons and the
    square workspace toggle at the right), plus the centred panel for modals. */
struct MainWindowLayout
{
    juce::Rectangle<int> bounds;
    juce::Rectangle<int> headerArea;
    juce::Rectangle<int> upperPaneArea;
    juce::Rectangle<int> upperBarArea;
    juce::Rectangle<int> upperStripArea;
    juce::Rectangle<int> upperBodyArea;
    juce::Rectangle<int> upperLeftColumnArea;
    juce::Rectangle<int> upperRightArea;
    juce::Rectangle<int> footerArea;
    std::array<juce::Rectangle<int>, 8> footerButtonAreas;
    juce::Rectangle<int> footerSquareButtonArea;
    juce::Rectangle<int> lowerPaneArea;
    juce::Rectangle<int> transportArea;
    std::array<juce::Rectangle<int>, 5> transportButtonAreas;
    std::array<juce::Rectangle<int>, 4> footerUtilityButtonAreas;
    juce::Rectangle<int> midiMonitorArea;
    juce::Rectangle<int> splitterArea;
    juce::Rectangle<int> panelArea;
    float effectiveSplitRatio = 0.5f;
    int minimumUpperPaneHeight = 218;
    int minimumLowerPaneHeight = 278;
};

/** Lays out the pads workspace in the given content area; `compact` narrows
    the right column to 176. Pads are at least 42 even when they do not fit. */
PadsWorkspaceLayout computePadsWorkspaceLayout (juce::Rectangle<int> bounds, bool compact);

/** Lays out the settings modal within its bounds. */
SettingsModalLayout computeSettingsModalLayout (juce::Rectangle<int> bounds);

/** Lays out the main window; the split ratio passes through
    `sanitizeSplitRatio` and both panes keep their minimum heights where the
    window allows. With `onePane` the upper pane takes the whole middle and
    the splitter and lower pane are empty. */
MainWindowLayout computeMainWindowLayout (juce::Rectangle<int> bounds, float splitRatio, bool onePane);

/** The ratio limited to 0.36..0.64; 0.5 when it is not finite. */
float sanitizeSplitRatio (float ratio) noexcept;

/** The lowest height the main window gives its lower pane when it can: 278. */
int minimumLowerPaneHeight() noexcept;

} // namespace qo::ui
