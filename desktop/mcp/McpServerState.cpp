#include "desktop/mcp/McpServerState.h"

namespace qo::desktop
{

juce::String McpServerState::endpointUrl() const
{
    if (! running || port <= 0)
        return {};

    return "http://127.0.0.1:" + juce::String (port) + "/mcp";
}

} // namespace qo::desktop
