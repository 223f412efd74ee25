/*
 * Builds the two set-up texts for the assistant clients and the writer that puts a text on the
 * system clipboard.
 */
#include "desktop/mcp/McpClipboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::desktop
{

McpClipboardWriter systemClipboardWriter()
{
    return [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); };
}

juce::String claudeSetupCommand (const juce::String& endpointUrl, const juce::String& token)
{
    // The quotes keep the header, which contains spaces, one shell argument. Url and token are
    // inserted without escaping.
    return "claude mcp add --transport http vi-vidiza " + endpointUrl + " --header \"Authorization: Bearer " + token +
           "\"";
}

juce::String codexSetupToml (const juce::String& endpointUrl, const juce::String& token)
{
    return "[mcp_servers.vi-vidiza]\nurl = \"" + endpointUrl + "\"\nhttp_headers = { Authorization = \"Bearer " +
           token + "\" }";
}

} // namespace qo::desktop
