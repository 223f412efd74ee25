/*
 * Checks the numbers behind the pad details panel by handing literal rectangles to free functions
 * and comparing the integer rectangles that come back, with no component or session involved.
 * computePadDetailsLayout divides the panel among its parts, and computePadActionButtonRows stacks
 * button rows in an area like the one the wide layout reserves. The header is worked out in two
 * steps: computePadDetailsHeader fixes the text width, and placePadTempoAndKey takes that result
 * with measured text widths to decide whether tempo and key fit.
 */
#include "ui/pads/details/PadDetailsLayout.h"

#include <gtest/gtest.h>

using namespace qo::ui;
using Rect = juce::Rectangle<int>;

TEST (PadDetailsLayout, AWideSamplePadGivesTheActionColumnAFifthAndTheStepperRowSevenSteppers)
{
    // A fifth of 500 is the column of 100, and 392 / 7 = 56 exactly, so no stepper has to take a
    // remainder. The button area is the column less 2 above and below: 300 - 4 = 296.
    const auto layout = computePadDetailsLayout ({0, 0, 500, 300}, true, PadDetailsPadKind::sample);

    EXPECT_EQ (layout.actionColumn, Rect (400, 0, 100, 300));
    EXPECT_EQ (layout.mainWidth, 392) << "500 - 100 - 8";
    EXPECT_EQ (layout.actionButtonArea, Rect (400, 2, 100, 296));
    EXPECT_TRUE (layout.optionsButton.isEmpty()) << "the wide layout has no options button";
    EXPECT_TRUE (layout.browseButton.isEmpty());
    EXPECT_TRUE (layout.padTypeButton.isEmpty());

    // Header 28, gap 4, stepper row 48 at the bottom.
    EXPECT_EQ (layout.waveform, Rect (0, 32, 392, 220));
    EXPECT_TRUE (layout.instrumentCard.isEmpty());
    EXPECT_EQ (layout.steppers[0], Rect (0, 252, 56, 48));
    EXPECT_EQ (layout.steppers[3], Rect (168, 252, 56, 48));
    EXPECT_EQ (layout.steppers[6], Rect (336, 252, 56, 48));
}

TEST (PadDetailsLayout, HeaderButtonsSitAtTheRightOfTheMainWidth)
{
    struct Case
    {
        const char* name;
        bool wide;
        PadDetailsPadKind kind;
        Rect browse, padType, options;
    };

    // Buttons are placed from the right edge with gaps of 8. Narrow empty: browse starts at 300 -
    // 82 = 218, pad type at 218 - 8 - 92 = 118. Wide instrument: a fifth of 300 is 60, so the
    // minimum column of 92 applies, the main width is 300 - 92 - 8 = 200 and pad type starts at
    // 200 - 92 = 108.
    const Case cases[]{
        {"narrow empty", false, PadDetailsPadKind::empty, {218, 2, 82, 24}, {118, 2, 92, 24}, {}},
        {"wide empty: no column", true, PadDetailsPadKind::empty, {218, 2, 82, 24}, {118, 2, 92, 24}, {}},
        {"narrow sample", false, PadDetailsPadKind::sample, {}, {}, {262, 2, 38, 24}},
        {"narrow instrument", false, PadDetailsPadKind::instrument, {}, {162, 2, 92, 24}, {262, 2, 38, 24}},
        {"wide instrument: column of 92", true, PadDetailsPadKind::instrument, {}, {108, 2, 92, 24}, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = computePadDetailsLayout ({0, 0, 300, 200}, c.wide, c.kind);

        EXPECT_EQ (layout.browseButton, c.browse);
        EXPECT_EQ (layout.padTypeButton, c.padType);
        EXPECT_EQ (layout.optionsButton, c.options);
        // The instrument card and the waveform exclude each other; an empty pad keeps the waveform
        // area.
        EXPECT_EQ (layout.instrumentCard.isEmpty(), c.kind != PadDetailsPadKind::instrument);
        EXPECT_EQ (layout.waveform.isEmpty(), c.kind == PadDetailsPadKind::instrument);
    }
}

TEST (PadDetailsLayout, TheNarrowLayoutSharesTheWidthInQuartersAndLeavesStepperFiveToSevenEmpty)
{
    // The origin is off zero to show that it is carried into the results: the row starts at x 10
    // and at y 20 + 150 - 48 = 122. 301 / 4 gives 75, and the last stepper runs from 235 to the
    // right edge at 311.
    const auto layout = computePadDetailsLayout ({10, 20, 301, 150}, false, PadDetailsPadKind::sample);

    EXPECT_EQ (layout.steppers[0], Rect (10, 122, 75, 48));
    EXPECT_EQ (layout.steppers[1], Rect (85, 122, 75, 48));
    EXPECT_EQ (layout.steppers[2], Rect (160, 122, 75, 48));
    EXPECT_EQ (layout.steppers[3], Rect (235, 122, 76, 48)) << "integer division leaves the remainder to the last";

    for (size_t i = 4; i < 7; ++i)
        EXPECT_TRUE (layout.steppers[i].isEmpty()) << i;
}

TEST (PadDetailsLayout, TinyPanelsGiveEveryPartNonNegativeSizes)
{
    // The main width would be 60 - 60 - 8 = -8 and is held at 0. The button area still gets 10 - 4
    // = 6.
    const auto layout = computePadDetailsLayout ({0, 0, 60, 10}, true, PadDetailsPadKind::sample);

    EXPECT_EQ (layout.actionColumn.getWidth(), 60) << "92 at least, but never wider than the panel";
    EXPECT_EQ (layout.mainWidth, 0);
    EXPECT_EQ (layout.waveform.getHeight(), 0);
    EXPECT_EQ (layout.steppers[0].getHeight(), 0);
    EXPECT_EQ (layout.actionButtonArea.getHeight(), 6);

    // Browse takes 82 of the 100 and the gap 8, which leaves pad type 10 instead of its 92. The
    // height of 3 cannot cover the margins of 2 above and below, so the buttons get height 0.
    const auto empty = computePadDetailsLayout ({0, 0, 100, 3}, false, PadDetailsPadKind::empty);
    EXPECT_EQ (empty.browseButton, Rect (18, 2, 82, 0));
    EXPECT_EQ (empty.padTypeButton, Rect (0, 2, 10, 0)) << "what is left of the width after the gap";
}

TEST (PadDetailsLayout, ActionButtonRowsShareTheColumnWithinTheirLimits)
{
    struct Case
    {
        int count, height;
        int rowHeight, gap;
    };

    // Gaps come off before the division: ten rows have nine gaps of 4, hence the 36. Eight rows in
    // 100 would get (100 - 35) / 8 = 8 and are raised to 24; in 600 they would get 70 and are cut
    // to 38. A minimum wins over the area's height: ten rows of 18 with their gaps need 216, not
    // 100.
    const Case cases[]{
        {10, 296, 26, 4}, // (296 - 36) / 10
        {10, 100, 18, 4}, // too short: the minimum of nine and more
        {8, 100, 24, 5},  // the minimum below nine
        {8, 600, 38, 5},  // at most 38
        {1, 30, 30, 5},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.count) + " in " + juce::String (c.height));
        const auto rows = computePadActionButtonRows ({400, 2, 100, c.height}, c.count);

        ASSERT_EQ (rows.size(), static_cast<size_t> (c.count));

        for (int j = 0; j < c.count; ++j)
            EXPECT_EQ (rows[static_cast<size_t> (j)], Rect (400, 2 + j * (c.rowHeight + c.gap), 100, c.rowHeight));
    }

    // With no buttons or no width the result is an empty list, not a list of empty rectangles.
    EXPECT_TRUE (computePadActionButtonRows ({0, 0, 100, 100}, 0).empty());
    EXPECT_TRUE (computePadActionButtonRows ({0, 0, 0, 100}, 3).empty());
}

