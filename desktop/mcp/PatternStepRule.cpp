/*
 * Maps events to steps and steps back to events, with one branch for quantized timings and one for
 * timing NO. Both directions must follow the same rule, or a step listed as active could not be
 * found again by its number.
 */
#include "desktop/mcp/PatternStepRule.h"

#include "desktop/sequencer/PatternStepRules.h"

#include <limits>

namespace qo::desktop
{
namespace
{
    constexpr int noQuantizeStepTiming = 8;
} // namespace

int patternStepOfEvent (sequencer::Tick startTick, const sequencer::Pattern& pattern,
                        const sequencer::PatternGeometry& geometry)
{
    // Also keeps the remainder and the division below from dividing by zero.
    if (geometry.stepTicks <= 0)
        return -1;

    if (pattern.timing == noQuantizeStepTiming)
        return unquantizedStepOfTick (startTick, geometry.lengthTicks, geometry.stepTicks, geometry.stepCount);

    // With 24 ticks per step, a start at 48 gives step 2, while 50 leaves a remainder of 2 and
    // lies on no step.
    if (startTick % geometry.stepTicks != 0)
        return -1;

    return static_cast<int> (startTick / geometry.stepTicks);
}

juce::var collectStepIndices (const sequencer::PadPhrase* phrase, const sequencer::Pattern& pattern,
                              const sequencer::PatternGeometry& geometry)
{
    juce::Array<juce::var> steps;

    if (phrase != nullptr)
        for (const auto& event : phrase->events)
            if (const auto step = patternStepOfEvent (event.startTick, pattern, geometry); step >= 0)
                steps.add (step);

    return steps;
}

std::uint64_t findPhraseEventAtStep (const sequencer::PadPhrase* phrase, const sequencer::Pattern& pattern,
                                     const sequencer::PatternGeometry& geometry, int step)
{
    if (phrase == nullptr || geometry.stepTicks <= 0)
        return 0;

    if (pattern.timing != noQuantizeStepTiming)
    {
        const auto target = static_cast<sequencer::Tick> (step) * geometry.stepTicks;

        for (const auto& event : phrase->events)
            if (event.startTick == target)
                return event.eventId;

        return 0;
    }

    // Distance is measured round the pattern: with 16 steps of 24 ticks (384 in all), an event at
    // 380 lies on step 0 at distance 4, not 380.
    std::uint64_t nearest = 0;
    auto nearestDistance = std::numeric_limits<sequencer::Tick>::max();

    for (const auto& event : phrase->events)
    {
        if (patternStepOfEvent (event.startTick, pattern, geometry) != step)
            continue;

        // Strictly nearer only: on a tie the earlier event in phrase order stays.
        const auto distance = circularStepDistance (event.startTick, step, geometry.lengthTicks, geometry.stepTicks);

        if (distance < nearestDistance)
        {
            nearest = event.eventId;
            nearestDistance = distance;
        }
    }

    return nearest;
}

} // namespace qo::desktop
