#include "desktop/sequencer/SequencePageLayout.h"

#include <gtest/gtest.h>

using namespace qo::desktop;
using Rect = juce::Rectangle<int>;

TEST (SequencePageLayout, HeaderAndPaletteOfA400By200Region)
{
    const auto layout = computeSequenceHeaderLayout ({0, 0, 400, 200});

    EXPECT_EQ (layout.optionsButton, Rect (358, 6, 38, 28));
    EXPECT_EQ (layout.selectorButton, Rect (292, 6, 58, 28));
    EXPECT_EQ (layout.title, Rect (4, 4, 280, 32));
    EXPECT_EQ (layout.palette, Rect (2, 44, 396, 140));
    EXPECT_EQ (layout.scrollBar, Rect (2, 192, 396, 8));
    EXPECT_EQ (layout.columnWidth, 93);
    EXPECT_EQ (paletteMaxScroll (layout.palette), 404);

    // Columns 93 wide on a 101 px pitch, moved left by the scroll.
    EXPECT_EQ (paletteColumnBounds (layout.palette, 0, 0), Rect (2, 44, 93, 140));
    EXPECT_EQ (paletteColumnBounds (layout.palette, 0, 3), Rect (305, 44, 93, 140));
    EXPECT_EQ (paletteColumnBounds (layout.palette, 404, 7), Rect (305, 44, 93, 140)) << "the last column ends flush";
}

TEST (SequencePageLayout, SmallRegionsKeepEveryWidthAndHeightAtZeroOrMore)
{
    const auto layout = computeSequenceHeaderLayout ({10, 20, 20, 30});

    EXPECT_EQ (layout.header, Rect (10, 20, 20, 30));
    EXPECT_EQ (layout.title.getWidth(), 0);
    EXPECT_EQ (layout.palette, Rect (12, 54, 16, 0));
    EXPECT_EQ (layout.columnWidth, 0);
    EXPECT_EQ (paletteMaxScroll (layout.palette), 0) << "a palette without area does not scroll";
}

TEST (SequencePageLayout, PaletteColumnTilesAndTheirScrollLimit)
{
    const Rect column{2, 44, 93, 140};

    EXPECT_EQ (paletteColumnListArea (column), Rect (10, 76, 77, 100));
    EXPECT_EQ (paletteTileBounds (column, 0, 0), Rect (10, 76, 67, 74));
    EXPECT_EQ (paletteTileBounds (column, 0, 2), Rect (10, 240, 67, 74));
    EXPECT_EQ (paletteTileBounds (column, 30, 1), Rect (10, 128, 67, 74));

    struct Case
    {
        int columnHeight, patterns, maxScroll;
    };

    // ih = h - 16; content n x 82 - 8; the header of min(24, ih) counts on top.
    const Case cases[] = {
        {140, 0, 0}, {140, 1, 0}, {140, 2, 56}, {140, 5, 302}, {20, 1, 74}, {10, 3, 238},
    };

    for (const auto& c : cases)
        EXPECT_EQ (paletteColumnMaxScroll (c.columnHeight, c.patterns), c.maxScroll)
            << c.columnHeight << " px, " << c.patterns << " patterns";
}

TEST (SequencePageLayout, ScrollBarDragsAndThumbs)
{
    // A drag moves the palette by (track + extra) / track per pixel, held in 0..extra.
    EXPECT_EQ (paletteScrollForDrag (0, 100.0f, 396, 404), 202);
    EXPECT_EQ (paletteScrollForDrag (300, 100.0f, 396, 404), 404);
    EXPECT_EQ (paletteScrollForDrag (100, -100.0f, 396, 404), 0);
    EXPECT_EQ (paletteScrollForDrag (0, 10.0f, 0, 0), 0);

    const Rect bar{2, 192, 396, 8};
    EXPECT_FALSE (paletteScrollThumb (bar, 0, 0).has_value()) << "a palette without width draws no bar";

    const auto atStart = paletteScrollThumb (bar, 396, 0);
    const auto atEnd = paletteScrollThumb (bar, 396, 404);
    ASSERT_TRUE (atStart.has_value() && atEnd.has_value());
    // Track 395 wide: thumb max(36, min(395, 395^2 / 800)) = 195.03.
    EXPECT_NEAR (atStart->getWidth(), 195.03f, 0.01f);
    EXPECT_FLOAT_EQ (atStart->getX(), 2.5f);
    EXPECT_FLOAT_EQ (atEnd->getRight(), 397.5f);
    EXPECT_FLOAT_EQ (atStart->getY(), 193.0f);

    EXPECT_FALSE (paletteColumnScrollBar ({2, 44, 93, 140}, 1, 0).has_value()) << "one tile fits";
    const auto column = paletteColumnScrollBar ({2, 44, 93, 140}, 5, 151);
    ASSERT_TRUE (column.has_value());
    // List 100 px, tiles need 402: thumb max(18, 100^2 / 402) = 24.88, halfway at half the scroll.
    EXPECT_EQ (column->track, juce::Rectangle<float> (82.0f, 76.0f, 5.0f, 100.0f));
    EXPECT_NEAR (column->thumb.getHeight(), 24.88f, 0.01f);
    EXPECT_NEAR (column->thumb.getY(), 76.0f + 0.5f * (100.0f - 24.88f), 0.01f);
}

