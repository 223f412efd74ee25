/*
 * Checks the functions that turn a component's bounds and scroll state into pixel rectangles, row
 * counts, scroll thumbs and key labels. The expectations are fixed numbers, so a changed margin or
 * rounding rule shows up here. The grid is what remains once the key column, the ruler and the two
 * scroll bars have taken their share.
 */
#include "ui/sequencer/PianoRollLayout.h"

#include <gtest/gtest.h>

using namespace qo::ui::sequencer;
using Rect = juce::Rectangle<int>;

TEST (PianoRollLayout, PlacesColumnRulerGridAndBarsAroundTheGrid)
{
    struct Case
    {
        Rect bounds;
        Rect keyColumn, ruler, grid, horizontalBar, verticalBar;
    };

    // 838 px less 44 for the keys and 26 for the bar leaves a grid 768 wide; 400 less 20 and 26
    // leaves 354 high. The second case starts at (10, 5) to show that the origin carries over.
    const Case cases[] = {
        {{0, 0, 838, 400},
         {0, 20, 44, 354},
         {44, 0, 768, 20},
         {44, 20, 768, 354},
         {44, 374, 768, 26},
         {812, 20, 26, 354}},
        {{10, 5, 1200, 500},
         {10, 25, 44, 454},
         {54, 5, 1130, 20},
         {54, 25, 1130, 454},
         {54, 479, 1130, 26},
         {1184, 25, 26, 454}},
        // Too small for a grid: sizes stop at zero and the bars shrink to what there is.
        {{0, 0, 60, 30}, {0, 20, 44, 0}, {44, 0, 0, 20}, {44, 20, 0, 0}, {44, 4, 0, 26}, {34, 20, 26, 0}},
        {{0, 0, 20, 10}, {0, 20, 20, 0}, {44, 0, 0, 10}, {44, 20, 0, 0}, {44, 0, 0, 10}, {0, 20, 20, 0}},
    };

    for (const auto& c : cases)
    {
        const auto layout = computePianoRollLayout (c.bounds);
        EXPECT_EQ (layout.keyColumn, c.keyColumn) << c.bounds.toString();
        EXPECT_EQ (layout.ruler, c.ruler) << c.bounds.toString();
        EXPECT_EQ (layout.grid, c.grid) << c.bounds.toString();
        EXPECT_EQ (layout.horizontalScrollBar, c.horizontalBar) << c.bounds.toString();
        EXPECT_EQ (layout.verticalScrollBar, c.verticalBar) << c.bounds.toString();
    }

    EXPECT_EQ (computePianoRollLayout ({0, 0, 838, 400}).corner, Rect (812, 374, 26, 26));
}

TEST (PianoRollLayout, CountsWholeRowsOnlyAndAtLeastOne)
{
    // Rows are 18 px high: 354 / 18 is 19.67 and counts as 19.
    EXPECT_EQ (pianoRollVisibleRows (354), 19);
    EXPECT_EQ (pianoRollVisibleRows (36), 2);
    EXPECT_EQ (pianoRollVisibleRows (35), 1);
    EXPECT_EQ (pianoRollVisibleRows (0), 1);
}

// The thumb takes its share of the track, rounded down, then moves over what is left: in the
// vertical case 350 * 19 / 128 gives 51, and 299 * 54 / 109 gives 148.
TEST (PianoRollLayout, ThumbsSpanTheVisiblePartAndSlideOverTheRest)
{
    // A horizontal bar 768 px long: 764 px of track, 2 px inset across its 26 px thickness.
    const Rect bar (44, 374, 768, 26);
    EXPECT_EQ (pianoRollScrollThumb (bar, true, 768, 384, 0), Rect (46, 376, 382, 22));
    EXPECT_EQ (pianoRollScrollThumb (bar, true, 768, 384, 384), Rect (46 + 382, 376, 382, 22));
    // Scrolling past the range stays at the end; a tiny visible part still gets 24 px.
    EXPECT_EQ (pianoRollScrollThumb (bar, true, 768, 384, 9999), Rect (46 + 382, 376, 382, 22));
    EXPECT_EQ (pianoRollScrollThumb (bar, true, 24576, 24, 0).getWidth(), 24);
    // Vertically: 128 keys, 19 shown, scrolled 54 rows of 109.
    EXPECT_EQ (pianoRollScrollThumb (Rect (812, 20, 26, 354), false, 128, 19, 54), Rect (814, 22 + 148, 22, 51));
}

TEST (PianoRollLayout, LabelsOnlyTheCKeysWithTheirOctave)
{
    // Multiples of 12 read key / 12 - 2, so 60 gives C3. Key -12 is a multiple too but lies below
    // the range and stays blank.
    const struct
    {
        int key;
        const char* label;
    } cases[] = {{0, "C-2"}, {12, "C-1"}, {24, "C0"}, {60, "C3"}, {120, "C8"},
                 {61, ""},   {59, ""},    {127, ""},  {-12, ""}};

    for (const auto& c : cases)
        EXPECT_EQ (pianoRollKeyLabel (c.key), juce::String (c.label)) << c.key;
}
