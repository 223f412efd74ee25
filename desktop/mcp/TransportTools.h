// The AI tools that drive the transport and the song's timing: the footer's
// transport buttons, the metronome settings, and the tempo and time signature
// as project edits the user can undo.
#pragma once

#include "mcp/ToolDefinition.h"

namespace qo::desktop
{

class DesktopMcpService;

/** "qo_transport": play, pause, stop, record_arm or panic, as the footer buttons do. */
mcp::ToolDefinition makeTransportTool (DesktopMcpService& service);

/** "qo_set_metronome": the controller's metronome settings (host hook
    `setMetronomeSettings`), one setting undo step; its refusals become tool errors. */
mcp::ToolDefinition makeMetronomeTool (DesktopMcpService& service);

/** "qo_set_tempo": the project edit step "Change TEMPO". */
mcp::ToolDefinition makeTempoTool (DesktopMcpService& service);

/** "qo_set_signature": the project edit step "Change SIGNATURE <old> to <new>". */
mcp::ToolDefinition makeSignatureTool (DesktopMcpService& service);

} // namespace qo::desktop
