/*
 * Checks the conversions with plain numbers: a view state, a bar length in ticks and the left edge
 * of the lanes go in, pixels or ticks come out. Drawing and pointing round differently, so a tick
 * turned into a pixel and back need not return exactly. The layout tests use one area of 1000 x
 * 400 with a 220 px track list, and the scroll bar numbers build on the lanes found there, 766 x
 * 344.
 */
#include "desktop/timeline/view/TimelineGeometry.h"

#include "audio/engine/PadAuditionEngine.h"

#include <gtest/gtest.h>

// Ticks to pixels and back, the track area's regions and its scroll bars: the numbers every
// painter and hit test of the SONG page uses.

using qo::desktop::TimelineViewState;
using qo::sequencer::Tick;

TEST (TimelineGeometry, TicksBecomePixelsWithHalvesGoingToTheEvenNeighbour)
{
    // 24 px bars of 384 ticks: a tick is 1/16 px, so 8, 24 and 40 ticks land on halves.
    TimelineViewState view;
    view.pixelsPerBar = 24;

    struct Case
    {
        Tick tick;
        int x;
    };
    // 8 ticks are 0.5 px and go to 0, 24 are 1.5 and go to 2, 40 are 2.5 and go to 2, 56 are 3.5
    // and go to 4. The left edge of 100 is then added.
    const Case cases[] = {{8, 100}, {24, 102}, {40, 102}, {56, 104}, {-8, 100}, {384, 124}};

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.tick);
        EXPECT_EQ (qo::desktop::tickToX (view, 384, 100, test.tick), test.x);
        EXPECT_EQ (qo::desktop::ticksToWidth (view, 384, test.tick), test.x - 100);
    }

    view.scrollX = 30;
    EXPECT_EQ (qo::desktop::tickToX (view, 384, 100, 384), 94) << "the scroll moves everything left";
    EXPECT_EQ (qo::desktop::tickToX (view, 0, 100, 384), 94) << "no bar length counts as 384";
    // The scroll is still 30 here, so a limit applied before subtracting it would give 999999970.
    // The limit therefore holds for the finished x.
    EXPECT_EQ (qo::desktop::tickToX (view, 384, 0, std::numeric_limits<Tick>::max()), 1000000000)
        << "a damaged tick stays a number";
}

TEST (TimelineGeometry, TheTrackAreasTickRoundsHalvesAwayFromZeroAndMayPassTheSongEnd)
{
    // 768 px bars: a pixel is half a tick.
    TimelineViewState view;
    view.pixelsPerBar = 768;
    view.barCount = 1;

    struct Case
    {
        int x;
        Tick unsnapped;
    };
    // 101, 103 and 105 lie 0.5, 1.5 and 2.5 ticks in and round up to 1, 2 and 3. 40 is left of the
    // lanes and is held at 0.
    const Case cases[] = {{101, 1}, {103, 2}, {105, 3}, {100, 0}, {40, 0}};

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.x);
        EXPECT_EQ (qo::desktop::tickAtPoint (view, 384, 100, test.x, 24, true), test.unsnapped);
    }

    EXPECT_EQ (qo::desktop::tickAtPoint (view, 384, 100, 100 + 24, 24, false), 24) << "12 ticks: half a step, up";
    EXPECT_EQ (qo::desktop::tickAtPoint (view, 384, 100, 100 + 22, 24, false), 0);
    // A step of 0 means no snapping even though it was asked for: 2000 px are 1000 ticks, well
    // past the single bar of 384.
    EXPECT_EQ (qo::desktop::tickAtPoint (view, 384, 100, 100 + 2000, 0, false), 1000) << "past the song's end";
    EXPECT_EQ (qo::desktop::tickAtX (view, 384, 100, 100 + 2000), 384) << "the ruler's tick stops at the end";
    EXPECT_EQ (qo::desktop::tickAtX (view, 384, 100, 101), 0) << "the ruler's tick is floored";
}

