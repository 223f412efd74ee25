#include "desktop/timeline/drags/TimelineDropPlacement.h"

#include <gtest/gtest.h>

// Where material dropped onto the song timeline lands: the snapped tick of a drop point, the
// start that keeps material inside the timeline, the preview rectangles of dropped files and
// the rows a pattern may land on.

using namespace qo::desktop;

TEST (TimelineDropPlacement, ADropPointSnapsDownToTheGridWithinTheTimeline)
{
    const juce::Rectangle<int> lanes (220, 42, 766, 344);
    struct Case
    {
        int pixelsPerBar, scrollX, barCount;
        qo::sequencer::Tick step;
        int x;
        qo::sequencer::Tick expected;
    };
    const Case cases[] = {
        {88, 0, 64, 24, 320, 432},        // 384 x 100 / 88 = 436, down to the 1/16 grid
        {88, 0, 64, 0, 320, 436},         // no grid
        {88, 88, 64, 24, 320, 384 + 432}, // scrolled one bar
        {88, 0, 64, 24, 100, 0},          // left of the lanes: their left edge
        {88, 0, 2, 24, 986, 768},         // past the timeline's end: held at it
        {1, 0, 64, 0, 221, 384},          // below 2 px a bar counts as 1
        {384, 0, 64, 96, 220 + 383, 288}, // 383 ticks down to the beat
    };

    for (const auto& c : cases)
    {
        TimelineViewState view;
        view.pixelsPerBar = c.pixelsPerBar;
        view.scrollX = c.scrollX;
        view.barCount = c.barCount;
        EXPECT_EQ (timelineDropTickAtX (view, lanes, 384, c.step, c.x), c.expected)
            << c.pixelsPerBar << " px a bar, x " << c.x;
    }

    EXPECT_EQ (clampDropStartToSong (3000, 3072, 384), 2688) << "ends at the timeline's end";
    EXPECT_EQ (clampDropStartToSong (-5, 3072, 384), 0);
    EXPECT_EQ (clampDropStartToSong (100, 300, 384), 0) << "longer than the timeline: at its start";
}

TEST (TimelineDropPlacement, FilesStackBelowTheFirstPlaceClippedToTheLanes)
{
    const juce::Rectangle<int> lanes (220, 42, 766, 344);
    EXPECT_EQ (timelineDropNewRowHeight (1.0f), 44);
    EXPECT_EQ (timelineDropNewRowHeight (0.3f), 16);
    EXPECT_EQ (timelinePatternDropPreviewHeight (1.5f), 48);

    const auto rects = timelineAudioDropTargetRects ({220, 100, 766, 44}, 3, 44, lanes);
    ASSERT_EQ (rects.size(), 3u);
    EXPECT_EQ (rects[1], juce::Rectangle<int> (220, 144, 766, 44));
    EXPECT_EQ (rects[2], juce::Rectangle<int> (220, 188, 766, 44));

    const auto low = timelineAudioDropTargetRects ({220, 330, 766, 44}, 4, 44, lanes);
    ASSERT_EQ (low.size(), 2u) << "rows below the lanes have no visible place";
    EXPECT_EQ (low[0], juce::Rectangle<int> (220, 330, 766, 44));
    EXPECT_EQ (low[1], juce::Rectangle<int> (220, 374, 766, 12));

    EXPECT_EQ (timelineAudioDropTargetRects ({220, 100, 766, 44}, 0, 44, lanes).size(), 1u) << "at least one";
}

TEST (TimelineDropPlacement, APatternLandsOnlyOnItsOwnGroupsRows)
{
    const auto row = [] (TimelineRowKind kind, std::uint16_t group, int pad)
    {
        TimelineRow r;
        r.kind = kind;
        r.groupId = group;

        if (pad > 0)
            r.padTrackId = qo::domain::PadTrackId::fromGroupAndPad (group, static_cast<std::uint16_t> (pad));

        return r;
    };
    struct Case
    {
        TimelineRow row;
        int patternGroupIndex;
        bool accepted;
    };
    const Case cases[] = {
        {row (TimelineRowKind::groupHeader, 2, 0), 1, true}, {row (TimelineRowKind::groupHeader, 3, 0), 1, false},
        {row (TimelineRowKind::padTrack, 2, 16), 1, true},   {row (TimelineRowKind::padTrack, 3, 1), 1, false},
        {row (TimelineRowKind::audioTrack, 0, 0), 1, false}, {row (TimelineRowKind::instrumentTrack, 0, 0), 0, false},
    };

    for (std::size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (patternDropAcceptsRow (cases[i].row, cases[i].patternGroupIndex), cases[i].accepted) << i;
}
