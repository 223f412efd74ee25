#pragma once

#include "desktop/timeline/rows/TimelineRow.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace qo::desktop
{

/**
    The rows stacked from the top of the lanes (and of the track list body,
    which starts at the same height) less the vertical scroll offset, each as
    tall as its height. Pure functions; message thread.
*/

struct TimelineRowHit
{
    int index = -1;
    /** The row across the area it was found in (the lanes or the track list). */
    juce::Rectangle<int> bounds;
};

/** The sum of the row heights plus twice max(16, round(44 x scale)) of space below the last. */
int timelineContentHeight (const std::vector<TimelineRow>& rows, float rowHeightScale) noexcept;

/** The row under a point of the lanes viewport; none outside it or below the last row. */
std::optional<TimelineRowHit> findRowAt (const std::vector<TimelineRow>& rows, juce::Rectangle<int> lanes, int scrollY,
                                         juce::Point<int> point);

/** The row of the track list under a point: only for 0 <= x < trackHeaderWidth and y >= 42;
    its bounds span the track list. */
std::optional<TimelineRowHit> findHeaderRowAt (const std::vector<TimelineRow>& rows, int trackHeaderWidth, int scrollY,
                                               juce::Point<int> point);

/** The bounds of row `index` across the lanes viewport; none for an index out of range. */
std::optional<juce::Rectangle<int>> rowBoundsInLanes (const std::vector<TimelineRow>& rows, int index,
                                                      juce::Rectangle<int> lanes, int scrollY);

/** Calls `visit (row, bounds)` for each row that meets `visible` vertically, from the top: the
    rows stacked from `area`'s top less `scrollY`, each across `area`'s width (the lanes or the
    track list). The walk ends at the first row below `visible`, so a strip repaint of a long
    song visits only the rows above it. */
template <typename Visit>
void forEachRowInView (const std::vector<TimelineRow>& rows, juce::Rectangle<int> area, int scrollY,
                       juce::Rectangle<int> visible, Visit&& visit)
{
    auto top = area.getY() - scrollY;

    for (const auto& row : rows)
    {
        const juce::Rectangle<int> bounds (area.getX(), top, area.getWidth(), row.height);
        top += row.height;

        if (bounds.getY() >= visible.getBottom())
            return;

        if (bounds.getBottom() > visible.getY())
            visit (row, bounds);
    }
}

} // namespace qo::desktop
