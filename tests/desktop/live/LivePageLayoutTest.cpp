#include "desktop/live/LivePageLayout.h"
#include "desktop/live/EffectSelectionModalLayout.h"

#include <gtest/gtest.h>

using namespace qo::desktop;
using Rect = juce::Rectangle<int>;

TEST (LivePageLayout, PagesOfSeveralSizes)
{
    struct Case
    {
        Rect page;
        int side;
        Rect firstPad, lastPad, mixLabel, knob, latch, reset;
    };

    const Case cases[] = {
        // Pads 152 x 368 at x 22 + 164 i; a 106 px side column at 872 with the knob and buttons.
        {{0, 0, 1000, 400},
         106,
         {22, 16, 152, 368},
         {678, 16, 152, 368},
         {876, 22, 98, 18},
         {887, 43, 76, 76},
         {876, 344, 46, 34},
         {928, 344, 46, 34}},
        // Offset bounds move everything with them.
        {{100, 50, 1000, 400},
         106,
         {122, 66, 152, 368},
         {778, 66, 152, 368},
         {976, 72, 98, 18},
         {987, 93, 76, 76},
         {976, 394, 46, 34},
         {1028, 394, 46, 34}},
        // Low and wide: the pads are as wide as they are high and centred on the pad area.
        {{0, 0, 1280, 120},
         112,
         {318, 16, 88, 88},
         {718, 16, 88, 88},
         {1150, 22, 104, 18},
         {1173, 40, 58, 58},
         {1150, 81, 49, 34},
         {1205, 81, 49, 34}},
        // 44 px or less: no side column, pads 1 px wide, nothing fails.
        {{0, 0, 44, 400},
         0,
         {-4, 16, 1, 368},
         {48, 16, 1, 368},
         {26, 22, 0, 18},
         {26, 43, 0, 0},
         {26, 344, 1, 34},
         {26, 344, 0, 34}},
    };

    for (const auto& c : cases)
    {
        const auto layout = computeLivePageLayout (c.page);
        SCOPED_TRACE (c.page.toString());
        EXPECT_EQ (layout.sideColumnWidth, c.side);
        EXPECT_EQ (layout.pads.front(), c.firstPad);
        EXPECT_EQ (layout.pads.back(), c.lastPad);
        EXPECT_EQ (layout.mixLabel, c.mixLabel);
        EXPECT_EQ (layout.knob, c.knob);
        EXPECT_EQ (layout.latchButton, c.latch);
        EXPECT_EQ (layout.resetButton, c.reset);
    }
}

TEST (LivePageLayout, RegionsOfAPad)
{
    const auto pad = computeLivePadLayout ({0, 0, 200, 300});
    EXPECT_EQ (pad.header, Rect (10, 8, 156, 22));
    EXPECT_EQ (pad.gearIcon, Rect (170, 8, 20, 22));
    EXPECT_EQ (pad.gearZone, Rect (168, 8, 22, 22));
    EXPECT_EQ (pad.xyArea, Rect (10, 34, 180, 236));
    EXPECT_EQ (pad.footer, Rect (10, 276, 180, 18));

    // Too small for anything: every region keeps a width and height of 0 or more.
    const auto tiny = computeLivePadLayout ({5, 5, 12, 10});
    for (const auto& region : {tiny.header, tiny.gearIcon, tiny.gearZone, tiny.xyArea, tiny.footer})
    {
        EXPECT_GE (region.getWidth(), 0) << region.toString();
        EXPECT_GE (region.getHeight(), 0) << region.toString();
    }
}

