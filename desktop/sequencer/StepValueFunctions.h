#pragma once

#include "sequencer/PhraseEvent.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

/*
    The values of one step that the STEPS page's function buttons pick and
    its value popup steps: each function's caption, the text of an event's
    value, whether an arrow may step it, and one arrow step through the
    session's setter of that field.

    Ranges: VEL 1..127, PAN -100..100, NUDGE -30..30, KEY 0..127, LENGTH 1
    tick up to the pattern's end (stepped by whole steps), SLICE 0..the row's
    pad's slice count. The arrows are disabled at the limits, so a held arrow
    stops there instead of pushing against the session's refusal.

    Pure functions of the event and the context, except `applyStepValue`,
    which edits through the session. Message thread.
*/
namespace qo::desktop
{

/** What clicks and the value popup edit; none edits nothing. */
enum class StepFunction
{
    none = 0,
    velocity,
    pan,
    nudge,
    key,
    length,
    slice
};

/** What the values need of the pattern and the row's pad. */
struct StepValueContext
{
    /** Ticks of one step of the pattern's timing; 24 without a pattern. */
    std::int64_t stepTicks = 24;
    /** The pattern's length in ticks; 0 without a pattern. */
    std::int64_t patternLengthTicks = 0;
    /** Chop slices of the row's pad's sample; 0 without sample or chop. */
    int sliceCount = 0;
};

/** "VEL", "PAN", "NUDGE", "KEY", "LENGTH" or "SLICE"; empty for none. */
juce::String stepFunctionCaption (StepFunction function);

/** The event's value for the function: "100", "L12", "C", "R5", "+5", "-3", "C3", "2x" (the
    plain ticks when the step ticks are not positive), "--" for slice 0; empty for none. */
juce::String stepValueText (StepFunction function, const sequencer::PhraseEvent& event,
                            const StepValueContext& context);

/** Whether the arrow of the direction (below 0 down, above 0 up) may step the value: false at
    the range's limit, for direction 0 and for function none. */
bool canStepValue (StepFunction function, const sequencer::PhraseEvent& event, int direction,
                   const StepValueContext& context);

/** The field's value after `delta` arrow steps, clamped to its range (LENGTH moves by whole
    steps and stays within 1..max(1, pattern length - start)); the unchanged value for none. */
std::int64_t steppedStepValue (StepFunction function, const sequencer::PhraseEvent& event, int delta,
                               const StepValueContext& context);

/** The field of the event the function edits; 0 for none. */
std::int64_t stepFieldValue (StepFunction function, const sequencer::PhraseEvent& event);

/**
    One arrow step of the event's field through the session's setter of that
    field, clamped to the range. Nothing for function none, delta 0, an event
    without id, a value already at its limit or an event the session no
    longer holds; true when a setter changed the event.
*/
bool applyStepValue (runtime::ProjectSession& session, audio::PadAuditionEngine& engine, std::uint64_t patternId,
                     const sequencer::PhraseEvent& event, StepFunction function, int delta,
                     const StepValueContext& context);

} // namespace qo::desktop
