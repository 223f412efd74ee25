/*
 * Pins the exact pixels of the metronome window from the outside in: the whole window's boxes,
 * segments and knob columns, then one choice box, then one knob with its arc and pointer. The
 * later tests take their input from the first one by hand: {12, 54, 225, 60} is the type box and
 * {17, 194, 108, 152} the first knob column of the 498 x 356 case. If those expectations change,
 * the copies have to follow. No state is shared, so the tests can run in any order.
 */
#include "desktop/metronome/MetronomeModalLayout.h"

#include <gtest/gtest.h>

#include <cmath>

// The METRONOME window's layout and knob geometry as pure functions of its size.

using namespace qo::desktop;
using Rect = juce::Rectangle<int>;

TEST (MetronomeModalLayout, BoxesSegmentsAndKnobColumnsFollowTheWindowsSize)
{
    struct Case
    {
        int width, height;
        // The two boxes share the width inside 12 px margins with an 18 px gap: 498 - 24 - 18 =
        // 456 = 225 + 231, and at 300 it is 258 = 126 + 132.
        Rect type, countIn, grid;
        // Three equal widths 4 px apart, rounded down to whole pixels: 3 * 144 + 2 * 4 = 440 px,
        // from x 28 to 468.
        std::array<Rect, 3> segments;
        // Columns start 17 px in and stand 10 px apart: (498 - 34 - 30) / 4 = 108.5 becomes 108.
        // The window's last 10 px stay free, so 356 gives 346 - 194 = 152 px of height.
        std::array<Rect, 4> knobs;
    };

    const Case cases[] = {
        // The first size: boxes 225 and 231 wide and 60 high, GRID from y 126, knob columns
        // 108 wide from y 194 and 152 high.
        {498,
         356,
         {12, 54, 225, 60},
         {255, 54, 231, 60},
         {12, 126, 474, 60},
         {{{28, 157, 144, 20}, {176, 157, 144, 20}, {324, 157, 144, 20}}},
         {{{17, 194, 108, 152}, {135, 194, 108, 152}, {253, 194, 108, 152}, {371, 194, 108, 152}}}},
        // Too short for knobs: their columns have no height.
        {300,
         200,
         {12, 54, 126, 60},
         {156, 54, 132, 60},
         {12, 126, 276, 60},
         {{{28, 157, 78, 20}, {110, 157, 78, 20}, {192, 157, 78, 20}}},
         {{{17, 190, 59, 0}, {86, 190, 59, 0}, {155, 190, 59, 0}, {224, 190, 59, 0}}}},
        // GRID squeezed to 14 px keeps only its caption's margins: no segment height.
        {498,
         150,
         {12, 54, 225, 60},
         {255, 54, 231, 60},
         {12, 126, 474, 14},
         {{{28, 135, 144, 0}, {176, 135, 144, 0}, {324, 135, 144, 0}}},
         {{{17, 140, 108, 0}, {135, 140, 108, 0}, {253, 140, 108, 0}, {371, 140, 108, 0}}}},
    };

    for (const auto& c : cases)
    {
        const auto layout = computeMetronomeModalLayout (c.width, c.height);
        EXPECT_EQ (layout.typeBox, c.type) << c.width << " x " << c.height;
        EXPECT_EQ (layout.countInBox, c.countIn) << c.width << " x " << c.height;
        EXPECT_EQ (layout.gridBox, c.grid) << c.width << " x " << c.height;
        EXPECT_EQ (layout.gridSegments, c.segments) << c.width << " x " << c.height;
        EXPECT_EQ (layout.knobColumns, c.knobs) << c.width << " x " << c.height;
        // The title gives up 54 px on both sides, which keeps it centred at any of these widths.
        EXPECT_EQ (layout.header.title, Rect (54, 0, c.width - 108, 44));
    }

    // No size at all: nothing negative.
    const auto none = computeMetronomeModalLayout (-10, -10);
    EXPECT_GE (none.typeBox.getWidth(), 0);
    EXPECT_GE (none.gridSegments[2].getWidth(), 0);
    EXPECT_GE (none.knobColumns[3].getHeight(), 0);
}

