/*
 * Sets each property of a stored pattern through the session and compares its short JSON form with
 * exact text.
 */
#include "desktop/mcp/PatternSummaryJson.h"
#include "tests/desktop/mcp/ProjectStateTestProject.h"

#include <gtest/gtest.h>

using qo::desktop::patternSummaryToJson;
using qo::desktop::test::jsonText;

namespace
{

TEST (PatternSummaryJson, SummarisesThePatternWithItsEventsOverAllPads)
{
    qo::desktop::test::ProjectStateTestProject project;
    ASSERT_TRUE (project.session.selectGroup (3));
    // Global pads 32 to 47 belong to group 3, the selected one. The two events on pad 33 count
    // separately, so eventCount is 3.
    const auto patternId = project.addPattern ("GROOVE", {32, 33, 33});
    auto& session = project.session;
    auto& engine = *project.engine;
    ASSERT_TRUE (session.setPatternBars (engine, patternId, 4));
    ASSERT_TRUE (session.setPatternSignature (engine, patternId, 7, 8));
    // Quantize value 8 is the one that reads "NO" as timing.
    ASSERT_TRUE (session.setPatternQuantize (engine, patternId, 8));
    ASSERT_TRUE (session.setPatternSwing (engine, patternId, 62));
    ASSERT_TRUE (session.setPatternHumanize (engine, patternId, 10));
    ASSERT_TRUE (session.setPatternProbability (engine, patternId, 80));

    // The store hands out the id, so the expected text is put together around it instead of
    // holding a fixed number.
    EXPECT_EQ (jsonText (patternSummaryToJson (*engine.getPatternEngine().findPattern (patternId))),
               R"({"patternId": )" + std::to_string (patternId) +
                   R"(, "name": "GROOVE", "groupIndex": 3, "bars": 4, "signature": "7/8", "timing": "NO", )"
                   R"("swingPercent": 62, "humanizePercent": 10, "probabilityPercent": 80, "eventCount": 3})");
}

} // namespace