TEST (TimelineGeometry, BarTicksFollowTheEngineSignature)
{
    qo::audio::PadAuditionEngine engine (qo::audio::PadAuditionEngineOptions{0, 0});

    struct Case
    {
        int numerator, denominator;
        Tick barTicks;
    };
    // A bar is 384 x numerator / denominator ticks, so 7/8 gives 336, and 3/4 and 6/8 both give
    // 288.
    const Case cases[] = {{3, 4, 288}, {5, 4, 480}, {6, 8, 288}, {7, 8, 336}, {4, 4, 384}};

    for (const auto& test : cases)
    {
        SCOPED_TRACE (std::to_string (test.numerator) + "/" + std::to_string (test.denominator));
        ASSERT_TRUE (engine.setTimeSignature (test.numerator, test.denominator));
        EXPECT_EQ (qo::desktop::timelineBarTicks (&engine), test.barTicks);
    }

    // The formula would give 192 for 2/4, but a signature outside the allowed ones falls back to
    // 384.
    EXPECT_EQ (qo::sequencer::barTicksForSignature (2, 4), 384) << "a signature the song does not allow";
    EXPECT_EQ (qo::desktop::timelineBarTicks (nullptr), 384);
    EXPECT_EQ (qo::desktop::timelineSongGrid (nullptr), 5);
}

TEST (TimelineGeometry, RegionsLeaveTheScrollStripsAndHoldTheTrackListInside)
{
    // Both strips take 14 px, leaving 986 x 386. The list's 220 px and the band's 42 px come off
    // that, which gives lanes of 766 x 344. The bottom strip runs the full width, so the right one
    // ends at 386.
    const auto regions = qo::desktop::computeTimelineAreaRegions (1000, 400, 220);
    EXPECT_EQ (regions.trackList, juce::Rectangle<int> (0, 0, 220, 386));
    EXPECT_EQ (regions.corner, juce::Rectangle<int> (0, 0, 220, 42));
    EXPECT_EQ (regions.trackListBody, juce::Rectangle<int> (0, 42, 220, 344));
    EXPECT_EQ (regions.band, juce::Rectangle<int> (220, 0, 766, 42));
    EXPECT_EQ (regions.lanes, juce::Rectangle<int> (220, 42, 766, 344));
    EXPECT_EQ (regions.rightStrip, juce::Rectangle<int> (986, 0, 14, 386));
    EXPECT_EQ (regions.bottomStrip, juce::Rectangle<int> (0, 386, 1000, 14));
    EXPECT_EQ (regions.clipArea(), juce::Rectangle<int> (220, 0, 766, 386));

    const auto narrow = qo::desktop::computeTimelineAreaRegions (200, 50, 220);
    EXPECT_EQ (narrow.trackList.getWidth(), 186) << "the list never covers the scroll strip";
    EXPECT_TRUE (narrow.lanes.isEmpty());
    EXPECT_EQ (narrow.band.getHeight(), 36) << "a low area gives the band what is left";
}

TEST (TimelineGeometry, ScrollThumbsExistOnlyForContentLargerThanTheLanes)
{
    const juce::Rectangle<int> bounds (0, 0, 1000, 400);
    // A track is inset 8 px at its ends and 4 px at its sides: 766 - 16 = 750 long and 14 - 8 = 6
    // thick.
    const auto fits = qo::desktop::computeScrollBarLayout (bounds, 220, 700, 300, 0, 0);
    EXPECT_EQ (fits.horizontalTrack, juce::Rectangle<int> (228, 390, 750, 6));
    EXPECT_EQ (fits.verticalTrack, juce::Rectangle<int> (990, 50, 6, 328));
    EXPECT_TRUE (fits.horizontalThumb.isEmpty());
    EXPECT_TRUE (fits.verticalThumb.isEmpty());

    // 96 bars of 88 px, scrolled to the end; rows four times the lanes' height, at the top.
    const auto large = qo::desktop::computeScrollBarLayout (bounds, 220, 96 * 88, 344 * 4, 96 * 88 - 766, 0);
    // The thumb takes the visible share of its track: 750 x 766 / 8448 = 68, and 328 / 4 = 82 for
    // the rows.
    EXPECT_EQ (large.horizontalThumb.getWidth(), 68);
    EXPECT_EQ (large.horizontalThumb.getRight(), large.horizontalTrack.getRight());
    EXPECT_EQ (large.verticalThumb.getHeight(), 82);
    EXPECT_EQ (large.verticalThumb.getY(), large.verticalTrack.getY());

    const auto tiny = qo::desktop::computeScrollBarLayout (bounds, 220, 1000000000, 300, 0, 0);
    EXPECT_EQ (tiny.horizontalThumb.getWidth(), 28) << "a thumb stays big enough to take";
}
