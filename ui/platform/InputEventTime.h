#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace qo::ui
{

/**
    When an input event was played, on the clock the engine's transport runs on (seconds of
    `juce::Time::getMillisecondCounterHiRes`), so that a hit recorded late (a busy message
    thread delivers a whole queue of events at once) still lands where it was played.

    JUCE stamps a window system event with the server's time of the event moved by an offset it
    fixes once, at the first event it sees: a first event that came late, or one sent by another
    program with no time (X's CurrentTime, 0), leaves every later stamp off by as much (the
    latter by hours, all of them in the future). The stamps' spacing is the server's, though. So
    the engine's time of an event is its stamp less the largest lead of a stamp over the moment
    its event was handled seen so far: the lead of the event handled soonest after it was
    played, which the first few events of any session bring near the real offset. The first
    event's time is the moment it is handled; one older than `oldestTrustedSeconds` has no time,
    and the caller uses now.

    Message thread (events are handled there); the lead is the process's.
*/
std::optional<double> inputEventEngineSeconds (juce::Time eventTime);

/** The same with the clock read by the caller and the lead seen so far (seconds; start with
    `noInputEventLeadYet`), which it updates. */
std::optional<double> inputEventEngineSeconds (juce::int64 eventMilliseconds, double nowEngineSeconds,
                                               double& largestLeadSeconds) noexcept;

inline constexpr double noInputEventLeadYet = -1.0e300;

/** A MIDI message's time stamp (JUCE's inputs, and ours for JACK, stamp with seconds of the
    high-resolution millisecond counter, the engine's clock) as the moment it was played; no time
    for a message made by code (stamp 0) or one whose stamp is implausible. */
std::optional<double> midiMessageEngineSeconds (double timeStampSeconds, double nowEngineSeconds) noexcept;
std::optional<double> midiMessageEngineSeconds (double timeStampSeconds);

/** No event the message thread hands over is older than this unless its stamp is wrong. */
inline constexpr double oldestTrustedSeconds = 10.0;

} // namespace qo::ui
