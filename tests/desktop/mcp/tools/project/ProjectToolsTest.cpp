/*
 * Calls qo_load_project through a test host whose load hook records each request in loads and
 * answers with loadAnswer. Refused calls must leave loads empty, while accepted ones are read back
 * there as the path followed by keep or discard.
 */
#include "desktop/mcp/tools/project/ProjectTools.h"

#include "tests/desktop/mcp/McpToolTestHost.h"

#include <gtest/gtest.h>

// The project load tool: argument checks in their order and the controller's answers passed
// on unchanged.

namespace qo::desktop
{
namespace
{
    class ProjectToolsTest : public qo::test::McpToolTestHost
    {
    };

    TEST_F (ProjectToolsTest, LoadChecksTheHostTheGenerationThenThePathAndTheFlag)
    {
        advanceGenerationTo (3);

        struct Case
        {
            const char* arguments;
            std::string refusal;
        };

        // The last case has both a path of the wrong type and a stale generation, 2 against the
        // current 3; the stale refusal wins, so the generation is checked before the path.
        const Case cases[] = {
            {R"({"path": "   "})", "path must not be empty"},
            {R"({"path": 5})", "path must be a string"},
            {R"({})", "Missing required argument: path"},
            {R"({"path": "/tmp/a.qostudio", "allowDiscardUnsaved": "yes"})", "allowDiscardUnsaved must be a boolean"},
            {R"({"path": "songs/a.qostudio"})", "path must be an absolute path"},
            {R"({"path": 5, "expectedGeneration": 2})", qo::test::staleGenerationRefusal (3)},
        };

        for (const auto& c : cases)
            EXPECT_EQ (refusal ("qo_load_project", c.arguments), c.refusal) << c.arguments;

        EXPECT_TRUE (loads.empty());

        // The same doubly wrong arguments now get a third answer, which places the check for the
        // load hook ahead of both others.
        auto hooks = recordingHooks();
        hooks.loadProject = nullptr;
        useHooks (std::move (hooks));
        EXPECT_EQ (refusal ("qo_load_project", R"({"path": 5, "expectedGeneration": 2})"),
                   "Project loading is unavailable");
    }

    TEST_F (ProjectToolsTest, LoadGivesTheControllerTheTrimmedPathAndPassesItsRefusalOnAsAnAnswer)
    {
        loadAnswer = qo::test::parseToolArguments (
            R"({"ok": false, "error": "Current project has unsaved changes. Pass allowDiscardUnsaved=true to load anyway."})");

        const auto answer = call ("qo_load_project", R"({"path": "  /tmp/Song One.qostudio "})");

        // The outer blanks are gone, the one inside the name stays, and a missing
        // allowDiscardUnsaved counts as keep.
        EXPECT_EQ (loads, (std::vector<std::string>{"/tmp/Song One.qostudio keep"}));
        EXPECT_EQ (qo::test::oneLineJson (answer), qo::test::oneLineJson (loadAnswer)) << "not a tool error";

        call ("qo_load_project", R"({"path": "/tmp/b.ostra", "allowDiscardUnsaved": true, "expectedGeneration": 0})");
        EXPECT_EQ (loads.back(), "/tmp/b.ostra discard");
        EXPECT_TRUE (steps.calls.empty()) << "the controller's load decides about steps";
    }

} // namespace
} // namespace qo::desktop
