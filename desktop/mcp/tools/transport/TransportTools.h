// The AI tools that drive the transport and the song's timing: the footer's
// transport buttons, the metronome settings, and the tempo and time signature
// as project edits the user can undo.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"
#include "mcp/ToolDefinition.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions: `qo_transport` (68),
    `qo_set_metronome` (69), `qo_set_tempo` (79) and `qo_set_signature` (80). */
std::vector<CataloguedTool> makeTransportTools (McpToolContext& service);

/** "qo_transport": play, pause, stop, record_arm or panic, as the footer buttons do. */
mcp::ToolDefinition makeTransportTool (McpToolContext& service);

/** "qo_set_metronome": the controller's metronome settings (host hook
    `setMetronomeSettings`), one setting undo step; its refusals become tool errors. */
mcp::ToolDefinition makeMetronomeTool (McpToolContext& service);

/** "qo_set_tempo": the project edit step "Change TEMPO". */
mcp::ToolDefinition makeTempoTool (McpToolContext& service);

/** "qo_set_signature": the project edit step "Change SIGNATURE <old> to <new>". */
mcp::ToolDefinition makeSignatureTool (McpToolContext& service);

} // namespace qo::desktop
