// Private to the tool server: the state behind McpHttpServer, shared by its
// transport (McpHttpServer.cpp) and its JSON-RPC methods
// (McpHttpServerDispatch.cpp). Not for use elsewhere.
#pragma once

#include "mcp/McpHttpServer.h"

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace qo::mcp
{

/** Thrown only by invokeOnMessageThread and caught only by dispatch: the
    message thread could not run the call. */
struct TransportAbort
{
    juce::String message;
};

class McpHttpServer::Impl
{
public:
    Impl (const std::vector<ToolDefinition>& tableOfTools, Config configToUse);

    bool start();
    void stop();

    void configureRoutes();
    bool checkRequestAccess (const httplib::Request& request, httplib::Response& response) const;

    void handlePost (const httplib::Request& request, httplib::Response& response);
    std::string dispatch (const juce::var& request);
    std::string handleInitialize (const juce::var& id, const juce::var& params) const;
    /** The tools/list result for the table, written by start() before the server listens: the
        table stays unchanged while the server runs, so every request answers the same text. */
    std::string writeToolsList() const;
    std::string handleToolsCall (const juce::var& id, const juce::var& params);
    juce::var invokeOnMessageThread (const ToolDefinition::Handler& handler, const juce::var& arguments);

    const std::vector<ToolDefinition>* tools;
    std::string toolsListText;
    Config config;
    httplib::Server httpServer;
    std::thread listenerThread;
    std::atomic<bool> running{false};
    std::atomic<bool> shuttingDown{false};
    std::shared_ptr<std::atomic<bool>> alive;
    std::atomic<int> port{0};
};

} // namespace qo::mcp
