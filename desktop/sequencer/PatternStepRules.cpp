/*
 * Does the small index and tick arithmetic behind pattern editing. Both steppers look up the
 * current value's place on a ladder, fall back to a fixed place when it is absent, and move by the
 * delta; timing stops at the ends while signatures go round. The two tick functions first fold the
 * start into the pattern, so an event before 0 or past the end counts as the matching place
 * inside.
 */
#include "desktop/sequencer/PatternStepRules.h"

#include "desktop/undo/SequencerChangeNames.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace qo::desktop
{

namespace
{
    constexpr std::array<int, 5> timingLadder{8, 0, 2, 4, 6};
    constexpr std::array<std::pair<int, int>, 5> signatureLadder{{{4, 4}, {3, 4}, {7, 8}, {5, 4}, {6, 8}}};
    // Index of quantize 4 in timingLadder; it must move along if that ladder is reordered.
    constexpr int sixteenthPosition = 3;
} // namespace

int patternGroupIndexForSelection (int selectedGroupNumber) noexcept
{
    if (selectedGroupNumber <= 0)
        return 0;

    return std::min (selectedGroupNumber - 1, sequencer::groupCount - 1);
}

int steppedPatternTiming (int quantize, int delta) noexcept
{
    const auto found = std::find (timingLadder.begin(), timingLadder.end(), quantize);
    const auto position =
        found != timingLadder.end() ? static_cast<int> (found - timingLadder.begin()) : sixteenthPosition;
    const auto last = static_cast<int> (timingLadder.size()) - 1;
    // From 6, the last entry, +1 stays at 6; from 3, which is not listed, +1 goes from index 3 to
    // 6.
    return timingLadder[static_cast<size_t> (std::clamp (position + delta, 0, last))];
}

std::pair<int, int> steppedPatternSignature (int numerator, int denominator, int delta) noexcept
{
    const auto found = std::find (signatureLadder.begin(), signatureLadder.end(), std::pair{numerator, denominator});
    const auto position = found != signatureLadder.end() ? static_cast<int> (found - signatureLadder.begin()) : 0;
    const auto count = static_cast<int> (signatureLadder.size());
    // The second addition of count lifts a negative remainder: from 4/4 with delta -1, -1 % 5 is
    // -1, which becomes 4, so 6/8.
    return signatureLadder[static_cast<size_t> (((position + delta) % count + count) % count)];
}

int unquantizedStepOfTick (sequencer::Tick startTick, sequencer::Tick lengthTicks, sequencer::Tick stepTicks,
                           int stepCount) noexcept
{
    if (lengthTicks <= 0 || stepTicks <= 0 || stepCount <= 0)
        return -1;

    // The remainder of a negative start is negative, hence the added length: -10 in 384 ticks
    // becomes 374.
    const auto place = ((startTick % lengthTicks) + lengthTicks) % lengthTicks;
    // With 24-tick steps, 374 + 12 = 386 gives step 16; in a pattern of 16 steps that is the start
    // again, so 0.
    const auto step = (place + stepTicks / 2) / stepTicks;
    return step >= stepCount ? 0 : static_cast<int> (step);
}

sequencer::Tick circularStepDistance (sequencer::Tick startTick, int step, sequencer::Tick lengthTicks,
                                      sequencer::Tick stepTicks) noexcept
{
    if (lengthTicks <= 0)
        return 0;

    const auto place = ((startTick % lengthTicks) + lengthTicks) % lengthTicks;
    const auto stepStart = (static_cast<sequencer::Tick> (step) * stepTicks) % lengthTicks;
    const auto apart = std::abs (place - stepStart);
    // For place 374 and step 0 in 384 ticks, 374 one way and 10 the other give 10.
    return std::min (apart, lengthTicks - apart);
}

juce::String describeStepMove (int sourceStep, int targetStep, int globalPadIndex)
{
    const auto stepText = [] (int step) { return juce::String (step + 1).paddedLeft ('0', 2); };
    return "Move step " + stepText (sourceStep) + " to " + stepText (targetStep) + " for " +
           describeGlobalPad (globalPadIndex);
}

} // namespace qo::desktop
