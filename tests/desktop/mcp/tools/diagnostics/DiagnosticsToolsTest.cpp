/*
 * Gives each of six hooks an answer that carries the hook's own name and a running call number, so
 * a result tells which hook ran and that it ran for this very call. The constructor installs these
 * hooks anew for each test, since the test framework builds a new fixture every time. The first
 * test calls eight tools against them; the second swaps them for the plain recording hooks and
 * expects refusals.
 */
#include "desktop/mcp/tools/diagnostics/DiagnosticsTools.h"

#include "desktop/mcp/McpToolArguments.h"
#include "tests/desktop/mcp/McpToolTestHost.h"

#include <gtest/gtest.h>

// The diagnostics tools answer their hook's object unchanged, whatever the arguments; the two
// pairs of aliases share one hook, and a missing hook names what the host lacks.

namespace qo::desktop
{
namespace
{
    class DiagnosticsToolsTest : public qo::test::McpToolTestHost
    {
    protected:
        DiagnosticsToolsTest()
        {
            auto hooks = recordingHooks();
            // The lambdas keep a pointer to the fixture and count in its member, so they may run
            // only while the fixture lives.
            hooks.getDiagnosticsStatus = [this] { return answer ("status"); };
            hooks.exportSupportBundle = [this] { return answer ("bundle"); };
            hooks.listDiagnosticSessions = [this] { return answer ("sessions"); };
            hooks.getLastCrashSummary = [this] { return answer ("crash"); };
            hooks.clearOldDiagnostics = [this] { return answer ("clear"); };
            hooks.requestSafeMode = [this] { return answer ("safe"); };
            useHooks (hooks);
        }

        // Counts before building the object, so the first answer carries call 1. The name is
        // wrapped in a juce::String to compare its text and not its pointer; "ok" is false for the
        // bundle alone.
        juce::var answer (const char* hook)
        {
            ++answers;
            return makeJsonObject ({{"ok", juce::String (hook) != "bundle"}, {"hook", hook}, {"call", answers}});
        }

        int answers = 0;
    };

    TEST_F (DiagnosticsToolsTest, EveryToolAnswersItsHooksObjectAsItStands)
    {
        const std::pair<const char*, const char*> cases[] = {
            {"qo_get_diagnostics_status", "status"},        {"qo_export_support_bundle", "bundle"},
            {"qo_list_diagnostic_sessions", "sessions"},    {"qo_get_last_crash_summary", "crash"},
            {"qo_clear_old_diagnostics", "clear"},          {"qo_get_desktop_diagnostics", "status"},
            {"qo_export_desktop_support_bundle", "bundle"}, {"qo_request_desktop_safe_mode", "safe"},
        };

        for (const auto& [tool, hook] : cases)
        {
            // Arguments are ignored; a failed export ("ok" false) is still an ordinary answer.
            const auto result = call (tool, R"({"anything": 1})");
            EXPECT_EQ (result["hook"].toString(), hook) << tool;
            // The hook has just raised the counter, so equality means the result was made by this
            // call and is not an older one handed out again.
            EXPECT_EQ (static_cast<int> (result["call"]), answers) << tool;
        }

        // Eight rows, one hook call each. A tool that asked its hook twice and returned the second
        // answer would pass the check in the loop but break this total.
        EXPECT_EQ (answers, 8);
        EXPECT_TRUE (steps.calls.empty());
    }

    TEST_F (DiagnosticsToolsTest, AMissingHookIsAToolErrorNamingWhatIsUnavailable)
    {
        // Takes the constructor's hooks away again; without this line each tool would find its
        // hook and answer normally.
        useHooks (recordingHooks());

        const std::pair<const char*, std::string> cases[] = {
            {"qo_get_diagnostics_status", "Desktop diagnostics are unavailable"},
            {"qo_get_desktop_diagnostics", "Desktop diagnostics are unavailable"},
            {"qo_export_support_bundle", "Desktop support bundle export is unavailable"},
            {"qo_export_desktop_support_bundle", "Desktop support bundle export is unavailable"},
            {"qo_list_diagnostic_sessions", "Diagnostic session listing is unavailable"},
            {"qo_get_last_crash_summary", "Last crash summary is unavailable"},
            {"qo_clear_old_diagnostics", "Clearing old diagnostics is unavailable"},
            {"qo_request_desktop_safe_mode", "Desktop safe mode request is unavailable"},
        };

        for (const auto& [tool, text] : cases)
            EXPECT_EQ (refusal (tool, "{}"), text) << tool;
    }

} // namespace
} // namespace qo::desktop
