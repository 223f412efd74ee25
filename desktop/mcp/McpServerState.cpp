/*
 * Offers the server's address only while it is running on a positive port.
 */
#include "desktop/mcp/McpServerState.h"

#include "mcp/McpHttpServer.h"

namespace qo::desktop
{

juce::String McpServerState::endpointUrl() const
{
    if (! running || port <= 0)
        return {};

    return mcp::McpHttpServer::endpointUrl (port);
}

} // namespace qo::desktop
