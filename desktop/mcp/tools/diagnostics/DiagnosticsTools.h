// The AI tools that look at and tidy the local diagnostics: the status with its
// paths and privacy switches, the session markers, the summary of a previous
// run that did not end cleanly, clean-up, support bundles and the safe-mode
// request.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"
#include "mcp/ToolDefinition.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions 8..15. Each handler calls one
    diagnostics hook of the controller and answers its object unchanged (a failed bundle
    export included, as an ordinary answer); arguments are ignored, and nothing touches the
    project or the undo history. Two pairs are aliases of one hook: the status
    (`qo_get_diagnostics_status`, `qo_get_desktop_diagnostics`) and the bundle export
    (`qo_export_support_bundle`, `qo_export_desktop_support_bundle`). */
std::vector<CataloguedTool> makeDiagnosticsTools (McpToolContext& service);

} // namespace qo::desktop
