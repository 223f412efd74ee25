// The AI tools that deal with the project as a whole: reading its state and
// loading another project in place of the open one.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"
#include "mcp/ToolDefinition.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions: `qo_get_project_state` (6) and
    `qo_load_project` (7). */
std::vector<CataloguedTool> makeProjectTools (McpToolContext& service);

/** "qo_load_project": the controller's load of a package or an importable project file
    (host hook `loadProject`); its refusals come back as results with "ok" false. */
mcp::ToolDefinition makeLoadProjectTool (McpToolContext& service);

} // namespace qo::desktop
