/*
 * Supplies the tool records for reading the open project and for loading another in its place. The
 * load handler works as a chain of checks (host hook, generation, path, discard flag), and the
 * first one that fails ends the call with an error. The host's hook therefore runs only with an
 * absolute path and a definite flag, and its answer goes back as it came.
 */
#include "desktop/mcp/tools/project/ProjectTools.h"

#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/tools/project/ProjectStateTool.h"
#include "mcp/ToolSchema.h"

namespace qo::desktop
{

std::vector<CataloguedTool> makeProjectTools (McpToolContext& service)
{
    // The state sources are made once, when the table is built, and then live in that record's
    // handler. Both records keep using objects reached through `service`, which must outlive them.
    return {{6, makeProjectStateTool (service.getSession(), service.getEngine(), service.makeProjectStateSources())},
            {7, makeLoadProjectTool (service)}};
}

mcp::ToolDefinition makeLoadProjectTool (McpToolContext& service)
{
    const auto properties = makeJsonObject (
        {{"path", mcp::makeStringProperty ("Absolute filesystem path of a .qostudio project package, or of a .ostra, "
                                           ".koala or .espi project file to import as a new package")},
         {"allowDiscardUnsaved", mcp::makeBooleanProperty ("Allow replacing the current project when it has unsaved "
                                                           "changes, without saving it first (default false)")},
         {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

    return {.name = "qo_load_project",
            .title = "Load Project",
            .description =
                "Load or import a project from a filesystem path: a project package (.qostudio), or a foreign "
                "project file (.ostra, .koala, .espi) that is imported as a new package. A project with unsaved "
                "changes is refused unless allowDiscardUnsaved is true. Like loading from the File menu, the "
                "load starts a fresh undo history.",
            .inputSchema = mcp::makeObjectSchema (properties, {"path"}),
            .handler = [&service] (const juce::var& arguments)
            {
                const auto& hooks = service.getHooks();

                // Tested on each call and before any argument is read, so a host without the hook
                // gives this refusal whatever the arguments are.
                if (! hooks.loadProject)
                    throw mcp::ToolError ("Project loading is unavailable");

                service.checkExpectedGeneration (arguments);
                // Trimming comes before the empty test, so a path of blanks only is refused as
                // empty.
                const auto path = requireString (arguments, "path").trim();

                if (path.isEmpty())
                    throw mcp::ToolError ("path must not be empty");

                // A relative path would name a file relative to wherever the program happened to
                // start: refused rather than guessed.
                if (! juce::File::isAbsolutePath (path))
                    throw mcp::ToolError ("path must be an absolute path");

                // The presence test comes first because the flag is optional: left out, it counts
                // as false and requireBool is not called.
                const bool allowDiscardUnsaved = hasJsonProperty (arguments, "allowDiscardUnsaved") &&
                                                 requireBool (arguments, "allowDiscardUnsaved");

                // The controller's refusals ("ok" false) are ordinary answers, not tool errors.
                return hooks.loadProject (juce::File (path), allowDiscardUnsaved);
            }};
}

} // namespace qo::desktop
