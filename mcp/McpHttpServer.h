// The local HTTP endpoint through which AI assistants reach the program's
// tools: one path, "/mcp", on 127.0.0.1 only, speaking JSON-RPC 2.0 (the Model
// Context Protocol's streamable HTTP transport without a server stream).
//
// Usage: build a table of ToolDefinition records that outlives the server,
// construct the server with it and a Config holding a token from
// makeAccessToken(), then call start() on the message thread. Requests must
// carry "Authorization: Bearer <token>" and, when they carry an Origin, a
// loopback one. Tool handlers run on the message thread; HTTP worker threads
// wait for them. Call stop() (or destroy the server) on the message thread,
// never from a tool handler.
#pragma once

#include "mcp/ToolDefinition.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace qo::mcp
{

class McpHttpServer
{
public:
    struct Config
    {
        /** Bearer token every request must present; start() refuses an empty one. */
        juce::String token;
        /** First TCP port tried. */
        int basePort = 55124;
        /** Consecutive ports tried; values below 1 count as 1. */
        int portCount = 16;
        /** Reported by "initialize" in "serverInfo". */
        juce::String name;
        juce::String title;
        juce::String version;
        /** Free text returned by "initialize". */
        juce::String instructions;
        /** Told about every answered tools/call, on an HTTP worker thread:
            tool name, succeeded, error text, duration in milliseconds. */
        std::function<void (const juce::String& toolName, bool succeeded, const juce::String& error,
                            juce::int64 durationMs)>
            onToolCall;
        /** Bodies declared or found larger than this are refused with 413
            before they are read whole. */
        size_t maxRequestBodyBytes = 8 * 1024 * 1024;
        /** How long a tools/call waits for the message thread before it
            answers with a time-out; the program keeps the default. */
        int messageThreadTimeoutMs = 10000;
        /** Hands a tool call to the message thread, from an HTTP worker; false
            when it cannot. Empty (the program's choice) posts with
            juce::MessageManager::callAsync; tests hand in their own queue to
            decide when, or whether, a posted call runs. */
        std::function<bool (std::function<void()> call)> postToMessageThread;
        /** The clock the time-out above is measured on, read on HTTP workers.
            Empty (the program's choice) is the steady clock; tests move their
            own past the time-out instead of waiting for it. */
        std::function<std::chrono::steady_clock::time_point()> clock;
    };

    /** `tools` is read, never copied or changed: it must outlive the server
        and stay unchanged while the server runs. Nothing is bound yet. */
    McpHttpServer (const std::vector<ToolDefinition>& tools, Config config);
    /** A temporary table would be gone before the first request reads it. */
    McpHttpServer (std::vector<ToolDefinition>&& tools, Config config) = delete;
    ~McpHttpServer();

    McpHttpServer (const McpHttpServer&) = delete;
    McpHttpServer& operator= (const McpHttpServer&) = delete;

    /** Binds the first free port of the range and starts listening; true when
        listening (already or now). False for an empty token or no free port. */
    bool start();

    /** Stops listening and joins the listener thread; tool calls still waiting
        give up within 50 ms and queued ones never run. Harmless when idle. */
    void stop();

    bool isRunning() const;

    /** The port bound by the last successful start; 0 before one. */
    int getPort() const;

    /** The one path the server answers on. */
    static constexpr const char* endpointPath = "/mcp";

    /** "http://127.0.0.1:<port>/mcp": where clients reach a server listening on `port` (the
        discovery file's "url", the address the program shows). */
    static juce::String endpointUrl (int port);

    /** {"jsonrpc": "2.0", "id": id, "error": {"code", "message"}} on one line. */
    static juce::String makeJsonRpcError (const juce::var& id, int code, const juce::String& message);

    /** {"jsonrpc": "2.0", "id": id, "result": result} on one line. */
    static juce::String makeJsonRpcResult (const juce::var& id, const juce::var& result);

    class Impl;

private:
    std::unique_ptr<Impl> impl;
};

} // namespace qo::mcp