TEST (SequencePageLayout, LaneRowsAndBarLinesOfA448By252Area)
{
    const SequenceLaneGeometry lanes{{0, 0, 448, 252}, 4, 384};

    EXPECT_EQ (lanes.innerWidth(), 400);
    EXPECT_EQ (lanes.innerHeight(), 240);
    EXPECT_EQ (lanes.rowHeight(), 28);
    EXPECT_EQ (lanes.rowBounds (0), Rect (38, 6, 400, 28));
    EXPECT_EQ (lanes.rowBounds (3), Rect (38, 96, 400, 28));
    EXPECT_EQ (lanes.rowBounds (7), Rect (38, 216, 400, 28));
    EXPECT_EQ (lanes.rowBounds (12), lanes.rowBounds (7)) << "groups are held in 0..7";

    EXPECT_EQ (lanes.barLineX (1), 138);
    EXPECT_EQ (lanes.barLineX (2), 238);
    EXPECT_EQ (lanes.barLineX (3), 338);

    // Three bars over 400 px: (400 i + 1) / 3 truncates.
    const SequenceLaneGeometry three{{10, 0, 448, 252}, 3, 384};
    EXPECT_EQ (three.barLineX (1), 10 + 38 + 133);
    EXPECT_EQ (three.barLineX (2), 10 + 38 + 267);

    // A lane area too low for rows gives rows of no height, never negative ones.
    const SequenceLaneGeometry low{{0, 0, 448, 20}, 4, 384};
    EXPECT_EQ (low.rowBounds (5).getHeight(), 0);
}

TEST (SequencePageLayout, XForTickRoundsItsShareOfTheBarsShown)
{
    struct Case
    {
        int bars;
        qo::sequencer::Tick barTicks, tick;
        int x;
    };

    const Case cases[] = {
        {4, 384, 0, 38},  {4, 384, 384, 138}, {4, 384, 1536, 438}, {4, 384, 9999, 438},
        {4, 384, -5, 38}, {16, 384, 384, 63}, {3, 288, 144, 105},  {2, 384, 1, 39},
        {2, 400, 1, 39},  {2, 400, 3, 40},    {0, 384, 192, 238},  {4, 384, 1152, 338},
    };

    for (const auto& c : cases)
        EXPECT_EQ ((SequenceLaneGeometry{{0, 0, 448, 252}, c.bars, c.barTicks}.xForTick (c.tick)), c.x)
            << c.bars << " bars, tick " << c.tick;
}

TEST (SequencePageLayout, SlotBlocksAndTheirRemoveButtons)
{
    struct Case
    {
        int bars;
        qo::sequencer::Tick start, length;
        Rect block, removeButton;
    };

    // Insets 5 and 2 (2 and 1 for blocks 41 px wide or less): the whole one where the block
    // touches the start or the end of the sequence.
    const Case cases[] = {
        {4, 0, 384, {43, 97, 93, 26}, {119, 106, 12, 12}},      {4, 1152, 384, {340, 97, 93, 26}, {416, 106, 12, 12}},
        {4, 0, 1536, {43, 97, 390, 26}, {416, 106, 12, 12}},    {4, 384, 384, {140, 97, 96, 26}, {219, 106, 12, 12}},
        {16, 0, 384, {40, 97, 22, 26}, {45, 106, 12, 12}},      {16, 384, 384, {64, 97, 23, 26}, {70, 106, 12, 12}},
        {16, 5760, 384, {414, 97, 22, 26}, {419, 106, 12, 12}},
    };

    for (const auto& c : cases)
    {
        const auto bounds = slotBlockBounds ({{0, 0, 448, 252}, c.bars, 384}, 3, c.start, c.length);
        ASSERT_TRUE (bounds.has_value()) << c.start;
        EXPECT_EQ (bounds->block, c.block) << c.bars << " bars, start " << c.start;
        EXPECT_EQ (bounds->removeButton, c.removeButton) << c.bars << " bars, start " << c.start;
    }

    // A block with no width left after its insets is left out.
    EXPECT_FALSE (slotBlockBounds ({{0, 0, 52, 252}, 64, 384}, 0, 384, 384).has_value());
    EXPECT_FALSE (slotBlockBounds ({{0, 0, 448, 252}, 64, 384}, 0, 0, 1).has_value());

    // Tall blocks get larger squares, up to 18 px.
    EXPECT_EQ (blockMarkSquare ({0, 0, 200, 45}), Rect (180, 25, 15, 15));
    EXPECT_EQ (blockMarkSquare ({0, 0, 200, 90}), Rect (177, 67, 18, 18));
}

