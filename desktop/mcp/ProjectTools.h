// The AI tools that deal with the project as a whole, besides reading its
// state: loading another project in place of the open one, and reading the
// status of a long operation another tool started.
#pragma once

#include "mcp/ToolDefinition.h"

namespace qo::desktop
{

class DesktopMcpService;

/** "qo_load_project": the controller's load of a package or an importable project file
    (host hook `loadProject`); its refusals come back as results with "ok" false. */
mcp::ToolDefinition makeLoadProjectTool (DesktopMcpService& service);

/** "qo_get_job_status": the status object of a job in the service's job table. */
mcp::ToolDefinition makeJobStatusTool (DesktopMcpService& service);

} // namespace qo::desktop
