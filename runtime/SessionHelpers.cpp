/*
 * Converts a decibel level to a linear gain, checks a tempo against the domain's limits and waits
 * in short slices while watching a flag. The three functions share no state.
 */
#include "runtime/SessionHelpers.h"

#include "domain/MixState.h"
#include "domain/Project.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qo::runtime
{

float decibelsToGain (float decibels) noexcept
{
    // The negated comparison also sends NaN to 0. Above the floor, -20 dB gives 0.1 and 0 dB gives
    // 1.
    if (! (decibels > static_cast<float> (domain::minMixLevelDecibels)))
        return 0.0f;

    return std::pow (10.0f, decibels / 20.0f);
}

bool isValidProjectTempo (double bpm) noexcept
{
    return bpm >= domain::minProjectTempoBpm && bpm <= domain::maxProjectTempoBpm;
}

bool sleepUnlessCancelled (const std::atomic<bool>& cancelled, int milliseconds)
{
    // Unsigned 32-bit arithmetic: the millisecond counter wraps after 49 days.
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<std::uint32_t> (std::max (0, milliseconds));

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (cancelled.load())
            return false;

        juce::Thread::sleep (100);
    }

    return true;
}

} // namespace qo::runtime
