/*
 * Publishes the Browser tools and passes their calls on to the host's Browser page. Each record
 * made here pairs a public tool name with a shorter page command; its handler sends that command
 * and the untouched arguments through forwardBrowserTool, which calls the runBrowserTool hook and
 * turns a refusal into a thrown error. The Browser's state stays with the page, and nothing is
 * kept here between calls. The load tools, which do not use the hook, are added at the end of the
 * same list.
 */
#include "desktop/mcp/tools/browser/BrowserTools.h"

#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "mcp/ToolSchema.h"

namespace qo::desktop
{

// Stands outside the unnamed namespace because the header offers it to other code as well. The
// arguments are passed on without any check of their own, so a missing or contradictory value is
// for the page to answer.
juce::var forwardBrowserTool (const McpToolContext& context, const juce::String& command, const juce::var& arguments)
{
    // Looked up again for each call, so a hook that is set or cleared after the tools were built
    // takes effect at once.
    const auto& run = context.getHooks().runBrowserTool;

    // Calling an empty std::function would throw std::bad_function_call; this test gives the
    // caller a readable error in its place.
    if (run == nullptr)
        throw mcp::ToolError ("Browser workspace is not available");

    auto answer = run (command, arguments);

    // Only an object whose "ok" is a real boolean false counts as a refusal. {"ok": false,
    // "error": "No such folder"} throws "No such folder", while an array, an object without "ok"
    // or one with "ok" as the number 0 is returned as a normal answer.
    if (answer.isObject() && answer.hasProperty ("ok") && answer["ok"].isBool() && ! static_cast<bool> (answer["ok"]))
    {
        // A missing "error" reads as an empty text, which leads to the fixed message, so the
        // thrown error is never blank.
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
        // The command is copied into a juce::String that the handler owns, so it does not depend
        // on the caller's pointer. The context is held by reference and must outlive the record.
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

// Prepares the shared schemas, lists the page commands at positions 30 to 47 and then appends the
// load tools.
std::vector<CataloguedTool> makeBrowserTools (McpToolContext& context)
{
    const auto none = mcp::makeObjectSchema (juce::var());
    // Neither field is required, since a caller gives one or the other. The schema cannot say that
    // one of them must be there, so a call with neither still reaches the page.
    const auto location = mcp::makeObjectSchema (makeJsonObject (
        {{"path", mcp::makeStringProperty ("A filesystem path")},
         {"index", mcp::makeIntegerProperty (0, 2147483647, "An index into the Browser's visible list")}}));
    const auto search = mcp::makeObjectSchema (makeJsonObject ({{"query", mcp::makeStringProperty()}}), {"query"});
    // Has no "minItems", unlike the path list of the load tools: an empty list is a meaningful
    // value here, as it clears the tags of an audio file.
    const auto tags = makeJsonObject ({{"type", "array"}, {"items", makeJsonObject ({{"type", "string"}})}});
    const auto tagFilters = mcp::makeObjectSchema (makeJsonObject ({{"tags", tags}}), {"tags"});
    // Only the tags are required; the file may be named by path or by its index among the visible
    // items. The limit of two tags appears only in the tool's description, not in this schema.
    const auto assignTags = mcp::makeObjectSchema (
        makeJsonObject ({{"path", mcp::makeStringProperty()},
                         {"index", mcp::makeIntegerProperty (
                                       0, 2147483647, "The index of the audio file among the visible Browser items")},
                         {"tags", tags}}),
        {"tags"});
    // Both ends are included, which gives eight slots. Assigning and clearing share this property,
    // so they publish the same range.
    const auto slotIndex = mcp::makeIntegerProperty (3, 10, "The number of the folder slot button");
    const auto assignSlot = mcp::makeObjectSchema (
        makeJsonObject ({{"slotIndex", slotIndex}, {"path", mcp::makeStringProperty()}}), {"slotIndex", "path"});
    const auto clearSlot = mcp::makeObjectSchema (makeJsonObject ({{"slotIndex", slotIndex}}), {"slotIndex"});
    const auto tag = mcp::makeObjectSchema (makeJsonObject ({{"tag", mcp::makeStringProperty()}}), {"tag"});
    // With nothing required, an empty call is valid and searches the current folder. The limit may
    // run from 1 to 500.
    const auto find = mcp::makeObjectSchema (
        makeJsonObject ({{"folderPath", mcp::makeStringProperty()},
                         {"query", mcp::makeStringProperty()},
                         {"tags", tags},
                         {"recursive", mcp::makeBooleanProperty ("Search subfolders")},
                         {"limit", mcp::makeIntegerProperty (1, 500, "The maximum number of results")}}));

    // The last text of each entry is the command the page receives: a call of
    // qo_browser_open_folder arrives there as "open_folder". The flag before it is readOnly. It is
    // false also for tools that change only the Browser's view, such as search and tag filters,
    // and true for find_samples, which leaves the view as it is.
    std::vector<CataloguedTool> tools{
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
        addBrowserTool (context, 35, "qo_browser_set_tag_filters", "Set Browser Tag Filters",
                        "Set the active tag filters of the Browser and return the filtered visible items; tags that "
                        "do not exist are dropped.",
                        tagFilters, false, "set_tag_filters"),
        addBrowserTool (context, 36, "qo_browser_assign_tags_to_audio", "Assign Browser Tags To Audio",
                        "Replace an audio file's Browser tags with up to two existing tags; an empty list clears them. "
                        "Undoable in the Browser tag history.",
                        assignTags, false, "assign_tags_to_audio"),
        addBrowserTool (context, 37, "qo_browser_analyze_tags", "Analyze Browser Tags",
                        "Analyse one folder in the background and assign tags from the sample file names. Only one "
                        "analysis can run at a time; poll qo_browser_get_analyze_status. Its completion is undoable.",
                        location, false, "analyze_tags"),
        addBrowserTool (context, 38, "qo_browser_get_analyze_status", "Get Browser Analyze Status",
                        "Read whether the Browser's file-name tag analysis is running.", none, true,
                        "get_analyze_status"),
        addBrowserTool (context, 39, "qo_browser_preview_audio", "Preview Browser Audio",
                        "Select an audio file by path or visible index and audition it at once.", location, false,
                        "preview_audio"),
        addBrowserTool (context, 40, "qo_browser_stop_preview", "Stop Browser Preview",
                        "Stop the Browser's sample preview voice.", none, false, "stop_preview"),
        addBrowserTool (context, 41, "qo_browser_list_folder_slots", "List Browser Folder Slots",
                        "Read the Browser folder slot assignments for slot numbers 3 to 10.", none, true,
                        "list_folder_slots"),
        addBrowserTool (context, 42, "qo_browser_assign_folder_slot", "Assign Browser Folder Slot",
                        "Assign a folder to a Browser folder slot 3 to 10. Undoable as a Browser folder-slot action.",
                        assignSlot, false, "assign_folder_slot"),
        addBrowserTool (context, 43, "qo_browser_clear_folder_slot", "Clear Browser Folder Slot",
                        "Clear a Browser folder slot assignment. Undoable as a Browser folder-slot action.", clearSlot,
                        false, "clear_folder_slot"),
        addBrowserTool (context, 44, "qo_browser_add_tag", "Add Browser Tag",
                        "Add a custom Browser tag. Undoable as a Browser tag action.", tag, false, "add_tag"),
        addBrowserTool (context, 45, "qo_browser_remove_tag", "Remove Browser Tag",
                        "Remove a Browser tag and take it off every sample that carries it. Undoable as a Browser tag "
                        "action.",
                        tag, false, "remove_tag"),
        addBrowserTool (context, 46, "qo_browser_prune_missing_tags", "Prune Missing Browser Tags",
                        "Remove stale tag assignments of audio files whose tags no longer exist. Undoable when it "
                        "changes assignments.",
                        none, false, "prune_missing_tags"),
        addBrowserTool (context, 47, "qo_browser_find_samples", "Find Browser Samples",
                        "Search audio files in the current folder or in a given folder path, optionally in its "
                        "subfolders too and by assigned tags. The Browser's own search and rows stay as they are.",
                        find, true, "find_samples"),
    };

    // The returned vector lives until the loop ends, so its records can be moved out instead of
    // copied. Positions 48, 49 and 63 to 65 follow 47, which keeps the whole list in ascending
    // order.
    for (auto& load : makeBrowserLoadTools (context))
        tools.push_back (std::move (load));

    return tools;
}

} // namespace qo::desktop