TEST (LivePageLayout, PointerPositionsOverTheXyField)
{
    const Rect field{10, 34, 180, 236};

    struct Case
    {
        juce::Point<float> pointer;
        float x, y;
    };

    const Case cases[] = {
        {{145.0f, 93.0f}, 0.75f, 0.75f}, // the pad (0, 0, 200, 300) pressed at (145, 93)
        {{10.0f, 270.0f}, 0.0f, 0.0f},   // bottom left corner
        {{190.0f, 34.0f}, 1.0f, 1.0f},   // top right corner
        {{-40.0f, 400.0f}, 0.0f, 0.0f},  // outside: clamped
        {{500.0f, -9.0f}, 1.0f, 1.0f},
    };

    for (const auto& c : cases)
    {
        const auto position = livePadPositionAt (field, c.pointer);
        EXPECT_FLOAT_EQ (position.x, c.x) << c.pointer.toString();
        EXPECT_FLOAT_EQ (position.y, c.y) << c.pointer.toString();
    }

    // A field without area counts as 1 px and still gives values in range.
    const auto flat = livePadPositionAt ({10, 34, 0, 0}, {10.5f, 33.5f});
    EXPECT_FLOAT_EQ (flat.x, 0.5f);
    EXPECT_FLOAT_EQ (flat.y, 0.5f);
}

TEST (LivePageLayout, KnobDragSpansTheRangeIn140Pixels)
{
    struct Case
    {
        float atPress, pressY, pointerY, value;
    };

    const Case cases[] = {
        {0.5f, 100.0f, 30.0f, 1.0f},  // 70 px up from the middle
        {0.5f, 100.0f, -60.0f, 1.0f}, // further up stays at the top
        {0.5f, 100.0f, 135.0f, 0.25f}, {0.5f, 100.0f, 400.0f, 0.0f}, {1.0f, 0.0f, 14.0f, 0.9f},
    };

    for (const auto& c : cases)
        EXPECT_NEAR (mixKnobValueAfterDrag (c.atPress, c.pressY, c.pointerY), c.value, 1.0e-6f)
            << c.atPress << " dragged from " << c.pressY << " to " << c.pointerY;
}

TEST (EffectSelectionModalLayout, PanelTitleCloseButtonAndList)
{
    struct Case
    {
        Rect bounds;
        Rect panel, title, close, viewport;
    };

    const Case cases[] = {
        {{0, 0, 1000, 800}, {265, 120, 470, 560}, {285, 136, 430, 32}, {679, 136, 40, 40}, {281, 186, 438, 478}},
        {{0, 0, 400, 300}, {20, 20, 360, 260}, {40, 36, 320, 32}, {324, 36, 40, 40}, {36, 86, 328, 178}},
        // Smaller than the margins: a 1 px panel.
        {{0, 0, 30, 20}, {14, 9, 1, 1}, {34, 25, 0, 0}, {30, 25, 0, 0}, {30, 25, 0, 0}},
    };

    for (const auto& c : cases)
    {
        const auto layout = computeEffectSelectionModalLayout (c.bounds);
        SCOPED_TRACE (c.bounds.toString());
        EXPECT_EQ (layout.panel, c.panel);
        EXPECT_EQ (layout.title, c.title);
        EXPECT_EQ (layout.closeButton, c.close);
        EXPECT_EQ (layout.viewport, c.viewport);
    }
}

TEST (EffectSelectionModalLayout, RowsAndTheScrollThatCentresTheSelectedOne)
{
    EXPECT_EQ (effectRowsBounds ({281, 186, 438, 478}, 17), Rect (0, 0, 426, 850));
    EXPECT_EQ (effectRowsBounds ({0, 0, 438, 900}, 17), Rect (0, 0, 426, 900)) << "never lower than the viewport";
    EXPECT_EQ (effectRowsBounds ({0, 0, 5, 10}, 17), Rect (0, 0, 1, 850));
    EXPECT_EQ (effectRowBounds (426, 0), Rect (0, 3, 426, 44));
    EXPECT_EQ (effectRowBounds (426, 12), Rect (0, 603, 426, 44));

    struct Case
    {
        int selected, viewportHeight, scroll;
    };

    const Case cases[] = {
        {12, 478, 361},                                                           // PHASER: 600 - 478 / 2
        {12, 178, 511}, {12, 1400, 0}, {0, 478, 0}, {16, 100, 750}, {40, 100, 0}, // outside the table reads as row 0
        {-3, 100, 0},
    };

    for (const auto& c : cases)
        EXPECT_EQ (effectListScrollFor (c.selected, c.viewportHeight), c.scroll)
            << c.selected << " in " << c.viewportHeight << " px";
}
