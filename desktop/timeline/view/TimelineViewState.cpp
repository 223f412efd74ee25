/*
 * Holds the rules for zooming, scrolling and growing the timeline view, and for when grid lines
 * are dense enough to leave out. Zooming changes the scale and shifts scrollX so that the content
 * under the anchor stays put, but does not limit the scroll. clampTimelineView therefore has to
 * follow it, and any other change of scroll, size or content height; it also adds bars as the view
 * nears the end.
 */
#include "desktop/timeline/view/TimelineViewState.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qo::desktop
{
namespace
{
    int saturateToInt (std::int64_t value) noexcept
    {
        return static_cast<int> (
            std::clamp<std::int64_t> (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
} // namespace

bool TimelineViewState::shouldDrawGridSubdivisions (int songGrid, sequencer::Tick barTicks) const noexcept
{
    if (barTicks <= 0)
        barTicks = sequencer::ticksPerFourFourBar;

    const auto step = sequencer::songGridStepTicks (songGrid, barTicks);

    if (step <= 0 || step >= barTicks)
        return false;

    const auto parts = barTicks / step;

    if (parts <= 1)
        return false;

    // More parts need a wider bar, though each part may be narrower: 4 parts draw from 48 px (12
    // px each), 16 from 112 px (7 px each).
    const auto needed = parts <= 4 ? 47 : parts <= 8 ? 71 : parts <= 16 ? 111 : 175;
    return pixelsPerBar > needed;
}

bool zoomTimelineViewAt (TimelineViewState& view, float factor, int anchorX, int lanesWidth) noexcept
{
    const auto old = std::max (1, view.pixelsPerBar);
    // Halves go to the even neighbour, as every rounding of the view does.
    const auto scaled = static_cast<double> (old) * static_cast<double> (factor);
    const auto rounded = std::isfinite (scaled) ? juce::roundToInt (std::clamp (scaled, 0.0, 1.0e9)) : old;
    const auto zoomed = std::clamp (rounded, TimelineViewState::minPixelsPerBar, TimelineViewState::maxPixelsPerBar);

    // At a zoom limit, or when the change rounds away, the view stays untouched and the caller
    // learns that nothing moved.
    if (zoomed == view.pixelsPerBar)
        return false;

    const auto anchor = std::clamp (anchorX, 0, std::max (0, lanesWidth));
    const auto content = static_cast<double> (anchor) + static_cast<double> (view.scrollX);
    view.pixelsPerBar = zoomed;
    // With anchor 50, scrollX 150 and a scale going from 100 to 120, content pixel 200 moves to
    // 240 and scrollX becomes 190. Zooming out near the start can make it negative.
    view.scrollX = saturateToInt (
        static_cast<std::int64_t> (juce::roundToInt (std::clamp (content / old * zoomed, -1.0e9, 1.0e9))) - anchor);
    return true;
}

float wheelZoomFactor (float deltaY) noexcept
{
    // A delta of 0 keeps the scale, 0.1 gives 1.08, and 1.0 would give 1.8 but is held at 1.32, so
    // one event cannot jump far.
    return std::clamp (0.8f * deltaY + 1.0f, 0.78f, 1.32f);
}

void clampTimelineView (TimelineViewState& view, int lanesWidth, int lanesHeight, int contentHeight) noexcept
{
    const auto pixelsPerBar = static_cast<std::int64_t> (view.pixelsPerBar);

    // Growth comes before the scroll limits and uses the requested scrollX; clamping first would
    // hold the view at the old end. An area without size skips growth but still gets its scroll
    // limited.
    if (lanesWidth > 0 && lanesHeight > 0 && pixelsPerBar > 0)
    {
        // The bars reached by the view's right edge; the timeline ends at least 6 bars beyond.
        const auto reached = (static_cast<std::int64_t> (lanesWidth) + view.scrollX) / pixelsPerBar;
        const auto limit = static_cast<std::int64_t> (view.barCount) - TimelineViewState::growthMarginBars;

        if (reached >= limit)
        {
            // The + 1 adds a whole step even when reached equals the limit, so the new limit
            // always lies beyond the reached bar. This function never lowers barCount.
            const auto steps = (reached - limit) / TimelineViewState::barCountGrowth + 1;
            view.barCount = saturateToInt (view.barCount + steps * TimelineViewState::barCountGrowth);
        }
    }

    const auto contentWidth = static_cast<std::int64_t> (view.barCount) * std::max<std::int64_t> (pixelsPerBar, 0);
    const auto maxScrollX = std::max<std::int64_t> (contentWidth - lanesWidth, 0);
    view.scrollX = saturateToInt (std::clamp<std::int64_t> (view.scrollX, 0, maxScrollX));

    // Content shorter than the lanes gives a maximum of 0, which returns the rows to the top.
    const auto maxScrollY = std::max (contentHeight - lanesHeight, 0);
    view.scrollY = view.scrollY < 0 ? 0 : std::min (view.scrollY, maxScrollY);
}

} // namespace qo::desktop
