/*
 * Converts the time stamps of window events and MIDI messages to seconds on the engine's clock, or
 * to nothing when the stamp is too old or implausible.
 */
#include "ui/platform/InputEventTime.h"

#include <algorithm>

namespace qo::ui
{

std::optional<double> inputEventEngineSeconds (juce::Time eventTime)
{
    // Kept across calls, since each event is corrected by the largest lead so far.
    static double largestLeadSeconds = noInputEventLeadYet;
    return inputEventEngineSeconds (eventTime.toMilliseconds(), juce::Time::getMillisecondCounterHiRes() * 0.001,
                                    largestLeadSeconds);
}

std::optional<double> inputEventEngineSeconds (juce::int64 eventMilliseconds, double nowEngineSeconds,
                                               double& largestLeadSeconds) noexcept
{
    const auto stampSeconds = static_cast<double> (eventMilliseconds) * 0.001;
    // A stamp of 1000.0 handled at 5.0 sets the lead to 995.0 and plays at 5.0. The next, 1000.1
    // handled late at 5.3, leads by only 994.8, so 995.0 stays and it plays at 5.1.
    largestLeadSeconds = std::max (largestLeadSeconds, stampSeconds - nowEngineSeconds);
    const auto played = stampSeconds - largestLeadSeconds;

    if (nowEngineSeconds - played > oldestTrustedSeconds)
        return std::nullopt;

    return played;
}

std::optional<double> midiMessageEngineSeconds (double timeStampSeconds, double nowEngineSeconds) noexcept
{
    // A stamp a little ahead of now comes from another thread's read of the same clock.
    if (! (timeStampSeconds > 0.0) || timeStampSeconds > nowEngineSeconds + 1.0 ||
        nowEngineSeconds - timeStampSeconds > oldestTrustedSeconds)
        return std::nullopt;

    // Stamps up to a second ahead pass the check above and are cut back to now.
    return std::min (timeStampSeconds, nowEngineSeconds);
}

std::optional<double> midiMessageEngineSeconds (double timeStampSeconds)
{
    return midiMessageEngineSeconds (timeStampSeconds, juce::Time::getMillisecondCounterHiRes() * 0.001);
}

} // namespace qo::ui
