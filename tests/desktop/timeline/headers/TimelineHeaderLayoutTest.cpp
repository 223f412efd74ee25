#include "desktop/timeline/headers/TimelineHeaderLayout.h"

#include <gtest/gtest.h>

// The track list header's geometry against the worked numbers.

using R = juce::Rectangle<int>;

TEST (TimelineHeaderLayout, TrackControlCellsFollowTheRowHeightAndColumnWidth)
{
    struct Case
    {
        R header;
        R input, arm, mute, solo;
    };

    const Case cases[] = {
        // 44 px: 46 x 21 cells at x + 90 and x + 138, y and y + 23.
        {{0, 100, 220, 44}, {90, 100, 46, 21}, {138, 100, 46, 21}, {90, 123, 46, 21}, {138, 123, 46, 21}},
        // 20 px: the 12 px minimum from the row's top, the block overhanging by 6 px.
        {{0, 100, 220, 20}, {90, 100, 46, 12}, {138, 100, 46, 12}, {90, 114, 46, 12}, {138, 114, 46, 12}},
        // 60 px: 26 px buttons, the block ending 4 px above the bottom.
        {{0, 100, 220, 60}, {90, 102, 46, 26}, {138, 102, 46, 26}, {90, 130, 46, 26}, {138, 130, 46, 26}},
        // 138 px is the narrowest column with the block at x + 8; at 100 px it moves 19 px left.
        {{0, 0, 138, 44}, {8, 0, 46, 21}, {56, 0, 46, 21}, {8, 23, 46, 21}, {56, 23, 46, 21}},
        {{10, 0, 100, 44}, {-1, 0, 46, 21}, {47, 0, 46, 21}, {-1, 23, 46, 21}, {47, 23, 46, 21}},
    };

    for (const auto& c : cases)
    {
        const auto cells = qo::desktop::timelineTrackControlCells (c.header);
        EXPECT_EQ (cells.input, c.input) << c.header.toString();
        EXPECT_EQ (cells.arm, c.arm) << c.header.toString();
        EXPECT_EQ (cells.mute, c.mute) << c.header.toString();
        EXPECT_EQ (cells.solo, c.solo) << c.header.toString();
    }

    EXPECT_EQ (qo::desktop::timelineTrackControlCells ({0, 100, 220, 20}).block().getBottom(), 126);
    EXPECT_EQ (qo::desktop::timelineTrackControlCells ({0, 100, 220, 60}).block().getBottom(), 156);
}

TEST (TimelineHeaderLayout, GroupAndPadRowsKeepMuteAndSoloInAColumnBeforeTheMeters)
{
    const auto [mute, solo] = qo::desktop::timelineMuteSoloColumn ({0, 50, 220, 32});
    EXPECT_EQ (mute, R (150, 51, 34, 14));
    EXPECT_EQ (solo, R (150, 67, 34, 14));

    const auto [small, smallSolo] = qo::desktop::timelineMuteSoloColumn ({0, 0, 220, 10});
    EXPECT_EQ (small, R (150, -4, 34, 8)) << "never below 8 px";
    EXPECT_EQ (smallSolo.getY(), 6);
}

TEST (TimelineHeaderLayout, TrackTitlesEndBeforeTheControlsOrTakeTheTopInAutomationView)
{
    EXPECT_EQ (qo::desktop::timelineHeaderTextWidth (220, false), 128);
    EXPECT_EQ (qo::desktop::timelineHeaderTextWidth (220, true), 44);
    EXPECT_EQ (qo::desktop::timelineHeaderTextWidth (20, false), 0);

    // 44 px: a 14 px title centred in the upper 22 px, cut 6 px before the block at x + 90.
    EXPECT_EQ (qo::desktop::timelineTrackTitleBounds ({0, 100, 220, 44}), R (10, 104, 74, 14));
    EXPECT_EQ (qo::desktop::timelineTrackSubtitleBounds ({0, 100, 220, 44}), R (10, 122, 74, 22));
}

TEST (TimelineHeaderLayout, MetersSitSixPixelsIntoTheOverlayAndBarsSplitTheirWidth)
{
    EXPECT_EQ (qo::desktop::timelineRowMeterBounds ({0, 100, 220, 44}), R (190, 104, 22, 36));
    EXPECT_EQ (qo::desktop::timelineRowMeterBounds ({0, 100, 220, 16}), R (190, 102, 22, 12)) << "12 px below 20";
    EXPECT_EQ (qo::desktop::timelineRowMeterBounds ({0, 0, 30, 44}).getX(), 8 + 14 - 14 - 4);

    const auto [left, right] = qo::desktop::timelineMeterBars ({190, 104, 22, 36}, false);
    EXPECT_EQ (left, juce::Rectangle<float> (193.0f, 108.0f, 6.0f, 28.0f));
    EXPECT_EQ (right, juce::Rectangle<float> (203.0f, 108.0f, 6.0f, 28.0f));

    const auto [mono, none] = qo::desktop::timelineMeterBars ({190, 104, 22, 36}, true);
    EXPECT_FLOAT_EQ (mono.getCentreX(), 201.0f) << "one bar in the middle";
    EXPECT_FLOAT_EQ (mono.getWidth(), 0.48f * 16.0f);
    EXPECT_TRUE (none.isEmpty());
}

TEST (TimelineHeaderLayout, AMeterFillsBySquareRootAndAtLeastOnePixel)
{
    struct Case
    {
        float level, height;
    };

    const Case cases[] = {{0.25f, 14.0f}, {1.0f, 28.0f}, {4.0f, 28.0f}, {0.00001f, 1.0f}, {0.0f, 0.0f}, {-1.0f, 0.0f}};

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (qo::desktop::timelineMeterFillHeight (28.0f, c.level), c.height) << c.level;
}
