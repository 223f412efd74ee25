/*
 * Builds the five tools that read and change the layout of the desktop workspace. Every handler
 * follows the same path: fetch its hook from the tool context, throw a tool error if the host has
 * not set it, read any arguments, then return the hook's answer unchanged. The layout itself is
 * not kept here. Handlers hold the context by reference, so it must outlive the tools.
 */
#include "desktop/mcp/tools/workspace/WorkspaceTools.h"

#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "mcp/ToolSchema.h"

namespace qo::desktop
{
namespace
{
    /** The hook, or the tool error that says the host has no such control. */
    template <typename Hook> const Hook& requireWorkspaceHook (const Hook& hook, const char* unavailable)
    {
        // Works for hooks of different signatures, since the template only needs a type that can
        // be tested like a std::function.
        if (! hook)
            throw mcp::ToolError (unavailable);

        // The same object comes back by reference, not a copy, so the result is good only as long
        // as the hooks it came from.
        return hook;
    }

    // The only tool of this group marked readOnly; the others ask the host to change the layout.
    mcp::ToolDefinition makeWindowStateTool (McpToolContext& service)
    {
        return {
            .name = "qo_get_workspace_window_state",
            .title = "Get Workspace Window State",
            .description = "Read the desktop workspace window state: attached or detached mode, whether the lower "
                           "workspace is collapsed, the page embedded in the main window, the pages of the detached "
                           "window's top and bottom panes, the split ratio and the detached window's bounds.",
            .inputSchema = mcp::makeObjectSchema ({}),
            .readOnly = true,
            .handler = [&service] (const juce::var&) {
                // The hook is looked up on each call, not when the tool is built. The closing
                // parentheses run it directly after the check.
                return requireWorkspaceHook (service.getHooks().getWorkspaceWindowState,
                                             "Workspace window state is unavailable")();
            }};
    }

    // Passes no target state, so two calls in a row toggle twice. The hook alone decides which way
    // the change goes.
    mcp::ToolDefinition makeToggleTool (McpToolContext& service)
    {
        return {.name = "qo_toggle_workspace",
                .title = "Toggle Workspace",
                .description = "Toggle the workspace's visibility: attached, it does what the footer's TOGGLE "
                               "button does; detached, it shows or hides the workspace window. Undoable as "
                               "\"Toggle workspace visibility\".",
                .inputSchema = mcp::makeObjectSchema ({}),
                .handler = [&service] (const juce::var&) {
                    return requireWorkspaceHook (service.getHooks().toggleWorkspace,
                                                 "Workspace toggle is unavailable")();
                }};
    }

    // Takes the wanted mode as an argument, so unlike the toggle it can be repeated with the same
    // meaning.
    mcp::ToolDefinition makeDetachedTool (McpToolContext& service)
    {
        const auto properties =
            makeJsonObject ({{"detached", mcp::makeBooleanProperty ("true detaches the workspace into its own window; "
                                                                    "false attaches it back into the main window")}});

        return {.name = "qo_set_workspace_detached",
                .title = "Set Workspace Detached",
                .description = "Detach the lower workspace into a window of its own with a top and a bottom pane, "
                               "or attach it back into the main timeline window. Undoable as \"Detach workspace "
                               "window\" or \"Attach workspace window\"; asking for the current mode changes "
                               "nothing.",
                .inputSchema = mcp::makeObjectSchema (properties, {"detached"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    // The hook is checked before the argument, so a host without this control says
                    // so even when "detached" is missing.
                    const auto& hook = requireWorkspaceHook (service.getHooks().setWorkspaceDetached,
                                                             "Workspace detach control is unavailable");
                    return hook (requireBool (arguments, "detached"));
                }};
    }

    // The words are handed on as sent: neither "left" and "right" nor "pool" is translated here,
    // so the hook has to understand every synonym that the schema offers.
    mcp::ToolDefinition makePanePageTool (McpToolContext& service)
    {
        const auto properties =
            makeJsonObject ({{"pane", mcp::makeStringEnumProperty ({"top", "bottom", "left", "right"})},
                             {"page", mcp::makeStringEnumProperty ({"pads", "steps", "piano", "sequence", "song",
                                                                    "pool", "mixer", "live", "browser"})}});

        return {.name = "qo_set_workspace_pane_page",
                .title = "Set Workspace Pane Page",
                .description =
                    "Show a page in the top or the bottom pane of the detached workspace window: pads, steps, "
                    "piano, sequence, song (the POOL page; \"pool\" names it too), mixer, live or browser. "
                    "\"left\" stands for the top pane and \"right\" for the bottom one. A hidden workspace is shown "
                    "again. Undoable as \"Change TOP WORKSPACE to <PAGE>\" or \"Change BOTTOM WORKSPACE to "
                    "<PAGE>\". An unknown pane or page answers ok false.",
                .inputSchema = mcp::makeObjectSchema (properties, {"pane", "page"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    const auto& hook = requireWorkspaceHook (service.getHooks().setWorkspacePanePage,
                                                             "Workspace pane page control is unavailable");
                    // The page is checked first; the controller's refusal of an unknown word is an
                    // ordinary answer, passed on as it stands.
                    const auto page = requireString (arguments, "page");
                    // Read in a statement of its own, after the page. C++ leaves the evaluation
                    // order of function arguments open, so reading both inside the hook call would
                    // not settle which missing one is reported.
                    const auto pane = requireString (arguments, "pane");
                    // The hook takes the pane first, the reverse of the reading order above. Both
                    // are strings, so swapping them would still compile.
                    return hook (pane, page);
                }};
    }

    // The limits 0.25 and 0.75 appear in the schema, the description and the handler's check, and
    // have to be changed together.
    mcp::ToolDefinition makeSplitRatioTool (McpToolContext& service)
    {
        const auto properties =
            makeJsonObject ({{"ratio", mcp::makeNumberProperty (0.25, 0.75, "The height ratio of the top pane")}});

        return {.name = "qo_set_workspace_split_ratio",
                .title = "Set Workspace Split Ratio",
                .description = "Set the top/bottom split ratio of the detached workspace window, within the UI-safe "
                               "range 0.25 to 0.75. Undoable as \"Change detached workspace split\".",
                .inputSchema = mcp::makeObjectSchema (properties, {"ratio"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    const auto& hook = requireWorkspaceHook (service.getHooks().setWorkspaceSplitRatio,
                                                             "Workspace split control is unavailable");
                    // The range is checked as a double and narrowed afterwards. Both limits are
                    // exact in a float, so rounding can't push an accepted ratio outside them.
                    return hook (static_cast<float> (requireNumberInRange (arguments, "ratio", 0.25, 0.75)));
                }};
    }
} // namespace

// Each position is tied to its tool by hand, so reordering the lines changes nothing but
// renumbering them does.
std::vector<CataloguedTool> makeWorkspaceTools (McpToolContext& service)
{
    return {{1, makeWindowStateTool (service)},
            {2, makeToggleTool (service)},
            {3, makeDetachedTool (service)},
            {4, makePanePageTool (service)},
            {5, makeSplitRatioTool (service)}};
}

} // namespace qo::desktop
