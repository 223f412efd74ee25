// The AI tools that use the sample browser as a user does: read what the BROWSER page shows,
// open folders, search, audition a file, tag samples, fill folder slots and find samples. The
// page answers each command itself; these records only hand the command over and turn a
// refusal into a tool error. The load tools bring files and instruments onto pads and the
// SONG timeline themselves, each call one project step, without the page.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions (30 to 49, 63 to 65). */
std::vector<CataloguedTool> makeBrowserTools (McpToolContext& context);

/** The load tools (48, 49, 63 to 65), part of `makeBrowserTools`. */
std::vector<CataloguedTool> makeBrowserLoadTools (McpToolContext& context);

/** Hands a browser command and its arguments to the host's browser page: its answer, a tool
    error with the answer's "error" (or "Browser tool failed") when it says "ok" false, or
    "Browser workspace is not available" without a page. Message thread. */
juce::var forwardBrowserTool (const McpToolContext& context, const juce::String& command, const juce::var& arguments);

} // namespace qo::desktop
