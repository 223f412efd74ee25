#pragma once

#include <juce_core/juce_core.h>

namespace qo::desktop
{

/** What the tool server's modal shows: the "mcpServerEnabled" setting and the
    state of the tool service's server. A plain value the controller assembles
    on the message thread and copies into the modal. */
struct McpServerState
{
    bool enabled = false;
    bool running = false;
    int port = 0;
    juce::String token;

    /** "http://127.0.0.1:<port>/mcp" while the server listens on a port, else empty. */
    juce::String endpointUrl() const;

    bool operator== (const McpServerState&) const = default;
};

} // namespace qo::desktop