TEST (SequencePageLayout, DropsLandOnTheBarUnderThePointer)
{
    struct Case
    {
        int bars;
        qo::sequencer::Tick barTicks, length;
        float x;
        qo::sequencer::Tick start;
    };

    // Lanes from x 38 to 438 (400 px).
    const Case cases[] = {
        {2, 384, 1536, 300.0f, 0},   // a 4-bar pattern on 2 bars can only start at the first bar
        {8, 384, 384, 438.0f, 2688}, // the far right: f held at 0.999, bar 8
        {8, 384, 384, 600.0f, 2688}, // past the lanes
        {8, 384, 384, 0.0f, 0},      // left of the lanes
        {8, 384, 768, 438.0f, 2304}, // a 2-bar pattern's last start
        {4, 384, 384, 138.0f, 384},  // exactly on the first bar line
        {4, 384, 384, 137.9f, 0},    // just before it
        {4, 288, 576, 300.0f, 576},  // 3/4: a 2-bar pattern over 4 bars starts at bar 3 at most
        {4, 384, 0, 300.0f, 768},    // a pattern of no length still takes one bar
    };

    for (const auto& c : cases)
        EXPECT_EQ (dropStartTick ({{0, 0, 448, 252}, c.bars, c.barTicks}, c.x, c.length), c.start)
            << c.bars << " bars, length " << c.length << ", x " << c.x;

    EXPECT_EQ (dropStartTick ({{0, 0, 40, 252}, 8, 384}, 30.0f, 384), 0) << "no lanes: the first bar";
}

TEST (SequencePageLayout, PlayheadPositionsAndTheSongLoop)
{
    const SequenceLaneGeometry twoBars{{0, 0, 448, 252}, 2, 384};

    EXPECT_EQ (sequencePlayheadX (twoBars, 384.0), 238);
    EXPECT_EQ (sequencePlayheadX (twoBars, 0.0), 38);
    EXPECT_EQ (sequencePlayheadX (twoBars, 768.0), 438) << "the end of the sequence still shows";
    EXPECT_FALSE (sequencePlayheadX (twoBars, 800.0).has_value());
    EXPECT_FALSE (sequencePlayheadX (twoBars, -10.0).has_value());
    EXPECT_FALSE (sequencePlayheadX (twoBars, std::nan ("")).has_value());
    EXPECT_FALSE (sequencePlayheadX ({{0, 0, 48, 252}, 2, 384}, 384.0).has_value()) << "no lane width";
    EXPECT_FALSE (sequencePlayheadX ({{0, 0, 448, 12}, 2, 384}, 384.0).has_value()) << "no lane height";

    struct Case
    {
        double position;
        qo::sequencer::Tick start, length;
        double wrapped;
    };

    const Case cases[] = {
        {768.0, 0, 768, 768.0},  // exactly on the loop end: stays there
        {1536.0, 0, 768, 768.0}, // a whole loop later: the end again, never the start
        {800.0, 0, 768, 32.0},     {500.0, 384, 768, 500.0},
        {1200.0, 384, 768, 432.0}, {384.0, 384, 768, 384.0}, // on the start: not past it
        {100.0, 384, 768, 100.0},                            // before the loop
        {900.0, 0, 0, 900.0},                                // no loop length
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (wrapIntoSongLoop (c.position, c.start, c.length), c.wrapped)
            << c.position << " in " << c.start << " + " << c.length;
}

TEST (SequencePageLayout, SelectorPopupStaysInsideThePage)
{
    const auto popup = computeSelectorPopupLayout ({292, 6, 58, 28}, 400, 300);
    EXPECT_EQ (popup.popup, Rect (200, 40, 150, 104));
    EXPECT_EQ (popup.sequenceStepper, Rect (208, 49, 134, 38));
    EXPECT_EQ (popup.barsStepper, Rect (208, 95, 134, 38));

    EXPECT_EQ (computeSelectorPopupLayout ({20, 6, 58, 28}, 400, 300).popup.getX(), 4);
    EXPECT_EQ (computeSelectorPopupLayout ({500, 200, 58, 28}, 400, 300).popup.getPosition(),
               juce::Point<int> (246, 192));
    EXPECT_EQ (computeSelectorPopupLayout ({500, 200, 58, 28}, 100, 50).popup.getPosition(), juce::Point<int> (4, 4));
}

TEST (SequencePageLayout, PageRegionsBesideThePadColumn)
{
    const auto regions = computeSequencePageRegions ({0, 0, 1280, 500});

    // The pad column: four 58 px pads and three 8 px gaps; 14 px to the palette.
    EXPECT_EQ (regions.padColumn, Rect (14, 12, 256, 476));
    EXPECT_EQ (regions.headerAndPalette, Rect (284, 12, 982, 238)) << "half of 476";
    EXPECT_EQ (regions.laneArea, Rect (286, 258, 978, 230));

    // A low page keeps the palette at 174 px (header, one row of tiles, scroll bar); the lanes
    // take what is left.
    const auto low = computeSequencePageRegions ({0, 0, 1280, 300});
    EXPECT_EQ (low.headerAndPalette.getHeight(), 174);
    EXPECT_EQ (low.laneArea.getY(), 12 + 174 + 8);
    EXPECT_EQ (low.laneArea.getBottom(), 288);

    const auto tiny = computeSequencePageRegions ({0, 0, 20, 20});
    EXPECT_GE (tiny.laneArea.getWidth(), 0);
    EXPECT_GE (tiny.laneArea.getHeight(), 0);
}
