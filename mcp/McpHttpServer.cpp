#include "mcp/McpHttpServerImpl.h"

#include "mcp/JsonRpcText.h"
#include "mcp/McpAccessToken.h"

#include <sys/socket.h>

#include <chrono>

namespace qo::mcp
{
namespace
{
    constexpr const char* jsonContentType = "application/json; charset=utf-8";
    constexpr const char* loopbackAddress = "127.0.0.1";

    bool isAllowedOrigin (const std::string& origin)
    {
        if (origin.empty())
            return true;
        for (const std::string allowed : {"http://127.0.0.1", "http://localhost"})
            if (origin == allowed || origin.rfind (allowed + ":", 0) == 0)
                return true;
        return false;
    }
} // namespace

juce::String McpHttpServer::endpointUrl (int port)
{
    return "http://" + juce::String (loopbackAddress) + ":" + juce::String (port) + endpointPath;
}

juce::String McpHttpServer::makeJsonRpcError (const juce::var& id, int code, const juce::String& message)
{
    return juce::String (jsonRpcErrorText (id, code, message));
}

juce::String McpHttpServer::makeJsonRpcResult (const juce::var& id, const juce::var& result)
{
    return juce::String (jsonRpcResultText (id, jsonRpcValueText (result)));
}

McpHttpServer::McpHttpServer (const std::vector<ToolDefinition>& tools, Config config)
    : impl (std::make_unique<Impl> (tools, std::move (config)))
{
}

McpHttpServer::~McpHttpServer()
{
    stop();
}

bool McpHttpServer::start()
{
    return impl->start();
}

void McpHttpServer::stop()
{
    impl->stop();
}

bool McpHttpServer::isRunning() const
{
    return impl->running.load();
}

int McpHttpServer::getPort() const
{
    return impl->port.load();
}

McpHttpServer::Impl::Impl (const std::vector<ToolDefinition>& tableOfTools, Config configToUse)
    : tools (&tableOfTools)
    , config (std::move (configToUse))
    , alive (std::make_shared<std::atomic<bool>> (true))
{
    configureRoutes();
}

void McpHttpServer::Impl::configureRoutes()
{
    // The library's default sets SO_REUSEPORT on Linux, which would let a
    // second instance (or another user's process) bind the same port and take
    // a share of the connections, token included. Plain SO_REUSEADDR only
    // allows rebinding over TIME_WAIT, so an occupied port fails to bind and
    // start() moves on to the next one.
    httpServer.set_socket_options (
        [] (socket_t socket)
        {
            int yes = 1;
            setsockopt (socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
        });

    // A declared Content-Length above the limit is refused with 413 before
    // any of the body is read; chunked bodies are cut off at the same size.
    httpServer.set_payload_max_length (config.maxRequestBodyBytes);

    // stop() runs on the message thread and waits for the library's workers;
    // a worker holding an idle keep-alive connection would only let go after
    // its 5 s idle time-out, freezing the program. Every POST stands alone, so
    // each connection serves one request and closes; on loopback a new
    // connection per request costs next to nothing.
    httpServer.set_keep_alive_max_count (1);

    httpServer.Post (endpointPath,
                     [this] (const httplib::Request& request, httplib::Response& response)
                     {
                         if (checkRequestAccess (request, response))
                             handlePost (request, response);
                     });

    httpServer.Get (endpointPath,
                    [this] (const httplib::Request& request, httplib::Response& response)
                    {
                        if (! checkRequestAccess (request, response))
                            return;
                        response.status = 405;
                        response.set_header ("Allow", "POST, OPTIONS");
                        response.set_content ("This QO Studio MCP server does not provide an SSE stream.",
                                              "text/plain; charset=utf-8");
                    });

    httpServer.Options (endpointPath,
                        [] (const httplib::Request&, httplib::Response& response)
                        {
                            response.status = 204;
                            response.set_header ("Allow", "POST, GET, OPTIONS");
                        });
}

bool McpHttpServer::Impl::checkRequestAccess (const httplib::Request& request, httplib::Response& response) const
{
    if (! isAllowedOrigin (request.get_header_value ("Origin")))
    {
        response.status = 403;
        response.set_content (makeJsonRpcError ({}, -32000, "Forbidden origin").toStdString(), jsonContentType);
        return false;
    }

    const auto expected = "Bearer " + config.token.toStdString();
    if (! credentialsMatch (request.get_header_value ("Authorization"), expected))
    {
        response.status = 401;
        response.set_header ("WWW-Authenticate", "Bearer");
        response.set_content (makeJsonRpcError ({}, -32001, "Unauthorized").toStdString(), jsonContentType);
        return false;
    }
    return true;
}

bool McpHttpServer::Impl::start()
{
    if (running.load())
        return true;
    if (config.token.isEmpty())
        return false;

    port = 0;
    const int count = juce::jmax (config.portCount, 1);
    for (int candidate = config.basePort; candidate < config.basePort + count; ++candidate)
    {
        if (httpServer.bind_to_port (loopbackAddress, candidate))
        {
            port = candidate;
            break;
        }
    }
    if (port.load() == 0)
        return false;

    // Written before the listener thread starts, which then reads it on every worker.
    toolsListText = writeToolsList();
    alive->store (true);
    shuttingDown = false;
    running = true;
    listenerThread = std::thread (
        [this]
        {
            httpServer.listen_after_bind();
            running = false;
        });

    // The library ignores stop() until its accept loop has begun, so wait for
    // it here; otherwise an early stop() would leave the join hanging.
    while (running.load() && ! httpServer.is_running())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return true;
}

void McpHttpServer::Impl::stop()
{
    alive->store (false);
    shuttingDown = true;
    httpServer.stop();
    if (listenerThread.joinable())
        listenerThread.join();
    running = false;
}

} // namespace qo::mcp
