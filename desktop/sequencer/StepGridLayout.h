#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace qo::desktop
{

/*
    Layout arithmetic of the pattern editor pages (STEPS now, PIANO later):
    the page's regions, the pattern sidebar with its steppers and card, the
    row of function buttons and the 8 x 16 step grid. Pure functions over
    integers (divisions truncate toward zero), shared by placing, painting and
    hit-testing.
*/

/** The page inside its bounds less 14 px left and right and 12 px top and bottom, split by the
    pads layout (not compact): the pad column shows the embedded pads page; the function row
    spans the editor panel less 2 px on each side at the height and place of the pad column's top
    block; the grid area runs from 10 px below that row to 10 px above the editor panel's bottom;
    the sidebar is the side panel. */
struct PatternEditorRegions
{
    juce::Rectangle<int> padColumn;
    /** The editor panel between the pad column and the sidebar. */
    juce::Rectangle<int> editorPanel;
    juce::Rectangle<int> functionRow;
    juce::Rectangle<int> gridArea;
    juce::Rectangle<int> sidebar;
};

PatternEditorRegions computePatternEditorRegions (juce::Rectangle<int> pageBounds);

/** `count` buttons side by side from the row's left: each min(what is left, (W - 6 n + 6) / n)
    wide, min(6, what is left) apart, all of the row's height. */
std::vector<juce::Rectangle<int>> layoutFunctionButtonRow (juce::Rectangle<int> row, int count);

/** The pattern sidebar (x, y, w, h): a top block of e = min(h, max(0, h - 18) / 2 + 34, h - 18)
    px with the title, the options button and two rows of steppers; up to 18 px below it the card
    fills the rest. */
struct PatternSidebarLayout
{
    juce::Rectangle<int> title;
    juce::Rectangle<int> optionsButton;
    /** In caption order: PATTERN, TEMPO, BARS, SIG, TIMING, SWING, HUMANIZE, PAD PROP; TEMPO and
        SIG (hidden) stay empty. */
    std::array<juce::Rectangle<int>, 8> steppers{};
    juce::Rectangle<int> card;
};

PatternSidebarLayout layoutPatternSidebar (juce::Rectangle<int> sidebar);

/** Where the card's preview is drawn: 2 px in, 16 px down, 4 px narrower and 32 px lower. The
    card's pressable part is the same. */
juce::Rectangle<int> patternCardPreviewArea (juce::Rectangle<int> card);

/** The preview area shrunk to at most 168 x 74 and centred in it: the drag image's place. */
juce::Rectangle<int> patternCardDragImageArea (juce::Rectangle<int> card);

/** The 8 x 16 step grid in an area (x, y, w, h). Compact below 540 px: 3 px between columns
    and 12 px after columns 4, 8 and 12 (72 px in all), else 4 and 13 px (87); cell width
    max(10, (w - gaps) / 16). An 18 px strip of column labels on top; rows 4 px apart below 300 px,
    else 5; cell height max(8, (max(0, h - 18) - row gaps) / 8). The grid is centred in what is
    left. */
struct StepGridLayout
{
    static constexpr int rows = 8;
    static constexpr int columns = 16;
    static constexpr int labelHeight = 18;

    bool compact = false;
    int cellWidth = 0;
    int cellHeight = 0;
    int rowGap = 0;
    int gridHeight = 0;
    int left = 0;
    int top = 0;
    std::array<int, columns> columnX{};
    /** (column x, area y, cell width, 18). */
    std::array<juce::Rectangle<int>, columns> columnLabels{};
    /** Right of columns 4, 8 and 12: (column x + cell width + 6, top, 2, grid height). */
    std::array<juce::Rectangle<int>, 3> separators{};

    juce::Rectangle<int> cell (int row, int column) const noexcept;
};

StepGridLayout layoutStepGrid (juce::Rectangle<int> area);

} // namespace qo::desktop
