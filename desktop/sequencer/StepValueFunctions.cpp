/*
 * Reads, formats and changes one value of a pattern event, chosen by the step function. Reading
 * and limits each sit in one place, so the arrow check and the stepping share them. An edit flows
 * from the current value through the step and the clamp to a new value, which goes to the
 * session's matching setter only when it differs. The context supplies the pattern's step ticks,
 * length and slice count, and should describe the same pattern as the event.
 */
#include "desktop/sequencer/StepValueFunctions.h"

#include "desktop/undo/PadStepNames.h"
#include "desktop/undo/SequencerChangeNames.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <iterator>

namespace qo::desktop
{
namespace
{
    // Both ends are allowed values. The default, 0 to 0, is what a function without a value gets.
    struct ValueRange
    {
        std::int64_t lowest = 0;
        std::int64_t highest = 0;
    };

    // A LENGTH arrow moves by one step; a pattern without positive step ticks still moves by
    // one tick, so the arrow is never a silent no-op.
    std::int64_t lengthStepOf (const StepValueContext& context)
    {
        return std::max<std::int64_t> (1, context.stepTicks);
    }

    ValueRange rangeOf (StepFunction function, const sequencer::PhraseEvent& event, const StepValueContext& context)
    {
        switch (function)
        {
        case StepFunction::velocity:
            return {1, 127};
        case StepFunction::pan:
            return {-100, 100};
        case StepFunction::nudge:
            return {-30, 30};
        case StepFunction::key:
            return {0, 127};
        case StepFunction::length:
            // The event may reach the pattern's end but not pass it: starting at tick 1440 of 1536
            // it can be at most 96 long. The outer max keeps highest at or above lowest when the
            // event starts at or after the end, as std::clamp requires.
            return {1, std::max<std::int64_t> (1, context.patternLengthTicks - event.startTick)};
        case StepFunction::slice:
            // With no slices, or a negative count, the range shrinks to 0 alone and both arrows
            // are off for a value of 0.
            return {0, std::max (0, context.sliceCount)};
        case StepFunction::none:
            break;
        }

        return {};
    }
} // namespace

juce::String stepFunctionCaption (StepFunction function)
{
    // Indexed by the enum's numeric value, so the captions must stay in the enum's order; a value
    // past the table gives an empty caption.
    static const char* const captions[]{"", "VEL", "PAN", "NUDGE", "KEY", "LENGTH", "SLICE"};
    const auto index = static_cast<int> (function);
    return index >= 0 && index < static_cast<int> (std::size (captions)) ? captions[index] : "";
}

juce::String stepValueText (StepFunction function, const sequencer::PhraseEvent& event, const StepValueContext& context)
{
    switch (function)
    {
    case StepFunction::velocity:
        return juce::String (event.velocity);
    case StepFunction::pan:
        return formatPanText (event.panPercent);
    case StepFunction::nudge:
        return formatSignedStep (event.nudgePercent);
    case StepFunction::key:
        return noteName (event.key);
    case StepFunction::length:
        return formatStepLengthMultiplier (event.lengthTicks, context.stepTicks);
    case StepFunction::slice:
        return formatSliceText (event.sliceNumber);
    case StepFunction::none:
        break;
    }

    return {};
}

// Widened to 64 bits for every function, so tick lengths and small values share the same stepping
// and comparison code.
std::int64_t stepFieldValue (StepFunction function, const sequencer::PhraseEvent& event)
{
    switch (function)
    {
    case StepFunction::velocity:
        return event.velocity;
    case StepFunction::pan:
        return event.panPercent;
    case StepFunction::nudge:
        return event.nudgePercent;
    case StepFunction::key:
        return event.key;
    case StepFunction::length:
        return event.lengthTicks;
    case StepFunction::slice:
        return event.sliceNumber;
    case StepFunction::none:
        break;
    }

    return 0;
}

bool canStepValue (StepFunction function, const sequencer::PhraseEvent& event, int direction,
                   const StepValueContext& context)
{
    if (function == StepFunction::none || direction == 0)
        return false;

    const auto value = stepFieldValue (function, event);

    // LENGTH goes down only while a whole step is left above one tick, and up only while the
    // event ends before the pattern does.
    if (function == StepFunction::length)
        return direction < 0 ? value > std::max<std::int64_t> (1, context.stepTicks)
                             : event.startTick + value < context.patternLengthTicks;

    // The limits are compared strictly, so velocity 127 can go down but not up.
    const auto range = rangeOf (function, event, context);
    return direction < 0 ? value > range.lowest : value < range.highest;
}

std::int64_t steppedStepValue (StepFunction function, const sequencer::PhraseEvent& event, int delta,
                               const StepValueContext& context)
{
    const auto value = stepFieldValue (function, event);

    if (function == StepFunction::none)
        return value;

    // Only LENGTH moves by more than one unit per delta; its delta counts steps, not ticks.
    const auto step = function == StepFunction::length ? lengthStepOf (context) : std::int64_t{1};
    const auto range = rangeOf (function, event, context);
    // A delta that overshoots lands on the limit: velocity 120 with +10 gives 127. A length of 48
    // at tick 1440 of 1536, raised by one 96-tick step, gives 96 instead of 144.
    return std::clamp (value + static_cast<std::int64_t> (delta) * step, range.lowest, range.highest);
}

bool applyStepValue (runtime::ProjectSession& session, audio::PadAuditionEngine& engine, std::uint64_t patternId,
                     const sequencer::PhraseEvent& event, StepFunction function, int delta,
                     const StepValueContext& context)
{
    // Event id 0 is treated as no event, so nothing is sent to the session for it.
    if (function == StepFunction::none || delta == 0 || event.eventId == 0)
        return false;

    const auto target = steppedStepValue (function, event, delta, context);

    // The session's setters store even an unchanged value; a step at the limit must not
    // become an empty edit.
    if (target == stepFieldValue (function, event))
        return false;

    const auto id = event.eventId;
    // The ranges of the functions that use this int are small enough for it; LENGTH passes the
    // 64-bit target instead.
    const auto value = static_cast<int> (target);

    switch (function)
    {
    case StepFunction::velocity:
        // The setter's own result is returned, so true means the session reported success, not
        // merely that a new value was worked out.
        return session.setPatternEventVelocity (engine, patternId, id, value);
    case StepFunction::pan:
        return session.setPatternEventPan (engine, patternId, id, value);
    case StepFunction::nudge:
        return session.setPatternEventNudge (engine, patternId, id, value);
    case StepFunction::key:
        return session.setPatternEventKey (engine, patternId, id, value);
    case StepFunction::length:
        return session.setPatternEventLength (engine, patternId, id, target);
    case StepFunction::slice:
        return session.setPatternEventSlice (engine, patternId, id, value);
    case StepFunction::none:
        break;
    }

    return false;
}

} // namespace qo::desktop
