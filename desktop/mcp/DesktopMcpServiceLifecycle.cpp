#include "desktop/diagnostics/DesktopDiagnosticsFiles.h"
#include "desktop/mcp/DesktopMcpService.h"
#include "mcp/McpAccessToken.h"
#include "mcp/McpHttpServer.h"

namespace qo::desktop
{

// Starting, stopping and the token, with the discovery file that follows the server: written
// after every successful start, deleted at every stop, failed start and regeneration. The file
// holds the bearer token, so it is private (0600, written whole through a renamed temporary
// file) and this service deletes only a file that still names its own port and token: another
// instance of the program may have written its own since. Message thread.

bool DesktopMcpService::start()
{
    if (isServerRunning())
        return true;

    if (token.isEmpty())
        token = mcp::makeAccessToken();

    return startWithFreshServer();
}

bool DesktopMcpService::startWithFreshServer()
{
    if (token.isEmpty())
        return false;

    // The old server goes first: its listener and workers are joined before a new one binds.
    server.reset();
    server = std::make_unique<mcp::McpHttpServer> (tools, makeServerConfig());

    if (server->start())
    {
        writeDiscoveryFile();
        return true;
    }

    server.reset();
    deleteOwnDiscoveryFile();
    return false;
}

void DesktopMcpService::stop()
{
    if (server != nullptr)
    {
        server->stop();
        server.reset();
    }

    deleteOwnDiscoveryFile();
}

bool DesktopMcpService::regenerateToken()
{
    const auto wasRunning = isServerRunning();
    stop();
    token = mcp::makeAccessToken();
    return wasRunning ? startWithFreshServer() : true;
}

juce::String DesktopMcpService::makeDiscoveryFileText (int port, const juce::String& token)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("transport", "http");
    object->setProperty ("url", mcp::McpHttpServer::endpointUrl (port));
    object->setProperty ("port", port);
    object->setProperty ("token", token);

    // Readers on other systems expect CR LF whatever the writer's own line end.
    return juce::JSON::toString (juce::var (object), false, 15).replace ("\r\n", "\n").replace ("\n", "\r\n");
}

void DesktopMcpService::writeDiscoveryFile()
{
    if (! isServerRunning())
        return;

    const auto port = getServerPort();
    const auto text = makeDiscoveryFileText (port, token);

    // A failed write leaves the server running; the modal still shows the address and token.
    if (replacePrivateFile (discoveryFile, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())))
    {
        discoveryFilePort = port;
        discoveryFileToken = token;
    }
}

void DesktopMcpService::deleteOwnDiscoveryFile()
{
    if (discoveryFilePort == 0)
        return;

    // Another program may have put anything there: a file far larger than ours is not ours.
    constexpr std::size_t largestOwnFileBytes = 4096;
    const auto stored = juce::JSON::parse (readSmallRegularFile (discoveryFile, largestOwnFileBytes));

    if (static_cast<int> (stored.getProperty ("port", 0)) == discoveryFilePort &&
        stored.getProperty ("token", {}).toString() == discoveryFileToken)
        discoveryFile.deleteFile();

    discoveryFilePort = 0;
    discoveryFileToken = {};
}

} // namespace qo::desktop