TEST (PadDetailsLayout, TheHeaderLeavesEightyEightForTheButtonsAndGrowsItsTitleFrom360)
{
    // 300 - 88 = 212 for the text; the source label takes 54 of it and the source text the other
    // 158.
    const auto narrow = computePadDetailsHeader ({0, 0, 300, 200});
    EXPECT_EQ (narrow.textWidth, 212);
    EXPECT_EQ (narrow.titleArea, Rect (0, 0, 212, 18));
    EXPECT_FLOAT_EQ (narrow.titleFontSize, 12.0f);
    EXPECT_EQ (narrow.sourceLabelArea, Rect (0, 18, 54, 10)) << "the second row is 10 high under a header of 28";
    EXPECT_EQ (narrow.sourceTextArea, Rect (54, 18, 158, 10));

    EXPECT_FLOAT_EQ (computePadDetailsHeader ({0, 0, 359, 200}).titleFontSize, 12.0f);
    EXPECT_FLOAT_EQ (computePadDetailsHeader ({0, 0, 360, 200}).titleFontSize, 13.5f);

    // A width of 50 is less than the 88 kept for buttons, so no text width is left. A height of 15
    // goes entirely to the title, which would take 18, and the second row gets nothing.
    const auto flat = computePadDetailsHeader ({5, 7, 50, 15});
    EXPECT_EQ (flat.textWidth, 0);
    EXPECT_EQ (flat.titleArea, Rect (5, 7, 0, 15));
    EXPECT_EQ (flat.sourceTextArea.getHeight(), 0);
}

TEST (PadDetailsLayout, TempoAndKeyFollowTheSourceTextOnlyWhenTheyFit)
{
    const auto header = computePadDetailsHeader ({0, 0, 400, 200});
    ASSERT_EQ (header.textWidth, 312);

    // "SOURCE" measures 40: the gap is 14 and the tempo starts 54 + 60 + 14 = 128 from the left.
    const PadTempoKeyWidths widths{40.0f, 60.0f, 24.0f, 18.0f, 50.0f};
    const auto placed = placePadTempoAndKey (header, widths);

    ASSERT_TRUE (placed.shown);
    EXPECT_EQ (placed.bpmLabelArea, Rect (128, 18, 24, 10));
    EXPECT_EQ (placed.bpmValueArea, Rect (152, 18, 22, 10)) << "the value's width plus 4";
    // The value area grown by 2 at the sides and by 1 above and below.
    EXPECT_EQ (placed.bpmValueBounds, Rect (150, 17, 26, 12));
    EXPECT_EQ (placed.keyArea, Rect (174, 18, 138, 10)) << "the rest of the text width";

    // The room left is 312 - 54 - 60 - 14 = 184: a source text 113 wider leaves 71, under the 72 it needs.
    auto wideSource = widths;
    wideSource.sourceText = 173.0f;
    EXPECT_FALSE (placePadTempoAndKey (header, wideSource).shown);
    wideSource.sourceText = 171.0f;
    EXPECT_TRUE (placePadTempoAndKey (header, wideSource).shown);

    // A long "SOURCE" keeps the minimum gap of 8.
    auto longLabel = widths;
    // 54 - 70 is negative, so 8 is used and the tempo starts at 54 + 60 + 8 = 122.
    longLabel.sourceLabel = 70.0f;
    EXPECT_EQ (placePadTempoAndKey (header, longLabel).bpmLabelArea.getX(), 122);
}
