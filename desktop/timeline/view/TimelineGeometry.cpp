/*
 * Splits the track area into regions, lays out its scroll bars and converts between song ticks and
 * pixels. Conversions to pixels scale by pixelsPerBar over the bar's ticks and those back to ticks
 * by the inverse, with scrollX as the shift between content and screen. Bar ticks pass through one
 * helper that replaces unusable values before they are multiplied or divided by. Rounding differs
 * by direction and function, so swapping one conversion for another can move a result by a tick or
 * a pixel.
 */
#include "desktop/timeline/view/TimelineGeometry.h"

#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qo::desktop
{
namespace
{
    // Keeps the divisions by bar ticks away from zero and negative values by falling back to a 4/4
    // bar.
    sequencer::Tick usableBarTicks (sequencer::Tick barTicks) noexcept
    {
        return barTicks > 0 ? barTicks : sequencer::ticksPerFourFourBar;
    }

    /** Halves to the even neighbour, as `juce::roundToInt` rounds; values far outside any screen
        are held first, so a damaged tick cannot overflow the conversion. */
    int roundToEvenInt (double value) noexcept
    {
        // Clamping does not remove a NaN, so non-finite values are caught before it. The limit of
        // 1.0e9 fits in an int.
        if (! std::isfinite (value))
            return 0;

        return juce::roundToInt (std::clamp (value, -1.0e9, 1.0e9));
    }

    /** A scroll bar's thumb along a track of length `track` for content of `content` pixels of
        which `visible` show, scrolled by `offset`: its start (from the track's start) and length. */
    std::pair<int, int> thumbSpan (int track, std::int64_t content, int visible, int offset) noexcept
    {
        // A zero length means no thumb: either everything is visible or there is no track to draw
        // it on.
        if (content <= visible || track <= 0)
            return {0, 0};

        // The thumb takes the visible share of the track. On a 200 px track with 300 of 1200 px
        // visible it is 50 px; with 300 of 6000 the share is 10 px, so the minimum of 28 applies.
        // A 20 px track is filled completely.
        const auto length =
            track < 28 ? track
                       : std::min (track, std::max (28, roundToEvenInt (static_cast<double> (visible) /
                                                                        static_cast<double> (content) * track)));
        // The offset runs over the hidden pixels and the thumb over the free track, so the largest
        // offset puts the thumb's end on the track's end. With the 50 px thumb above, offset 450
        // of 900 starts it at 75.
        const auto range = std::max<std::int64_t> (content - visible, 1);
        const auto start =
            roundToEvenInt (static_cast<double> (offset) / static_cast<double> (range) * (track - length));
        return {start, length};
    }
} // namespace

TimelineAreaRegions computeTimelineAreaRegions (int width, int height, int trackHeaderWidth) noexcept
{
    width = std::max (0, width);
    height = std::max (0, height);
    const auto innerWidth = width - std::min (width, timelineScrollStrip);
    const auto innerHeight = height - std::min (height, timelineScrollStrip);
    // The list width gives way to the strip: at width 1000 and header width 200, the inner width
    // is 986 and the lanes get 786. A header wider than 986 leaves lanes of width 0.
    const auto list = std::clamp (trackHeaderWidth, 0, innerWidth);
    const auto band = std::min (innerHeight, timelineBandHeight);

    TimelineAreaRegions regions;
    regions.trackList = {0, 0, list, innerHeight};
    regions.corner = {0, 0, list, band};
    regions.trackListBody = {0, band, list, innerHeight - band};
    regions.band = {list, 0, innerWidth - list, band};
    regions.lanes = {list, band, innerWidth - list, innerHeight - band};
    // The right strip stops above the bottom strip, which runs the full width, so the corner where
    // they meet belongs to the bottom one.
    regions.rightStrip = {innerWidth, 0, width - innerWidth, innerHeight};
    regions.bottomStrip = {0, innerHeight, width, height - innerHeight};
    return regions;
}

TimelineScrollBarLayout computeScrollBarLayout (juce::Rectangle<int> bounds, int trackListWidth,
                                                std::int64_t contentWidth, int contentHeight, int scrollX,
                                                int scrollY) noexcept
{
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    const auto stripWidth = std::min (w, timelineScrollStrip);
    const auto stripHeight = std::min (h, timelineScrollStrip);
    const auto list = std::clamp (trackListWidth, 0, std::max (0, w - stripWidth));

    TimelineScrollBarLayout layout;
    layout.content = {x + list, y + timelineBandHeight, std::max (0, w - stripWidth - list),
                      std::max (0, h - stripHeight - timelineBandHeight)};

    // The track keeps 8 px free at both ends. With width 1000 and list 200 it is 1000 - 200 - 14 -
    // 16 = 770 px long.
    const auto horizontalLength = (w - list - stripWidth) - 16;
    layout.horizontalTrack = {x + list + 8, y + h - stripHeight + 4, horizontalLength >= 1 ? horizontalLength : 0,
                              std::max (0, stripHeight - 8)};
    // The start is the 42 px band plus 8 px. The 72 is band, bottom strip and 8 px at both ends,
    // so the track ends 8 px above the strip.
    layout.verticalTrack = {x + w - stripWidth + 4, y + 50, std::max (0, stripWidth - 8), std::max (0, h - 72)};

    // The visible amount is the lanes' width, not the shorter track's; the track only sets the
    // scale of the thumb.
    const auto [hStart, hLength] =
        thumbSpan (layout.horizontalTrack.getWidth(), contentWidth, layout.content.getWidth(), scrollX);
    // With no thumb the height becomes 0 as well, so the rectangle is fully empty.
    layout.horizontalThumb = {layout.horizontalTrack.getX() + hStart, layout.horizontalTrack.getY(), hLength,
                              hLength > 0 ? layout.horizontalTrack.getHeight() : 0};

    const auto [vStart, vLength] =
        thumbSpan (layout.verticalTrack.getHeight(), contentHeight, layout.content.getHeight(), scrollY);
    layout.verticalThumb = {layout.verticalTrack.getX(), layout.verticalTrack.getY() + vStart,
                            vLength > 0 ? layout.verticalTrack.getWidth() : 0, vLength};
    return layout;
}

sequencer::Tick timelineBarTicks (const audio::PadAuditionEngine* engine) noexcept
{
    if (engine == nullptr)
        return sequencer::ticksPerFourFourBar;

    return sequencer::barTicksForSignature (engine->getSignatureNumerator(), engine->getSignatureDenominator());
}

int timelineSongGrid (const audio::PadAuditionEngine* engine) noexcept
{
    return engine != nullptr ? engine->getArrangement().songTimelineGrid() : 5;
}

int tickToX (const TimelineViewState& view, sequencer::Tick barTicks, int originX, sequencer::Tick tick) noexcept
{
    // Origin and scroll are added before the single rounding. At 100 px per bar, 384 ticks per bar
    // and no offset, tick 48 lies at 12.5 and becomes 12, while tick 96 becomes 25.
    return roundToEvenInt (static_cast<double> (view.pixelsPerBar) * static_cast<double> (tick) /
                               static_cast<double> (usableBarTicks (barTicks)) +
                           originX - view.scrollX);
}

int ticksToWidth (const TimelineViewState& view, sequencer::Tick barTicks, sequencer::Tick ticks) noexcept
{
    // A length is rounded on its own, so a start x plus this width can miss the x of the end tick
    // by a pixel: with the numbers above, 12 + 12 = 24, not 25.
    return roundToEvenInt (static_cast<double> (view.pixelsPerBar) * static_cast<double> (ticks) /
                           static_cast<double> (usableBarTicks (barTicks)));
}

sequencer::Tick timelineSongLengthTicks (const TimelineViewState& view, sequencer::Tick barTicks) noexcept
{
    return usableBarTicks (barTicks) * std::max (0, view.barCount);
}

sequencer::Tick tickAtX (const TimelineViewState& view, sequencer::Tick barTicks, int lanesX, int x) noexcept
{
    const auto pixels = std::max<std::int64_t> (0, static_cast<std::int64_t> (x) + view.scrollX - lanesX);
    // Multiplying before dividing keeps the fraction until the end: 30 px at 100 px per bar and
    // 384 ticks gives 11520 / 100 = 115. A position left of the song start has already become 0.
    const auto tick = pixels * usableBarTicks (barTicks) / std::max (view.pixelsPerBar, 1);
    return std::min (tick, timelineSongLengthTicks (view, barTicks));
}

sequencer::Tick snapTickToGrid (sequencer::Tick tick, sequencer::Tick step) noexcept
{
    if (step <= 0)
        return tick;

    const auto shifted = tick + step / 2;
    auto remainder = shifted % step;

    // The % operator keeps the sign of the dividend, so negative ticks need this to round the same
    // way. With step 24, tick -20 shifts to -8, the remainder becomes 16 and the result is -24;
    // tick 36 gives 48.
    if (remainder < 0)
        remainder += step;

    return shifted - remainder;
}

sequencer::Tick tickAtPoint (const TimelineViewState& view, sequencer::Tick barTicks, int lanesX, int x,
                             sequencer::Tick gridStep, bool noSnap) noexcept
{
    const auto pixels = std::max<std::int64_t> (0, static_cast<std::int64_t> (x) + view.scrollX - lanesX);
    // Halves away from zero, unlike the drawing's conversion.
    const auto tick = std::llround (static_cast<double> (usableBarTicks (barTicks)) * static_cast<double> (pixels) /
                                    static_cast<double> (std::max (view.pixelsPerBar, 1)));
    // A grid step of 0 or less also leaves the tick unsnapped. Pixel 30 at 100 px per bar gives
    // tick 115, which a step of 24 snaps to 120.
    return noSnap ? tick : snapTickToGrid (tick, gridStep);
}

} // namespace qo::desktop
