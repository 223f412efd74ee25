/*
 * Runs the tick log on a clock held in a local variable, so timings are exact and nothing waits. A
 * tick goes from begin() through one partDone() per part to end(), which returns the line, or an
 * empty text for a tick within its bound. The first test also compares the captured log lines.
 */
#include "desktop/diagnostics/SlowTickLog.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace qo::desktop::slow_tick_log_test
{
/** One tick: how long each part took on the test's clock, and the line it must write. */
struct TickCase
{
    const char* what;
    std::vector<std::pair<const char*, double>> parts;
    double afterLastPart;
    juce::String expectedLine;
};
} // namespace qo::desktop::slow_tick_log_test

using qo::desktop::SlowTickLog;
using qo::desktop::slow_tick_log_test::TickCase;

TEST (SlowTickLog, WritesOneLineNamingTheSlowestPartOnlyForATickOverItsBound)
{
    // The bound is 200 ms: 150 + 50 only reaches it and writes nothing. Total and parts are
    // rounded separately: 1.4 + 0.2 + 1148.6 = 1150.2 reads as 1150, its parts as 1, 0 and 1149.
    const TickCase cases[] = {
        {"quick parts", {{"playhead", 2.0}, {"watchdog", 30.0}}, 0.0, {}},
        {"exactly the bound", {{"playhead", 150.0}, {"watchdog", 50.0}}, 0.0, {}},
        {"one slow part among quick ones",
         {{"playhead", 1.4}, {"title", 0.2}, {"watchdog", 1148.6}},
         0.0,
         "T slow tick 1150 ms, most in watchdog (1149 ms): playhead=1 title=0 watchdog=1149"},
        {"no single part over the bound, the tick over it",
         {{"a", 120.0}, {"b", 90.0}},
         0.0,
         "T slow tick 210 ms, most in a (120 ms): a=120 b=90"},
        {"time after the last part counts for the tick, not for a part",
         {{"a", 10.0}},
         300.0,
         "T slow tick 310 ms, most in a (10 ms): a=10"},
    };

    for (const auto& tick : cases)
    {
        double now = 1000.0;
        SlowTickLog log ("T slow tick", 200.0, [&now] { return now; });
        const qo::test::LogCapture captured ("T slow tick");

        log.begin();

        for (const auto& [name, took] : tick.parts)
        {
            // The clock moves before partDone(), which charges the time since the previous mark to
            // the part it names.
            now += took;
            log.partDone (name);
        }

        now += tick.afterLastPart;
        EXPECT_EQ (log.end(), tick.expectedLine) << tick.what;
        EXPECT_EQ (captured.lines(),
                   tick.expectedLine.isEmpty() ? juce::StringArray() : juce::StringArray (tick.expectedLine))
            << tick.what;
    }
}

TEST (SlowTickLog, EachTickStartsAfreshAndPartsPastTheLastSlotAddToIt)
{
    double now = 0.0;
    SlowTickLog log ("T", 100.0, [&now] { return now; });

    log.begin();
    // A slot left over from this tick would be the slowest part of the next one and show in its
    // line.
    now += 500.0;
    log.partDone ("earlier");
    log.end();

    log.begin();

    // The last slot collects four parts of 40 ms. The expected total depends on maximumParts being
    // 16: 15 x 1 + 4 x 40 = 175, of which late has 160.
    for (int part = 0; part < SlowTickLog::maximumParts + 3; ++part)
    {
        now += part < SlowTickLog::maximumParts - 1 ? 1.0 : 40.0;
        log.partDone (part < SlowTickLog::maximumParts - 1 ? "p" : "late");
    }

    const auto line = log.end();
    EXPECT_FALSE (line.contains ("earlier")) << line;
    EXPECT_TRUE (line.startsWith ("T 175 ms, most in late (160 ms):")) << line;
}
