#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace qo::ui
{

/**
    When an input event was played, on the clock the engine's transport runs on (seconds of
    `juce::Time::getMillisecondCounterHiRes`), so that a hit recorded late (a busy message
    thread delivers a whole queue of events at once) still lands where it was played.

    JUCE stamps a mouse event with the window system's time of the event, on the wall clock:
    its age on that clock is taken back from now on the engine's. An event stamped in the
    future (the wall clock stepped) counts as now; one older than `oldestTrustedSeconds`
    (an event made by code carries no real time) has no time, and the caller uses now.

    Any thread.
*/
std::optional<double> inputEventEngineSeconds (juce::Time eventTime);

/** The same with both clocks read by the caller. */
std::optional<double> inputEventEngineSeconds (juce::int64 eventWallMilliseconds, juce::int64 nowWallMilliseconds,
                                               double nowEngineSeconds) noexcept;

/** A MIDI message's time stamp (JUCE's inputs, and ours for JACK, stamp with seconds of the
    high-resolution millisecond counter, the engine's clock) as the moment it was played; no time
    for a message made by code (stamp 0) or one whose stamp is implausible. */
std::optional<double> midiMessageEngineSeconds (double timeStampSeconds, double nowEngineSeconds) noexcept;
std::optional<double> midiMessageEngineSeconds (double timeStampSeconds);

/** No event the message thread hands over is older than this unless its stamp is wrong. */
inline constexpr double oldestTrustedSeconds = 10.0;

} // namespace qo::ui
