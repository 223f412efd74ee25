#pragma once

#include "sequencer/TickRules.h"

#include <utility>

namespace qo::desktop
{

/**
    The arithmetic of the track area's drags, as pure functions: how a move's
    tick offset snaps, the shortest length a resize leaves, how a fade or a
    gain follows the pointer, and the limits of row heights and pinches. The
    gestures call these on every drag; what they return is the preview the
    release applies. No state; any thread.
*/

/** A move's tick offset snapped to multiples of `step`: it reaches the next multiple once it
    passes three quarters of a step, symmetrically either way. A step of 0 or less (grid NO)
    leaves it as it is. */
sequencer::Tick snapMoveDelta (sequencer::Tick delta, sequencer::Tick step) noexcept;

/** The tick offset of a horizontal pointer travel: dx x barTicks / pixelsPerBar (integer
    division, pixels per bar below 2 taken as 1). */
sequencer::Tick dragDeltaTicks (int dx, sequencer::Tick barTicks, int pixelsPerBar) noexcept;

/** The shortest length a resize leaves: 1 with CTRL, else the grid's step for a 384-tick bar
    whatever the signature (BAR 384 .. 1/32 12), at least 1 (so 1 at grid NO). */
sequencer::Tick resizeMinimumLength (int songGrid, bool ctrl) noexcept;

/** `value` held between two bounds given in either order. */
sequencer::Tick clampBetween (sequencer::Tick value, sequencer::Tick a, sequencer::Tick b) noexcept;

/** The range [start, end) a resize edge (1 left, 2 right) leaves with the pointer's tick, the
    initial range, the limits and the minimum length. */
std::pair<sequencer::Tick, sequencer::Tick> resizedRange (int edge, sequencer::Tick pointerTick,
                                                          sequencer::Tick initialStart, sequencer::Tick initialEnd,
                                                          sequencer::Tick startLimit, sequencer::Tick endLimit,
                                                          sequencer::Tick minimumLength) noexcept;

/** Why a pattern or pad clip's resized edge (1 left, 2 right) stopped short of the pointer's
    tick: the clip plays its pattern's content and cannot reach past it. Null when the edge
    followed the pointer (the pointer inside the limits). */
const char* patternClipResizeRefusal (int edge, sequencer::Tick pointerTick, sequencer::Tick startLimit,
                                      sequencer::Tick endLimit) noexcept;

/** The fades {in, out} a fade drag (1 fade-in, 2 fade-out) leaves after `deltaTicks`: the
    dragged one never negative nor past the other's start; the other keeps its initial value. */
std::pair<sequencer::Tick, sequencer::Tick> draggedFades (int which, sequencer::Tick deltaTicks,
                                                          sequencer::Tick initialFadeIn, sequencer::Tick initialFadeOut,
                                                          sequencer::Tick clipLength) noexcept;

/** The gain after a vertical drag of `dy` px (up raises, 0.1 dB a pixel), rounded to a tenth
    (halves away from zero), below 0.05 in magnitude 0, held within -96..24 dB. */
float draggedGainDb (float initialGainDb, int dy) noexcept;

/** A dragged track row height held within 26..250 px. */
int clampTrackRowHeight (int height) noexcept;

/** A pinch's scale factor held within 0.75..1.35. */
float clampMagnifyFactor (float factor) noexcept;

} // namespace qo::desktop
