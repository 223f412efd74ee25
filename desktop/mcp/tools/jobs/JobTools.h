// The AI tool that reads the status of a long operation another tool started
// (pad sample operations, clip stretch and bend, silence removal).
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"
#include "mcp/ToolDefinition.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's record with its catalogue position: `qo_get_job_status` (141). */
std::vector<CataloguedTool> makeJobTools (McpToolContext& service);

/** "qo_get_job_status": the status object of a job in the service's job table. */
mcp::ToolDefinition makeJobStatusTool (McpToolContext& service);

} // namespace qo::desktop
