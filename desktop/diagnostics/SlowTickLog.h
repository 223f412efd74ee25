#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

namespace qo::desktop
{

/**
    The times of the parts of one tick of a message-thread timer, and one log line when the
    whole tick held the message thread longer than its bound: the tick's time, the part that
    took most of it, then every part's time. A musician's support bundle carries the line, so a
    window that froze now and then names what it waited for.

    Cheap enough to stay in the program: a clock read per part, no allocation unless a line is
    written. `begin` starts a tick, `partDone` closes the part that ran since the previous mark
    (names are string literals), `end` closes the tick. Parts past the sixteenth are counted
    into the last.

    Message thread (the thread of the timer it times).
*/
class SlowTickLog
{
public:
    static constexpr int maximumParts = 16;

    /** `lineStart` opens each line ("QO Studio controller: slow timer tick"); a tick longer
        than `boundMilliseconds` on `clock` (milliseconds) is written. */
    SlowTickLog (juce::String lineStart, double boundMilliseconds, std::function<double()> clock);

    void begin();
    void partDone (const char* name);
    /** The line written to the process log for a tick over the bound, or empty. */
    juce::String end();

private:
    /** The line for a tick of `parts` (name, milliseconds) that took `tickMilliseconds`. */
    static juce::String describe (const juce::String& lineStart, double tickMilliseconds,
                                  const std::pair<const char*, double>* parts, int count);

    const juce::String lineStart;
    const double boundMilliseconds;
    const std::function<double()> clock;
    std::array<std::pair<const char*, double>, maximumParts> parts{};
    int count = 0;
    double tickStart = 0.0;
    double lastMark = 0.0;
};

} // namespace qo::desktop
