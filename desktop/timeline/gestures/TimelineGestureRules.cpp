/*
 * Converts pointer travel into previewed offsets, ranges, fades and gains, holding each within its
 * limits. Horizontal drags pass through ticks first, and the tick result then feeds snapping or
 * fading; vertical gain drags work on pixels directly. Each result is computed from press-time
 * values plus the total travel, so rounding does not build up over a drag.
 */
#include "desktop/timeline/gestures/TimelineGestureRules.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

sequencer::Tick snapMoveDelta (sequencer::Tick delta, sequencer::Tick step) noexcept
{
    // Grid NO has no step: dividing by it would be a division by zero, and no snapping is
    // what NO means.
    if (step <= 0)
        return delta;

    const auto quarter = step / 4;

    if (delta >= 0)
        return delta + quarter - ((delta + quarter) % step);

    // The remainder is taken on a positive number to mirror the branch above. With step 96 and
    // quarter 24, -71 gives -71 + 95 - 24 = 0, while -72 gives -72 + 0 - 24 = -96.
    return delta + ((quarter - delta) % step) - quarter;
}

sequencer::Tick dragDeltaTicks (int dx, sequencer::Tick barTicks, int pixelsPerBar) noexcept
{
    const auto perBar = pixelsPerBar < 2 ? 1 : pixelsPerBar;
    // Multiplying first keeps the fraction until the end: 10 px at 384 ticks per 100 px gives 38,
    // and -10 px gives -38, as division truncates toward 0.
    return static_cast<sequencer::Tick> (dx) * barTicks / perBar;
}

sequencer::Tick resizeMinimumLength (int songGrid, bool ctrl) noexcept
{
    if (ctrl)
        return 1;

    return std::max<sequencer::Tick> (sequencer::songGridStepTicks (songGrid, 384), 1);
}

sequencer::Tick clampBetween (sequencer::Tick value, sequencer::Tick a, sequencer::Tick b) noexcept
{
    // std::clamp is undefined when its lower bound exceeds the upper, which can happen in
    // resizedRange when a clip is already shorter than the minimum length.
    return std::clamp (value, std::min (a, b), std::max (a, b));
}

std::pair<sequencer::Tick, sequencer::Tick> resizedRange (int edge, sequencer::Tick pointerTick,
                                                          sequencer::Tick initialStart, sequencer::Tick initialEnd,
                                                          sequencer::Tick startLimit, sequencer::Tick endLimit,
                                                          sequencer::Tick minimumLength) noexcept
{
    if (edge == 1)
        return {clampBetween (pointerTick, startLimit, initialEnd - minimumLength), initialEnd};

    return {initialStart, clampBetween (pointerTick, initialStart + minimumLength, endLimit)};
}

const char* patternClipResizeRefusal (int edge, sequencer::Tick pointerTick, sequencer::Tick startLimit,
                                      sequencer::Tick endLimit) noexcept
{
    // Just the outer limit is tested, strictly: a pointer exactly on it, or an edge stopped by the
    // minimum length, gives no message.
    if (edge == 1 && pointerTick < startLimit)
        return "A PATTERN CLIP CANNOT START BEFORE ITS PATTERN. MOVE THE CLIP INSTEAD.";

    if (edge == 2 && pointerTick > endLimit)
        return "A PATTERN CLIP CANNOT BE LONGER THAN ITS PATTERN. LENGTHEN THE PATTERN OR PLACE IT AGAIN.";

    return nullptr;
}

std::pair<sequencer::Tick, sequencer::Tick> draggedFades (int which, sequencer::Tick deltaTicks,
                                                          sequencer::Tick initialFadeIn, sequencer::Tick initialFadeOut,
                                                          sequencer::Tick clipLength) noexcept
{
    if (which == 1)
    {
        auto fadeIn = std::max<sequencer::Tick> (initialFadeIn + deltaTicks, 0);
        // In a 1000-tick clip with fades 100 and 300, dragging the fade-in by 700 asks for 800 and
        // leaves 700. If the other fade is longer than the clip this bound is negative, hence the
        // last max with 0.
        fadeIn = std::min (fadeIn, clipLength - initialFadeOut);
        return {std::max<sequencer::Tick> (fadeIn, 0), initialFadeOut};
    }

    // Travel to the right shortens a fade-out, so the offset is subtracted.
    auto fadeOut = std::max<sequencer::Tick> (initialFadeOut - deltaTicks, 0);
    fadeOut = std::min (fadeOut, clipLength - initialFadeIn);
    return {initialFadeIn, std::max<sequencer::Tick> (fadeOut, 0)};
}

float draggedGainDb (float initialGainDb, int dy) noexcept
{
    const auto raw = static_cast<double> (initialGainDb) - static_cast<double> (dy) * 0.1;
    const auto rounded = std::round (raw * 10.0) / 10.0;

    // This also turns a negative zero from the rounding into plain 0.
    if (std::abs (rounded) < 0.05)
        return 0.0f;

    return static_cast<float> (std::clamp (rounded, -96.0, 24.0));
}

int clampTrackRowHeight (int height) noexcept
{
    return std::clamp (height, 26, 250);
}

float clampMagnifyFactor (float factor) noexcept
{
    return std::clamp (factor, 0.75f, 1.35f);
}

} // namespace qo::desktop
