#include "desktop/mcp/tools/browser/BrowserTools.h"

#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "mcp/ToolSchema.h"

namespace qo::desktop
{

juce::var forwardBrowserTool (const McpToolContext& context, const juce::String& command, const juce::var& arguments)
{
    const auto& run = context.getHooks().runBrowserTool;

    if (run == nullptr)
        throw mcp::ToolError ("Browser workspace is not available");

    auto answer = run (command, arguments);

    if (answer.isObject() && answer.hasProperty ("ok") && answer["ok"].isBool() && ! static_cast<bool> (answer["ok"]))
    {
        const auto error = answer["error"].toString();
        throw mcp::ToolError (error.isNotEmpty() ? error.toStdString() : std::string ("Browser tool failed"));
    }

    return answer;
}

namespace
{
    /** A record whose handler hands `command` and the whole arguments object to the page. */
    CataloguedTool addBrowserTool (McpToolContext& context, int position, const char* name, const char* title,
                                   const char* description, const juce::var& schema, bool readOnly, const char* command)
    {
        return {position,
                {.name = name,
                 .title = title,
                 .description = description,
                 .inputSchema = schema,
                 .readOnly = readOnly,
                 .handler = [&context, command = juce::String (command)] (const juce::var& arguments)
                 { return forwardBrowserTool (context, command, arguments); }}};
    }
} // namespace

std::vector<CataloguedTool> makeBrowserTools (McpToolContext& context)
{
    const auto none = mcp::makeObjectSchema (juce::var());
    const auto location = mcp::makeObjectSchema (makeJsonObject (
        {{"path", mcp::makeStringProperty ("A filesystem path")},
         {"index", mcp::makeIntegerProperty (0, 2147483647, "An index into the Browser's visible list")}}));
    const auto search = mcp::makeObjectSchema (makeJsonObject ({{"query", mcp::makeStringProperty()}}), {"query"});
    const auto tags = makeJsonObject ({{"type", "array"}, {"items", makeJsonObject ({{"type", "string"}})}});
    const auto find =
        mcp::makeObjectSchema (makeJsonObject ({{"folderPath", mcp::makeStringProperty()},
                                                {"query", mcp::makeStringProperty()},
                                                {"tags", tags},
                                                {"recursive", mcp::makeBooleanProperty ("Search subfolders")},
                                                {"limit", mcp::makeIntegerProperty (1, 500, "The maximum number of results")}}));

    return {
        addBrowserTool (context, 30, "qo_browser_get_state", "Get Browser State",
                        "Read the Browser workspace state: current folder, search, tag filters, folder slots, selected "
                        "audio and visible items.",
                        none, true, "get_state"),
        addBrowserTool (context, 31, "qo_browser_list_current_folder", "List Browser Current Folder",
                        "Read the folders and audio files currently visible in the Browser, with their assigned tags "
                        "and the selected audio file's basic audio metadata.",
                        none, true, "list_current_folder"),
        addBrowserTool (context, 32, "qo_browser_list_instruments", "List Browser Instruments",
                        "Read the external plug-in instruments currently available to the application from the "
                        "desktop plug-in cache.",
                        none, true, "list_instruments"),
        addBrowserTool (context, 33, "qo_browser_open_folder", "Open Browser Folder",
                        "Navigate the Browser to a folder by filesystem path or by visible folder index. Navigation is "
                        "UI state, not project data.",
                        location, false, "open_folder"),
        addBrowserTool (context, 34, "qo_browser_search", "Search Browser Samples",
                        "Set the Browser search query for the current folder and return the filtered visible items.",
                        search, false, "search"),
        addBrowserTool (context, 39, "qo_browser_preview_audio", "Preview Browser Audio",
                        "Select an audio file by path or visible index and audition it at once.", location, false,
                        "preview_audio"),
        addBrowserTool (context, 40, "qo_browser_stop_preview", "Stop Browser Preview",
                        "Stop the Browser's sample preview voice.", none, false, "stop_preview"),
        addBrowserTool (context, 41, "qo_browser_list_folder_slots", "List Browser Folder Slots",
                        "Read the Browser folder slot assignments for slot numbers 3 to 10.", none, true,
                        "list_folder_slots"),
        addBrowserTool (context, 47, "qo_browser_find_samples", "Find Browser Samples",
                        "Search audio files in the current folder or in a given folder path, optionally in its "
                        "subfolders too and by assigned tags. The Browser's own search and rows stay as they are.",
                        find, true, "find_samples"),
    };
}

} // namespace qo::desktop
