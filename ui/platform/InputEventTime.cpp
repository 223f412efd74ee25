#include "ui/platform/InputEventTime.h"

#include <algorithm>

namespace qo::ui
{

std::optional<double> inputEventEngineSeconds (juce::Time eventTime)
{
    return inputEventEngineSeconds (eventTime.toMilliseconds(), juce::Time::currentTimeMillis(),
                                    juce::Time::getMillisecondCounterHiRes() * 0.001);
}

std::optional<double> inputEventEngineSeconds (juce::int64 eventWallMilliseconds, juce::int64 nowWallMilliseconds,
                                               double nowEngineSeconds) noexcept
{
    const auto ageSeconds =
        static_cast<double> (std::max<juce::int64> (0, nowWallMilliseconds - eventWallMilliseconds)) * 0.001;

    if (ageSeconds > oldestTrustedSeconds)
        return std::nullopt;

    return nowEngineSeconds - ageSeconds;
}

std::optional<double> midiMessageEngineSeconds (double timeStampSeconds, double nowEngineSeconds) noexcept
{
    // A stamp a little ahead of now comes from another thread's read of the same clock.
    if (! (timeStampSeconds > 0.0) || timeStampSeconds > nowEngineSeconds + 1.0 ||
        nowEngineSeconds - timeStampSeconds > oldestTrustedSeconds)
        return std::nullopt;

    return std::min (timeStampSeconds, nowEngineSeconds);
}

std::optional<double> midiMessageEngineSeconds (double timeStampSeconds)
{
    return midiMessageEngineSeconds (timeStampSeconds, juce::Time::getMillisecondCounterHiRes() * 0.001);
}

} // namespace qo::ui
