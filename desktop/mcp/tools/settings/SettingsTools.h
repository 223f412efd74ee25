// The AI tools that read and change application settings the settings pages
// also show: the audio device's block size and input channels, the format new
// samples are converted to on import, the colour palette preset and the
// inverted pad layout.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"
#include "mcp/ToolDefinition.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions 70..78. The controller does the work
    through its settings hooks and records each change as the settings page's own undo step;
    none reads "expectedGeneration", as settings are no project data. A setter's answer with
    "ok" false becomes a tool error with its "error" text. */
std::vector<CataloguedTool> makeSettingsTools (McpToolContext& service);

} // namespace qo::desktop
