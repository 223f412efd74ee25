/*
 * Turns a pointer position and row data into drop results: a snapped start tick, preview heights
 * and rectangles, and a yes or no for a pattern over a row. The functions keep no state and depend
 * only on their arguments. Out-of-range input is held to a limit instead of being reported.
 */
#include "desktop/timeline/drags/TimelineDropPlacement.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

int timelineDropNewRowHeight (float rowHeightScale) noexcept
{
    // The floor of 16 keeps the preview visible at small scales: 0.25 gives 11 and is raised to
    // 16, 1.5 gives 66.
    return std::max (16, static_cast<int> (std::lround (rowHeightScale * 44.0f)));
}

int timelinePatternDropPreviewHeight (float rowHeightScale) noexcept
{
    return std::max (16, static_cast<int> (std::lround (rowHeightScale * 32.0f)));
}

sequencer::Tick timelineDropTickAtX (const TimelineViewState& view, juce::Rectangle<int> lanes,
                                     sequencer::Tick barTicks, sequencer::Tick gridStep, int x) noexcept
{
    const auto along = static_cast<std::int64_t> (std::clamp (x, lanes.getX(), lanes.getRight()) - lanes.getX());
    const auto pixelsPerBar = static_cast<std::int64_t> (view.pixelsPerBar < 2 ? 1 : view.pixelsPerBar);
    // Multiplying before dividing keeps the precision: 384 * 100 / 88 is 436, whereas 384 / 88
    // first would give 4 and then 400. The 64-bit operands keep the product from overflowing int.
    auto tick = barTicks * (along + view.scrollX) / pixelsPerBar;

    if (gridStep > 0)
        tick -= tick % gridStep;

    const auto songLength = barTicks * static_cast<sequencer::Tick> (std::max (view.barCount, 0));
    return std::clamp<sequencer::Tick> (tick, 0, songLength);
}

sequencer::Tick clampDropStartToSong (sequencer::Tick start, sequencer::Tick songLength,
                                      sequencer::Tick length) noexcept
{
    // The inner max keeps the upper bound at 0 or more, as std::clamp requires, so material longer
    // than the song starts at 0. With a song of 1536 and a length of 384, start 1400 becomes 1152.
    return std::clamp<sequencer::Tick> (start, 0, std::max<sequencer::Tick> (0, songLength - length));
}

std::vector<juce::Rectangle<int>> timelineAudioDropTargetRects (juce::Rectangle<int> first, int count, int newRowHeight,
                                                                juce::Rectangle<int> lanes)
{
    std::vector<juce::Rectangle<int>> rects;
    const auto files = std::max (1, count);

    for (int i = 0; i < files; ++i)
    {
        const auto rect = i == 0 ? first
                                 : juce::Rectangle<int> (first.getX(), first.getBottom() + newRowHeight * (i - 1),
                                                         first.getWidth(), newRowHeight);
        const auto clipped = rect.getIntersection (lanes);

        // Files stacked outside the lanes add nothing, so the result may be shorter than count, or
        // empty.
        if (clipped.getWidth() > 0 && clipped.getHeight() > 0)
            rects.push_back (clipped);
    }

    return rects;
}

bool patternDropAcceptsRow (const TimelineRow& row, int patternGroupIndex) noexcept
{
    switch (row.kind)
    {
    case TimelineRowKind::groupHeader:
        // Group ids on rows count from 1 and pattern groups from 0, so index 2 matches groupId 3.
        return row.groupId == patternGroupIndex + 1;
    case TimelineRowKind::padTrack:
    {
        const auto pad = row.padTrackId.toGlobalPadIndex();
        // Sixteen pads make a group, so pad 35 belongs to group 2. The sign test is needed because
        // -1 / 16 is 0 in C++ and would pass as group 0.
        return pad >= 0 && pad / 16 == patternGroupIndex;
    }
    case TimelineRowKind::audioTrack:
    case TimelineRowKind::instrumentTrack:
        return false;
    }

    return false;
}

} // namespace qo::desktop
