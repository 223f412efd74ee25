/*
 * Turns the zoom, the rows in view and the reduce switches into the step waveforms are drawn with.
 * The reduce flag and the zoom class both feed the level, so reducing acts twice: it forces class
 * 0 and starts the level at 4 or more.
 */
#include "desktop/timeline/waveforms/TimelineWaveformDetail.h"

#include "desktop/timeline/rows/TimelineRowStack.h"

#include <algorithm>

namespace qo::desktop
{

bool shouldReduceWaveformDetail (const TimelineWaveformLodSwitches& switches, bool playing, bool viewMoving,
                                 bool audioClipEditActive) noexcept
{
    if (playing)
        return switches.onPlay;

    return (switches.onMovement && viewMoving) || (switches.onAudioClipEdit && audioClipEditActive);
}

int waveformZoomClass (int visibleWidth, int visibleHeight, int pixelsPerBar, bool reduce) noexcept
{
    if (visibleWidth <= 0 || visibleHeight <= 0 || pixelsPerBar <= 0 || reduce)
        return 0;

    // For 1000 px in view, 88 px a bar gives 11.4 bars and class 1, 1500 px a bar gives 0.67 bars
    // and class 2.
    const auto bars = static_cast<double> (visibleWidth) / static_cast<double> (pixelsPerBar);

    if (bars >= 20.0)
        return 0;

    return bars > 1.0 ? 1 : bars > 0.5 ? 2 : 3;
}

int countVisibleAudioRows (const std::vector<TimelineRow>& rows, juce::Rectangle<int> visible, int scrollY) noexcept
{
    auto counted = 0;
    forEachRowInView (rows, visible, scrollY, visible,
                      [&counted] (const TimelineRow& row, juce::Rectangle<int>)
                      { counted += row.kind == TimelineRowKind::audioTrack && row.audioLaneId != 0 ? 1 : 0; });
    return counted;
}

int chooseWaveformDetailLevel (int countedRows, int zoomClass, bool reduce) noexcept
{
    auto level = zoomClass == 0 ? 3 : 1;

    if (reduce)
        level = countedRows >= 5 ? 6 : countedRows >= 3 ? 5 : 4;

    // The row thresholds can only coarsen the level, through the max: 50 rows in class 1 go from 1
    // to 2, while a reduced view of 50 rows keeps its 6.
    if (countedRows >= 48)
        return std::max (level, zoomClass == 0 ? 4 : zoomClass == 1 ? 2 : 1);

    if (countedRows >= 32)
        return std::max (level, zoomClass == 0 ? 3 : zoomClass == 1 ? 2 : 1);

    if (countedRows >= 16)
        return std::max (level, zoomClass == 0 ? 3 : 1);

    return level;
}

} // namespace qo::desktop