TEST (MetronomeModalLayout, AChoiceBoxKeepsAnArrowColumnAtItsRightEdge)
{
    const auto type = computeMetronomeChoiceBoxLayout ({12, 54, 225, 60});
    // The box ends at x 237, so a 45 px column puts the 1 px divider at 192 and leaves 44 px for
    // the arrow. Both are 59 high because the last pixel row belongs to the bottom line.
    EXPECT_EQ (type.divider, Rect (192, 54, 1, 59)) << "f = 45";
    EXPECT_EQ (type.arrowCell, Rect (193, 54, 44, 59));
    EXPECT_EQ (type.caption, Rect (26, 61, 143, 20));
    EXPECT_EQ (type.value, Rect (26, 81, 143, 26));
    EXPECT_EQ (type.bottomLine, Rect (12, 113, 225, 1));

    // A narrow box: the column is at least 38 px, a low one at most one less than its height.
    EXPECT_EQ (computeMetronomeChoiceBoxLayout ({0, 0, 100, 60}).divider, Rect (62, 0, 1, 59));
    // The height's cap beats the 38 px minimum: 30 - 1 = 29 px of column, the divider at 196 and
    // 28 px for the arrow.
    EXPECT_EQ (computeMetronomeChoiceBoxLayout ({0, 0, 225, 30}).arrowCell, Rect (197, 0, 28, 29));
}

TEST (MetronomeModalLayout, AKnobSitsBetweenItsLevelAndItsCaptionAndTurnsThroughTwoHundredAndSixtyDegrees)
{
    const auto knob = computeMetronomeKnobGeometry ({17, 194, 108, 152});
    EXPECT_EQ (knob.levelText, Rect (17, 194, 108, 20));
    EXPECT_EQ (knob.caption, Rect (17, 318, 108, 28));
    // The level text's 20 px and the caption's 28 px leave 152 - 48 = 104.
    EXPECT_EQ (knob.knobArea, Rect (17, 214, 108, 104));
    EXPECT_EQ (knob.centre, juce::Point<float> (71.0f, 266.0f));
    // The area's smaller side less 8 px: min (108, 104) - 8 = 96. The radii and strokes below are
    // shares of it, such as 0.38 * 96 = 36.48 for the arc.
    EXPECT_FLOAT_EQ (knob.diameter, 96.0f);
    EXPECT_FLOAT_EQ (knob.ringThickness, 4.32f);
    EXPECT_FLOAT_EQ (knob.arcRadius, 36.48f);
    EXPECT_FLOAT_EQ (knob.arcThickness, 5.28f);
    EXPECT_FLOAT_EQ (knob.pointerOuter, 28.8f);
    EXPECT_FLOAT_EQ (knob.pointerThickness, 3.84f);

    // A small knob keeps its strokes' least thicknesses.
    const auto small = computeMetronomeKnobGeometry ({0, 0, 30, 60});
    // 60 - 48 = 12 px of height less 8 leaves 4. At 40 px high nothing is left, and the diameter
    // stops at 0 instead of going negative.
    EXPECT_FLOAT_EQ (small.diameter, 4.0f);
    EXPECT_FLOAT_EQ (small.ringThickness, 1.7f);
    EXPECT_FLOAT_EQ (small.arcThickness, 3.0f);
    EXPECT_FLOAT_EQ (small.pointerThickness, 2.2f);
    EXPECT_FLOAT_EQ (computeMetronomeKnobGeometry ({0, 0, 30, 40}).diameter, 0.0f);

    struct Case
    {
        float level;
        // Even an empty arc has 9 points, so a caller can rely on front() and back().
        size_t points;
        juce::Point<float> end;
    };

    const auto c = juce::Point<float> (100.0f, 100.0f);
    // Angles count from straight up, 0.72 pi (129.6 degrees) to either side. The cosine is
    // negative there, so down is about +6.4 and both ends lie below the centre, as y grows
    // downwards.
    const auto side = 10.0f * std::sin (0.72f * juce::MathConstants<float>::pi);
    const auto down = -10.0f * std::cos (0.72f * juce::MathConstants<float>::pi);
    const Case cases[] = {
        {0.0f, 9, {100.0f - side, 100.0f + down}},
        {-1.0f, 9, {100.0f - side, 100.0f + down}},
        {0.5f, 33, {100.0f, 90.0f}},
        {1.0f, 64, {100.0f + side, 100.0f + down}},
        {3.0f, 64, {100.0f + side, 100.0f + down}},
    };

    for (const auto& k : cases)
    {
        const auto points = metronomeKnobArcPoints (c, 10.0f, k.level);
        ASSERT_EQ (points.size(), k.points) << k.level;
        // The arc starts at the left stop whatever the level; only its far end moves.
        EXPECT_NEAR (points.front().x, 100.0f - side, 1.0e-4f) << k.level;
        EXPECT_NEAR (points.back().x, k.end.x, 1.0e-4f) << k.level;
        EXPECT_NEAR (points.back().y, k.end.y, 1.0e-4f) << k.level;
        // The pointer and the arc find their end separately, and they have to meet.
        EXPECT_NEAR (metronomeKnobPoint (c, 10.0f, metronomeKnobAngle (k.level)).y, k.end.y, 1.0e-4f) << k.level;
    }
}
