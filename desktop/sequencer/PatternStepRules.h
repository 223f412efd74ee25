#pragma once

#include "sequencer/TickRules.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>

/*
    The value rules of the pattern editor pages that need no store: the
    TIMING and SIG ladders of their steppers, the step an event belongs to
    with timing NO, the group a selection stands for and the name of a step
    move. Pure functions; any thread.
*/
namespace qo::desktop
{

/** The group index (0..7) of the session's 1-based selected group: 0 for none, 7 above 8. */
int patternGroupIndexForSelection (int selectedGroupNumber) noexcept;

/** The quantize value one TIMING step of `delta` away on the ladder NO, 1/4, 1/8, 1/16, 1/32
    (quantize 8, 0, 2, 4, 6), clamped to its ends; any value not on it (a triplet) counts as
    1/16. */
int steppedPatternTiming (int quantize, int delta) noexcept;

/** The signature `delta` SIG steps away on the ladder 4/4, 3/4, 7/8, 5/4, 6/8 with wrap-around;
    any other signature counts as 4/4. */
std::pair<int, int> steppedPatternSignature (int numerator, int denominator, int delta) noexcept;

/** The step an event starting at `startTick` belongs to when the pattern has timing NO: its
    place folded into the pattern (p = start mod length, non-negative) rounded to the nearest
    step, (p + S / 2) / S, and 0 when that reaches the step count. -1 when the length, the step
    ticks or the step count is not positive. */
int unquantizedStepOfTick (sequencer::Tick startTick, sequencer::Tick lengthTicks, sequencer::Tick stepTicks,
                           int stepCount) noexcept;

/** How far an event starting at `startTick` lies from the start of `step` around a pattern of
    `lengthTicks`: the shorter way round. */
sequencer::Tick circularStepDistance (sequencer::Tick startTick, int step, sequencer::Tick lengthTicks,
                                      sequencer::Tick stepTicks) noexcept;

/** "Move step 01 to 03 for GROUP A PAD 01": the 0-based steps written 1-based with two digits
    at least, and the pad by its group letter and two-digit number. */
juce::String describeStepMove (int sourceStep, int targetStep, int globalPadIndex);

} // namespace qo::desktop
