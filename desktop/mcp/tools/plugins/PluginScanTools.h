// The AI tools that read and change the plug-in scan settings the settings
// window's plug-in page edits: the custom scan folders, the scan format and
// which scanned plug-ins are offered in the insert and instrument lists.
#pragma once

#include "desktop/mcp/DesktopMcpHostHooks.h"
#include "desktop/mcp/tools/ToolCatalogue.h"
#include "mcp/ToolDefinition.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions 16..22. Settings tools: no
    "expectedGeneration", no undo step, no scan started; every change answers its reader's
    object plus "changed". */
std::vector<CataloguedTool> makePluginScanTools (McpToolContext& service);

/** {"ok": true, "scanFormatMode" ("vst" without the hook), "scanFormatLabel" ("VST"
    without it), "customPaths": [{"path", "exists"}], "note"}; "VST scan path provider is
    unavailable" without `getVstScanPaths`. */
juce::var vstScanPathsToJson (const DesktopMcpHostHooks& hooks);

/** {"ok": true, "scanFormatMode", "scanFormatLabel"}; both hooks are needed, else "Plugin
    scan format provider is unavailable". */
juce::var pluginScanFormatToJson (const DesktopMcpHostHooks& hooks);

/** {"ok": true, "plugins": [{"identifier", "name", "format", "manufacturer", "category",
    "fileOrIdentifier", "enabled"}]} in the host's order; "Scanned plugin provider is
    unavailable" without `listScannedPlugins`. */
juce::var scannedPluginsToJson (const DesktopMcpHostHooks& hooks);

} // namespace qo::desktop
