/*
 * Runs the workspace tools against hooks that write a short text for each call into a log and
 * return prepared JSON. The fixture adds these hooks to the host's usual set, and `record` is
 * their shared path: it appends to `workspaceCalls` and hands back `stateAnswer`. Tests compare
 * the log to see what reached the controller, and the answer to see what came back. The last test
 * takes the hooks away again.
 */
#include "desktop/mcp/tools/workspace/WorkspaceTools.h"

#include "tests/desktop/mcp/McpToolTestHost.h"

#include <gtest/gtest.h>

// The workspace tools hand their checked arguments to the controller's workspace hooks and
// answer what the controller answers; each says which control the host lacks.

namespace qo::desktop
{
namespace
{
    using Calls = std::vector<std::string>;

    class WorkspaceToolsTest : public qo::test::McpToolTestHost
    {
    protected:
        // The lambdas write to members of this fixture, which are already constructed when the
        // body runs. Starting from `recordingHooks` keeps the host's other hooks in place.
        WorkspaceToolsTest()
        {
            auto hooks = recordingHooks();
            hooks.getWorkspaceWindowState = [this] { return record ("state"); };
            hooks.toggleWorkspace = [this] { return record ("toggle"); };
            hooks.setWorkspaceDetached = [this] (bool detached) { return record (detached ? "detach" : "attach"); };
            hooks.setWorkspacePanePage = [this] (const juce::String& pane, const juce::String& page)
            {
                // The return value of `record` is dropped here: a pane call is logged like the
                // others but answers `paneAnswer`, a refusal, while the others answer success.
                record (("pane " + pane + " " + page).toStdString());
                return paneAnswer;
            };
            hooks.setWorkspaceSplitRatio = [this] (float ratio)
            { return record ("split " + juce::String (ratio).toStdString()); };
            useHooks (hooks);
        }

        juce::var record (const std::string& call)
        {
            workspaceCalls.push_back (call);
            return stateAnswer;
        }

        Calls workspaceCalls;
        juce::var stateAnswer = juce::JSON::parse (R"({"ok": true, "detached": true})");
        juce::var paneAnswer = juce::JSON::parse (R"({"ok": false, "error": "Unknown workspace pane or page"})");
    };

    TEST_F (WorkspaceToolsTest, EachToolCallsItsHookWithTheCheckedArgumentsAndAnswersTheState)
    {
        EXPECT_EQ (qo::test::oneLineJson (call ("qo_get_workspace_window_state", "{}")),
                   R"({"ok": true, "detached": true})");
        call ("qo_toggle_workspace", "{}");
        call ("qo_set_workspace_detached", R"({"detached": true})");
        call ("qo_set_workspace_detached", R"({"detached": false})");
        call ("qo_set_workspace_split_ratio", R"({"ratio": 0.25})");

        // The controller's refusal of an unknown word is an ordinary answer, not a tool error.
        EXPECT_EQ (
            qo::test::oneLineJson (call ("qo_set_workspace_pane_page", R"({"pane": "middle", "page": "mixer"})")),
            R"({"ok": false, "error": "Unknown workspace pane or page"})");

        // The log keeps the order of the calls, and "detach" then "attach" shows both boolean
        // values arriving. 0.25 is the lowest ratio allowed, so the bound itself passes.
        EXPECT_EQ (workspaceCalls, (Calls{"state", "toggle", "detach", "attach", "split 0.25", "pane middle mixer"}));
        // Arranging the window is no project edit, so neither the undo log nor the generation
        // moves.
        EXPECT_TRUE (steps.calls.empty());
        EXPECT_EQ (session.getModelGeneration(), 0);
    }

    TEST_F (WorkspaceToolsTest, ArgumentsAreRefusedBeforeTheControllerIsAsked)
    {
        struct Case
        {
            const char* tool;
            const char* arguments;
            std::string refusal;
        };

        // When both words have the wrong type, the page is the one reported; with a good page, the
        // missing pane is. The number 1 is not taken for true.
        const Case cases[] = {
            {"qo_set_workspace_pane_page", R"({"pane": 7, "page": 3})", "page must be a string"},
            {"qo_set_workspace_pane_page", R"({"page": "mixer"})", "Missing required argument: pane"},
            {"qo_set_workspace_split_ratio", R"({"ratio": 0.8})", "ratio must be between 0.25 and 0.75"},
            {"qo_set_workspace_split_ratio", R"({"ratio": "0.5"})", "ratio must be a number"},
            {"qo_set_workspace_detached", R"({"detached": 1})", "detached must be a boolean"},
            {"qo_set_workspace_detached", R"({})", "Missing required argument: detached"},
        };

        for (const auto& c : cases)
            EXPECT_EQ (refusal (c.tool, c.arguments), c.refusal) << c.tool << " " << c.arguments;

        EXPECT_TRUE (workspaceCalls.empty());
    }

    TEST_F (WorkspaceToolsTest, AHostWithoutTheControlSaysSoBeforeReadingArguments)
    {
        // Replaces what the constructor installed with a set that lacks the workspace hooks.
        useHooks (recordingHooks());

        const std::pair<const char*, std::string> cases[] = {
            {"qo_get_workspace_window_state", "Workspace window state is unavailable"},
            {"qo_toggle_workspace", "Workspace toggle is unavailable"},
            {"qo_set_workspace_detached", "Workspace detach control is unavailable"},
            {"qo_set_workspace_pane_page", "Workspace pane page control is unavailable"},
            {"qo_set_workspace_split_ratio", "Workspace split control is unavailable"},
        };

        // The empty object has neither `detached` nor `pane`, which the test above shows being
        // refused as missing. Getting the host's text instead proves that the hook is looked at
        // first.
        for (const auto& [tool, text] : cases)
            EXPECT_EQ (refusal (tool, "{}"), text) << tool;
    }

} // namespace
} // namespace qo::desktop
