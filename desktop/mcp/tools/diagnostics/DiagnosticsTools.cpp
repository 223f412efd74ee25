/*
 * Publishes the diagnostics tools, which take no arguments and leave the work to functions the
 * host supplies. Each record names one member of DesktopMcpHostHooks by a pointer to member; its
 * handler finds that function when the call arrives, throws the record's own message if it is
 * empty, and otherwise returns its answer unchanged. Some tools are second names for the same
 * hook. This code holds no diagnostics state itself.
 */
#include "desktop/mcp/tools/diagnostics/DiagnosticsTools.h"

#include "desktop/mcp/McpToolContext.h"
#include "mcp/ToolSchema.h"

namespace qo::desktop
{
namespace
{
    using DiagnosticsHook = std::function<juce::var()> DesktopMcpHostHooks::*;

    /** A tool without arguments that answers what its hook answers. */
    mcp::ToolDefinition makeDiagnosticsHookTool (McpToolContext& service, const char* name, const char* title,
                                                 const char* description, bool readOnly, DiagnosticsHook hook,
                                                 const char* unavailable)
    {
        // The handler captures the service by reference, so the service must outlive the record.
        // It copies only the pointer of the error text, not the characters, which is why the
        // callers pass string literals or the constants below.
        return {.name = name,
                .title = title,
                .description = description,
                .inputSchema = mcp::makeObjectSchema ({}),
                .readOnly = readOnly,
                .handler = [&service, hook, unavailable] (const juce::var&)
                {
                    // The call to getHooks() binds more tightly than ".*", so the member is picked
                    // from the hooks as they are at this moment. A host can therefore fill in a
                    // hook after the records were made.
                    const auto& call = service.getHooks().*hook;

                    // Each hook may be empty on its own, so one tool can be unavailable while the
                    // others work. Without this test an empty std::function would throw
                    // std::bad_function_call.
                    if (! call)
                        throw mcp::ToolError (unavailable);

                    // The answer is not examined: an object with "ok" set to false is returned as
                    // it is, unlike in forwardBrowserTool, which turns it into an error.
                    return call();
                }};
    }

    // These two texts are shared because two tools each use the status hook and the bundle hook,
    // and both names of a pair should fail with the same words.
    constexpr const char* statusUnavailable = "Desktop diagnostics are unavailable";
    constexpr const char* bundleUnavailable = "Desktop support bundle export is unavailable";
} // namespace

std::vector<CataloguedTool> makeDiagnosticsTools (McpToolContext& service)
{
    using Hooks = DesktopMcpHostHooks;

    // Positions 8 and 13 share getDiagnosticsStatus, and 9 and 14 share exportSupportBundle, so a
    // change to either hook shows in two tools. The flag before the hook is readOnly: false for
    // the tools that write a bundle, delete files or mark the session, true for those that only
    // read.
    return {
        {8, makeDiagnosticsHookTool (
                service, "qo_get_diagnostics_status", "Get Diagnostics Status",
                "Read the diagnostics status: the support and log paths, the current session marker, the marker of "
                "a previous run that did not end cleanly (with its report id), the number of session markers and "
                "support bundles, and the privacy options of support bundles.",
                true, &Hooks::getDiagnosticsStatus, statusUnavailable)},
        {9, makeDiagnosticsHookTool (
                service, "qo_export_support_bundle", "Export Support Bundle",
                "Create a local diagnostics ZIP holding the logs, the session markers, a summary JSON, the VST scan "
                "diagnostics, the undo and redo history and, when the privacy option allows it, the tool-call "
                "history of this tool service. Nothing is sent anywhere; the answer names the bundle file.",
                false, &Hooks::exportSupportBundle, bundleUnavailable)},
        {10,
         makeDiagnosticsHookTool (service, "qo_list_diagnostic_sessions", "List Diagnostic Sessions",
                                  "List the local diagnostic session marker files and the exported support "
                                  "bundles.",
                                  true, &Hooks::listDiagnosticSessions, "Diagnostic session listing is unavailable")},
        {11, makeDiagnosticsHookTool (service, "qo_get_last_crash_summary", "Get Last Crash Summary",
                                      "A short summary of the preserved marker of the latest previous session "
                                      "that did not exit cleanly; \"found\" is false after a clean run.",
                                      true, &Hooks::getLastCrashSummary, "Last crash summary is unavailable")},
        {12, makeDiagnosticsHookTool (service, "qo_clear_old_diagnostics", "Clear Old Diagnostics",
                                      "Delete old local diagnostics: previous logs, archived logs, old crash "
                                      "markers and exported support bundles. The current log and the current "
                                      "session marker stay. Answers how many files were removed.",
                                      false, &Hooks::clearOldDiagnostics, "Clearing old diagnostics is unavailable")},
        {13, makeDiagnosticsHookTool (service, "qo_get_desktop_diagnostics", "Get Desktop Diagnostics",
                                      "Read the diagnostics paths, the current session marker, the marker of the "
                                      "previous unclean session and the state of the safe-mode request (the same "
                                      "answer as qo_get_diagnostics_status).",
                                      true, &Hooks::getDiagnosticsStatus, statusUnavailable)},
        {14, makeDiagnosticsHookTool (service, "qo_export_desktop_support_bundle", "Export Desktop Support Bundle",
                                      "Create a local diagnostics zip with the desktop logs and session markers "
                                      "(as qo_export_support_bundle); the answer includes the bundle's path.",
                                      false, &Hooks::exportSupportBundle, bundleUnavailable)},
        {15, makeDiagnosticsHookTool (service, "qo_request_desktop_safe_mode", "Request Desktop Safe Mode",
                                      "Mark the current diagnostics session as safe-mode requested, as after a "
                                      "crash recovery prompt; the request holds for the rest of this run.",
                                      false, &Hooks::requestSafeMode, "Desktop safe mode request is unavailable")}};
}

} // namespace qo::desktop
