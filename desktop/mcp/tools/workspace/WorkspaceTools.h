// The AI tools that lay out the desktop workspace: the lower workspace shown
// or hidden, attached to the main window or detached into a window of its own
// with a top and a bottom pane, the page of each pane and their split.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"
#include "mcp/ToolDefinition.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions 1..5: `qo_get_workspace_window_state`,
    `qo_toggle_workspace`, `qo_set_workspace_detached`, `qo_set_workspace_pane_page` and
    `qo_set_workspace_split_ratio`. Each calls one workspace hook of the controller, which
    records the change as a setting step of its own and answers the workspace window state;
    none reads "expectedGeneration", as the layout is no project data. */
std::vector<CataloguedTool> makeWorkspaceTools (McpToolContext& service);

} // namespace qo::desktop
