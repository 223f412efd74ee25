/*
 * Maps between points and rows by adding up row heights from a scrolled top edge. Both hit tests
 * check their own area first and then share one walk, differing in the left edge and width they
 * report. No offsets are cached, so a changed height takes effect at the next call, at the cost of
 * a walk through the rows above.
 */
#include "desktop/timeline/rows/TimelineRowStack.h"

#include "desktop/timeline/rows/TimelineRowBuilder.h"
#include "desktop/timeline/view/TimelineGeometry.h"

namespace qo::desktop
{
namespace
{
    /** The row whose band [top, top + height) from `firstTop` on holds y. */
    std::optional<TimelineRowHit> rowAtHeight (const std::vector<TimelineRow>& rows, int firstTop, int y, int x,
                                               int width)
    {
        auto top = firstTop;

        for (int index = 0; index < static_cast<int> (rows.size()); ++index)
        {
            const auto height = rows[static_cast<std::size_t> (index)].height;

            // The bottom edge belongs to the next row: with the first top at 42 and heights 32 and
            // 26, y 73 hits row 0 and y 74 row 1. A row of height 0 can't be hit.
            if (y >= top && y < top + height)
                return TimelineRowHit{index, {x, top, width, height}};

            top += height;

            // Later rows start lower still, so none of them can hold y.
            if (top > y)
                break;
        }

        return std::nullopt;
    }
} // namespace

int timelineContentHeight (const std::vector<TimelineRow>& rows, float rowHeightScale) noexcept
{
    auto height = 0;

    for (const auto& row : rows)
        height += row.height;

    return height + 2 * scaledRowHeight (trackRowBaseHeight, rowHeightScale);
}

std::optional<TimelineRowHit> findRowAt (const std::vector<TimelineRow>& rows, juce::Rectangle<int> lanes, int scrollY,
                                         juce::Point<int> point)
{
    if (! lanes.contains (point))
        return std::nullopt;

    return rowAtHeight (rows, lanes.getY() - scrollY, point.y, lanes.getX(), lanes.getWidth());
}

std::optional<TimelineRowHit> findHeaderRowAt (const std::vector<TimelineRow>& rows, int trackHeaderWidth, int scrollY,
                                               juce::Point<int> point)
{
    if (point.x < 0 || point.x >= trackHeaderWidth || point.y < timelineBandHeight)
        return std::nullopt;

    return rowAtHeight (rows, timelineBandHeight - scrollY, point.y, 0, trackHeaderWidth);
}

std::optional<juce::Rectangle<int>> rowBoundsInLanes (const std::vector<TimelineRow>& rows, int index,
                                                      juce::Rectangle<int> lanes, int scrollY)
{
    if (index < 0 || index >= static_cast<int> (rows.size()))
        return std::nullopt;

    // Scrolling moves the stack up: lanes at 42 scrolled by 100 put row 0 at -58. The result isn't
    // clipped and may lie outside the lanes.
    auto top = lanes.getY() - scrollY;

    for (int i = 0; i < index; ++i)
        top += rows[static_cast<std::size_t> (i)].height;

    return juce::Rectangle<int> (lanes.getX(), top, lanes.getWidth(), rows[static_cast<std::size_t> (index)].height);
}

} // namespace qo::desktop
