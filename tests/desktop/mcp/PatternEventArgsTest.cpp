/*
 * Feeds JSON argument texts to parsePatternEventArgs and checks either the values it returns or
 * the message of its refusal. The second argument is the length an event gets when the caller
 * names none.
 */
#include "desktop/mcp/PatternEventArgs.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"

#include <gtest/gtest.h>

// The optional event fields of the event and step tools: defaults, bounds and the order in
// which the first bad field is found.

namespace qo::desktop
{
namespace
{
    TEST (PatternEventArgs, AbsentFieldsTakeTheDefaultsAndTheCallersLength)
    {
        // lengthTicks has no fixed default, so the 48 passed here must come back, while the other
        // fields take constants.
        const auto event = parsePatternEventArgs (qo::test::parseToolArguments ("{}"), 48);

        EXPECT_EQ (event.velocity, 100);
        EXPECT_EQ (event.key, 60);
        EXPECT_EQ (event.lengthTicks, 48);
        EXPECT_EQ (event.nudgePercent, 0);
        EXPECT_EQ (event.panPercent, 0);
        EXPECT_EQ (event.sliceNumber, 0);

        // Mostly values at the edge of their range. 64.9 is cut to 64 before the bound is checked;
        // otherwise it would fail against the maximum of 64.
        const auto given = parsePatternEventArgs (
            qo::test::parseToolArguments (
                R"({"velocity": 1, "key": 127, "lengthTicks": 2147483647, "nudgePercent": -30, "panPercent": 100, "sliceNumber": 64.9})"),
            48);
        const auto settings = given.toSettings();

        EXPECT_EQ (settings.velocity, 1);
        EXPECT_EQ (settings.key, 127);
        EXPECT_EQ (settings.lengthTicks, 2147483647);
        EXPECT_EQ (settings.nudgePercent, -30);
        EXPECT_EQ (settings.panPercent, 100);
        EXPECT_EQ (settings.sliceNumber, 64) << "a fraction is cut off";
    }

    TEST (PatternEventArgs, TheFirstBadFieldInReadingOrderIsRefused)
    {
        struct Case
        {
            const char* arguments;
            const char* refusal;
        };

        // Single-field cases lie just outside a bound. The last two hold two bad fields each, and
        // the refusal names the one that comes first in the parser's order, not in the JSON text:
        // velocity before sliceNumber, key before panPercent. A null counts as a wrong type, not
        // as an absent field.
        const Case cases[] = {
            {R"({"velocity": 0})", "velocity must be between 1 and 127"},
            {R"({"key": 128})", "key must be between 0 and 127"},
            {R"({"lengthTicks": 0})", "lengthTicks must be between 1 and 2147483647"},
            {R"({"nudgePercent": 31})", "nudgePercent must be between -30 and 30"},
            {R"({"panPercent": -101})", "panPercent must be between -100 and 100"},
            {R"({"sliceNumber": 65})", "sliceNumber must be between 0 and 64"},
            {R"({"sliceNumber": 65, "velocity": "loud"})", "velocity must be an integer"},
            {R"({"panPercent": 200, "key": null})", "key must be an integer"},
        };

        for (const auto& c : cases)
            EXPECT_EQ (
                qo::test::toolRefusal ([&] { parsePatternEventArgs (qo::test::parseToolArguments (c.arguments), 24); }),
                c.refusal)
                << c.arguments;
    }

} // namespace
} // namespace qo::desktop
