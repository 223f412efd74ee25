/*
 * Builds two tool definitions whose handlers capture the service by reference, so the service must
 * outlive them. Loading checks its arguments step by step and then hands the work to the host's
 * hook, while the job status is answered by the service itself. A call that cannot go ahead leaves
 * through mcp::ToolError, and whatever the hook or the service returns is the tool's answer.
 */
#include "desktop/mcp/ProjectTools.h"

#include "desktop/mcp/DesktopMcpService.h"
#include "desktop/mcp/McpToolArguments.h"
#include "mcp/ToolSchema.h"

namespace qo::desktop
{

mcp::ToolDefinition makeLoadProjectTool (DesktopMcpService& service)
{
    // A reference-counted object: the juce::var made from it for the input schema below takes it
    // over, so it is not deleted here.
    auto* properties = new juce::DynamicObject();
    properties->setProperty (
        "path", mcp::makeStringProperty ("Absolute filesystem path of a .qostudio project package, or of a .ostra, "
                                         ".koala or .espi project file to import as a new package"));
    properties->setProperty ("allowDiscardUnsaved",
                             mcp::makeBooleanProperty ("Allow replacing the current project when it has unsaved "
                                                       "changes, without saving it first (default false)"));
    properties->setProperty ("expectedGeneration", mcp::makeExpectedGenerationProperty());

    mcp::ToolDefinition tool;
    tool.name = "qo_load_project";
    tool.title = "Load Project";
    tool.description =
        "Load or import a project from a filesystem path: a project package (.qostudio), or a foreign project file "
        "(.ostra, .koala, .espi) that is imported as a new package. A project with unsaved changes is refused unless "
        "allowDiscardUnsaved is true. Like loading from the File menu, the load starts a fresh undo history.";
    tool.inputSchema = mcp::makeObjectSchema (juce::var (properties), {"path"});
    tool.handler = [&service] (const juce::var& arguments)
    {
        // Read on each call and not when the tool is made, so a host without the hook still lists
        // the tool and gets a plain error on use.
        const auto& hooks = service.getHooks();

        if (! hooks.loadProject)
            throw mcp::ToolError ("Project loading is unavailable");

        // Comes before the path is read and before the hook runs, so a refusal here leaves the
        // open project as it is.
        service.checkExpectedGeneration (arguments);
        // Trimming comes before the empty test, so a path of blanks alone is refused as empty, and
        // blanks around a real path do not make it look relative.
        const auto path = requireString (arguments, "path").trim();

        if (path.isEmpty())
            throw mcp::ToolError ("path must not be empty");

        // A relative path would name a file relative to wherever the program happened to
        // start: refused rather than guessed.
        if (! juce::File::isAbsolutePath (path))
            throw mcp::ToolError ("path must be an absolute path");

        // The key is optional: when it is missing the && stops at false and requireBool is not
        // called. A key that is present goes through requireBool, so it is read as strictly as a
        // required one.
        const bool allowDiscardUnsaved =
            hasJsonProperty (arguments, "allowDiscardUnsaved") && requireBool (arguments, "allowDiscardUnsaved");

        // The controller's refusals ("ok" false) are ordinary answers, not tool errors.
        return hooks.loadProject (juce::File (path), allowDiscardUnsaved);
    };
    return tool;
}

mcp::ToolDefinition makeJobStatusTool (DesktopMcpService& service)
{
    auto* properties = new juce::DynamicObject();
    properties->setProperty ("jobId", mcp::makeStringProperty());

    mcp::ToolDefinition tool;
    tool.name = "qo_get_job_status";
    tool.title = "Get Job Status";
    tool.description =
        "Read the current status of an asynchronous job returned by qo_truncate_pad, qo_normalize_pad, "
        "qo_analyze_pad_sample, qo_resample_pad, qo_stretch_pad, qo_stretch_audio_clip, qo_bend_audio_clip or the two "
        "remove-silence tools. Poll until status is no longer \"running\".";
    tool.inputSchema = mcp::makeObjectSchema (juce::var (properties), {"jobId"});
    tool.readOnly = true;
    // The id is handed on as given; what an unknown job answers is decided by the service, not
    // here.
    tool.handler = [&service] (const juce::var& arguments)
    { return service.jobStatusToJson (requireString (arguments, "jobId")); };
    return tool;
}

} // namespace qo::desktop
