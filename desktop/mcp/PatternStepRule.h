#pragma once

#include "sequencer/Pattern.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    Which step of a pattern an event lies on, as the AI tools address steps
    (`qo_get_pattern`'s "activeSteps", `qo_set_step`, `qo_move_step`) so that
    an assistant and the STEPS page see the same grid:

    - quantized timings: an event lies on step s exactly when it starts at
      s x ticks per step; an event between steps lies on none;
    - timing NO: an event lies on the step nearest its start (folded into the
      pattern, halves rounding up); the last half step wraps to step 0.

    Pure functions of their arguments; message thread in practice.
*/
namespace qo::desktop
{

/** The step the event starting at `startTick` lies on; -1 for none (also when the geometry
    has no length, step size or steps). */
int patternStepOfEvent (sequencer::Tick startTick, const sequencer::Pattern& pattern,
                        const sequencer::PatternGeometry& geometry);

/** The step of every event of the phrase that lies on one, in phrase order: a step holding
    two events is listed twice, the array is not sorted. Empty without a phrase. */
juce::var collectStepIndices (const sequencer::PadPhrase* phrase, const sequencer::Pattern& pattern,
                              const sequencer::PatternGeometry& geometry);

/** The id of the event at the step, 0 for none: with a quantized timing the first in phrase
    order that starts on it; with timing NO, of the events lying on it, the one whose start is
    nearest the step's start the shorter way round the pattern (the first on a tie). */
std::uint64_t findPhraseEventAtStep (const sequencer::PadPhrase* phrase, const sequencer::Pattern& pattern,
                                     const sequencer::PatternGeometry& geometry, int step);

} // namespace qo::desktop
