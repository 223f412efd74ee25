#pragma once

#include "desktop/mcp/DesktopMcpHostHooks.h"
#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/tools/ToolCatalogue.h"
#include "mcp/McpHttpServer.h"
#include "mcp/ToolDefinition.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

/**
    The AI tool service of the running program: the table of tools, the local HTTP tool server
    ("vi-vidiza" on 127.0.0.1, first free port of 55124..55139), its bearer token, the discovery
    file "mcp-server.json" through which local assistants find it, a one-thread pool for
    background analysis and the history of the last 80 tool calls.

    The controller creates one service for the life of the main window with the session, the
    live engine and its host hooks, and starts the server when the setting "mcpServerEnabled"
    is on. The token is made by the tool server's own token source, lives in memory only and
    survives stops and starts until it is regenerated; the discovery file exists exactly while
    this service's server runs.

    The tool handlers reach the session, the engine and the host through its `McpToolContext`
    part only: a tool domain never includes this header.

    Message thread, except `recordToolCall` (HTTP worker threads) and the alive flag (any).
*/
class DesktopMcpService final : public McpToolContext
{
public:
    /** One answered tools/call. */
    struct ToolCallRecord
    {
        /** As requested; empty when the request had no valid params. */
        juce::String toolName;
        /** Local time of the outcome, see `formatToolCallTime`. */
        juce::String completedAt;
        bool succeeded = false;
        /** Empty on success. */
        juce::String errorMessage;
        juce::int64 durationMs = 0;
    };

    static constexpr int basePort = 55124;
    static constexpr int portCount = 16;
    static constexpr std::size_t historyCapacity = 80;
    static constexpr int jobStopTimeoutMs = 1000;
    static constexpr const char* serverName = "vi-vidiza";
    static constexpr const char* serverTitle = "QO Studio MCP";
    static const char* const instructions;
    static constexpr const char* discoveryFileName = "mcp-server.json";

    /** `settingsFolder` is where the settings file lives ("QO Studio" in the user's
        configuration folder when empty); the discovery file goes there. The tools are
        registered; no server is started. */
    DesktopMcpService (runtime::ProjectSession& session, audio::PadAuditionEngine& engine, DesktopMcpHostHooks hooks,
                       juce::File settingsFolder = {});
    /** Stops the background jobs (waiting up to 1 s for a running one), then the server, which
        deletes the discovery file. */
    ~DesktopMcpService();

    DesktopMcpService (const DesktopMcpService&) = delete;
    DesktopMcpService& operator= (const DesktopMcpService&) = delete;

    //==============================================================================
    // Server lifecycle (message thread)

    /** True at once when the server runs; otherwise makes a token when there is none and
        starts a fresh server. */
    bool start();
    /** A new server over the tool table with the current token, replacing any other; on
        success the discovery file is written. False (no server, no file of ours) when the
        token is empty or no port of the range is free. */
    bool startWithFreshServer();
    /** Stops and destroys the server and deletes the discovery file it wrote. */
    void stop();
    /** A new token: the server (if it ran) is restarted with it, maybe on another port; false
        only when it ran and could not restart. */
    bool regenerateToken();
    /** Empty before the first start. */
    const juce::String& getToken() const noexcept { return token; }
    /** Writes the discovery file while the server runs; nothing otherwise. */
    void writeDiscoveryFile();
    const juce::File& getDiscoveryFile() const noexcept { return discoveryFile; }
    /** The file's text for a port and token: {"transport": "http", "url", "port", "token"},
        one member per line, CR LF line ends. */
    static juce::String makeDiscoveryFileText (int port, const juce::String& token);

    bool isServerRunning() const;
    /** The bound port while a server exists, else 0. */
    int getServerPort() const;

    //==============================================================================
    // Tool-call history

    /** Any thread (the server's HTTP workers): appends one call, keeping the newest 80. */
    void recordToolCall (const juce::String& toolName, bool succeeded, const juce::String& errorMessage,
                         juce::int64 durationMs);
    /** {"schemaVersion": 1, "entriesNewestLast": [{"toolName", "completedAt", "succeeded",
        "errorMessage", "durationMs"}, ...]}, oldest first: the support bundle's history. */
    juce::var toolCallHistoryToJson() const;

    //==============================================================================
    /** The tool table in catalogue order, as tools/list shows it. */
    const std::vector<mcp::ToolDefinition>& getTools() const noexcept { return tools; }
    /** The same records with their catalogue positions. */
    const std::vector<CataloguedTool>& getCatalogue() const noexcept { return catalogue.entries(); }

    /** The pool of background analysis jobs; its jobs watch the alive flag and stop when the
        service goes. */
    juce::ThreadPool& getJobPool() noexcept { return jobPool; }
    /** True until the service's destruction begins; shared with background jobs. */
    std::shared_ptr<const std::atomic<bool>> getAliveFlag() const { return alive; }

private:
    /** Fills the tool table, in catalogue order, with the tools whose handlers exist: one
        line per tool domain. */
    void registerTools();
    mcp::McpHttpServer::Config makeServerConfig();
    void deleteOwnDiscoveryFile();

    ToolCatalogue catalogue;
    std::vector<mcp::ToolDefinition> tools;
    std::unique_ptr<mcp::McpHttpServer> server;
    juce::String token;
    const juce::File discoveryFile;
    /** Port and token of the discovery file this service wrote last; 0 when it wrote none
        still standing. */
    int discoveryFilePort = 0;
    juce::String discoveryFileToken;
    const std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    juce::ThreadPool jobPool{1};
    mutable std::mutex historyLock;
    std::deque<ToolCallRecord> history;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DesktopMcpService)
};

/** The local time as "YYYY-MM-DDThh:mm:ss.sss" followed by its UTC offset ("+hh:mm", or "Z"
    when it is zero). */
juce::String formatToolCallTime (juce::Time localTime);

/** The same text from its parts: seconds with three decimals, the offset in seconds east of
    UTC. */
juce::String formatToolCallTime (int year, int month, int day, int hours, int minutes, double seconds,
                                 int utcOffsetSeconds);

} // namespace qo::desktop
