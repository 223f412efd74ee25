#pragma once

#include <juce_core/juce_core.h>

#include <jack/jack.h>

#include <limits>

namespace qo::audio
{

/**
    Seconds to add to a JACK time (`jack_get_time`'s or `jack_frames_to_time`'s microseconds,
    in seconds) to put it on the high-resolution millisecond counter the engine's clock reads.

    The two clocks are read in turn, three times, and the reading bracketed most tightly is
    kept: a thread preempted between two reads (a loaded machine) would otherwise shift every
    time it converts by as long as it waited, and a note played on a frame would be placed
    milliseconds off. Any thread; real-time safe.
*/
inline double jackClockToEngineClockSeconds() noexcept
{
    auto offset = 0.0;
    auto tightest = std::numeric_limits<double>::infinity();

    for (int reading = 0; reading < 3; ++reading)
    {
        const auto before = juce::Time::getMillisecondCounterHiRes();
        const auto jackMicroseconds = static_cast<double> (jack_get_time());
        const auto after = juce::Time::getMillisecondCounterHiRes();

        if (after - before < tightest)
        {
            tightest = after - before;
            offset = (before + after) * 0.5e-3 - jackMicroseconds * 1.0e-6;
        }
    }

    return offset;
}

} // namespace qo::audio
