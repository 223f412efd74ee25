/*
 * Times one tick by reading the clock at `begin`, at each `partDone` and at `end`. Each part's
 * time is the distance from the previous mark, so the calls must come in that order. `end` builds
 * and logs a line only when the whole tick exceeded the bound.
 */
#include "desktop/diagnostics/SlowTickLog.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

SlowTickLog::SlowTickLog (juce::String lineStartToUse, double bound, std::function<double()> clockToUse)
    : lineStart (std::move (lineStartToUse))
    , boundMilliseconds (bound)
    , clock (clockToUse != nullptr ? std::move (clockToUse) : [] { return juce::Time::getMillisecondCounterHiRes(); })
{
}

void SlowTickLog::begin()
{
    count = 0;
    tickStart = clock();
    lastMark = tickStart;
}

void SlowTickLog::partDone (const char* name)
{
    const auto now = clock();
    const auto took = now - lastMark;
    lastMark = now;

    // With all sixteen slots used, a further part of 3 ms after a last slot of 5 ms makes that
    // slot 8 ms, still under the sixteenth name.
    if (count < maximumParts)
        parts[static_cast<std::size_t> (count++)] = {name, took};
    else
        parts.back().second += took;
}

juce::String SlowTickLog::end()
{
    // Measured from the tick's start, so time after the last `partDone` counts here but in no
    // part.
    const auto took = clock() - tickStart;

    if (took <= boundMilliseconds)
        return {};

    auto line = describe (lineStart, took, parts.data(), count);
    juce::Logger::writeToLog (line);
    return line;
}

juce::String SlowTickLog::describe (const juce::String& start, double tickMilliseconds,
                                    const std::pair<const char*, double>* parts, int count)
{
    const auto whole = [] (double milliseconds) { return juce::String (juce::roundToInt (milliseconds)); };
    juce::String line (start);
    line << " " << whole (tickMilliseconds) << " ms";

    // With no parts this is the end pointer, hence the count check before it is read.
    const auto* slowest =
        std::max_element (parts, parts + count, [] (const auto& a, const auto& b) { return a.second < b.second; });

    if (count > 0)
        line << ", most in " << slowest->first << " (" << whole (slowest->second) << " ms):";

    for (int i = 0; i < count; ++i)
        line << " " << parts[i].first << "=" << whole (parts[i].second);

    return line;
}

} // namespace qo::desktop
