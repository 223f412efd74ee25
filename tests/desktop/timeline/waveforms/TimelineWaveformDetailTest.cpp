/*
 * Checks how the detail level of a waveform is chosen. The visible width is turned into a zoom
 * class, then the class and the number of audio rows give the level. Separate checks cover which
 * rows count as visible and when detail is reduced at all. Plain values go in, so no window or
 * playback is needed.
 */
#include "desktop/timeline/waveforms/TimelineWaveformDetail.h"

#include <gtest/gtest.h>

// The waveform detail level from the zoom, the audio rows in view and the three switches.

using qo::desktop::TimelineRow;
using qo::desktop::TimelineRowKind;

namespace
{
std::vector<TimelineRow> audioRows (int count, int height = 30)
{
    std::vector<TimelineRow> rows (static_cast<std::size_t> (count));

    for (auto& row : rows)
    {
        row.kind = TimelineRowKind::audioTrack;
        row.height = height;
        row.audioLaneId = 1;
    }

    return rows;
}

/** The level for `rows` audio rows all in view, `bars` bars of 88 px visible. */
int levelFor (int rows, double bars, bool reduce)
{
    // The cast drops the fraction: 0.9 bars make 79.2, so 79 px are passed on.
    const auto width = static_cast<int> (bars * 88.0);
    const auto zoomClass = qo::desktop::waveformZoomClass (width, 400, 88, reduce);
    return qo::desktop::chooseWaveformDetailLevel (rows, zoomClass, reduce);
}
} // namespace

TEST (TimelineWaveformDetail, AtRestTheLevelFollowsTheZoomUntilManyRowsShow)
{
    struct Case
    {
        int rows;
        double bars;
        int level;
    };
    // The row count matters only at some zooms: at 10 bars 16 rows give 1 and 40 give 2, at 20
    // bars 40 give 3 and 48 give 4, yet at 0.4 bars even 48 rows stay at 1.
    const Case cases[] = {{1, 20.0, 3},  {15, 25.0, 3}, {15, 19.5, 1}, {15, 0.9, 1},  {15, 0.4, 1},  {16, 10.0, 1},
                          {16, 20.0, 3}, {40, 10.0, 2}, {40, 20.0, 3}, {48, 10.0, 2}, {48, 20.0, 4}, {48, 0.4, 1}};

    for (const auto& test : cases)
        EXPECT_EQ (levelFor (test.rows, test.bars, false), test.level)
            << test.rows << " rows, " << test.bars << " bars";
}

TEST (TimelineWaveformDetail, ReducedDetailDependsOnTheRowsInView)
{
    EXPECT_EQ (levelFor (2, 5.0, true), 4);
    EXPECT_EQ (levelFor (3, 5.0, true), 5);
    EXPECT_EQ (levelFor (5, 5.0, true), 6);
    // An empty view has class 0, and so has a view 1000 px wide once detail is reduced, which
    // leaves the row count to decide the reduced levels above.
    EXPECT_EQ (qo::desktop::waveformZoomClass (0, 400, 88, false), 0);
    EXPECT_EQ (qo::desktop::waveformZoomClass (1000, 400, 88, true), 0);
}

TEST (TimelineWaveformDetail, WhilePlayingOnlyTheOnPlaySwitchReducesDetail)
{
    qo::desktop::TimelineWaveformLodSwitches switches; // on movement only
    EXPECT_TRUE (qo::desktop::shouldReduceWaveformDetail (switches, false, true, false));
    EXPECT_FALSE (qo::desktop::shouldReduceWaveformDetail (switches, true, true, true)) << "playing, on-play off";
    EXPECT_FALSE (qo::desktop::shouldReduceWaveformDetail (switches, false, false, true)) << "on-edit off";

    // Movement off, on-play and on-edit on: the reverse of the defaults, so each answer flips.
    switches = {false, true, true};
    EXPECT_TRUE (qo::desktop::shouldReduceWaveformDetail (switches, true, false, false));
    EXPECT_TRUE (qo::desktop::shouldReduceWaveformDetail (switches, false, false, true));
    EXPECT_FALSE (qo::desktop::shouldReduceWaveformDetail (switches, false, true, false));
}

TEST (TimelineWaveformDetail, OnlyAudioRowsWithALaneInViewCount)
{
    // Rows stack downwards from the top of the view, less the scroll offset: unscrolled, row 3
    // spans y 132 to 162 and still overlaps a view ending at 142. Scrolled by 90, row 3 starts at
    // the top.
    auto rows = audioRows (10);
    rows[1].audioLaneId = 0;
    rows[2].kind = TimelineRowKind::instrumentTrack;
    // A view 100 px high from y 42; rows of 30 px.
    EXPECT_EQ (qo::desktop::countVisibleAudioRows (rows, {220, 42, 700, 100}, 0), 2)
        << "rows 0 to 3 overlap it; row 1 has no lane, row 2 is an instrument";
    EXPECT_EQ (qo::desktop::countVisibleAudioRows (rows, {220, 42, 700, 100}, 90), 4) << "rows 3 to 6";
    EXPECT_EQ (qo::desktop::countVisibleAudioRows (rows, {220, 42, 700, 0}, 0), 0);
}
