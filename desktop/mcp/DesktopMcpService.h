#pragma once

#include "desktop/mcp/DesktopMcpHostHooks.h"
#include "desktop/mcp/McpJobTable.h"
#include "desktop/mcp/McpUndoRunners.h"
#include "desktop/mcp/ProjectStateJson.h"
#include "desktop/mcp/ProjectStateMidiInputs.h"
#include "desktop/mcp/tools/ToolCatalogue.h"
#include "domain/AutomationParameterCatalogue.h"
#include "domain/PadTrack.h"
#include "mcp/McpHttpServer.h"
#include "mcp/ToolDefinition.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <type_traits>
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

    Message thread, except `recordToolCall` (HTTP worker threads) and the alive flag (any).
*/
class DesktopMcpService final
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
    // What the tool handlers share (message thread)

    /** Refuses a call made against another model generation than the session's: nothing when
        "expectedGeneration" is absent or null, "expectedGeneration must be an integer" when it
        is not a number, else the stale-generation text naming the current generation. */
    void checkExpectedGeneration (const juce::var& arguments) const;

    /** The edit inside one project edit step named `stepName`; a throw restores the project
        and records nothing. */
    template <typename Edit> std::invoke_result_t<Edit> runProjectEdit (const juce::String& stepName, Edit&& edit) const
    {
        return desktop::runProjectEdit (hooks, stepName, std::forward<Edit> (edit));
    }

    /** The edit inside one sequencer edit step; recorded when the state changed, also when
        the edit throws. */
    template <typename Edit>
    std::invoke_result_t<Edit> runSequencerEdit (const juce::String& stepName, Edit&& edit) const
    {
        return desktop::runSequencerEdit (hooks, stepName, std::forward<Edit> (edit));
    }

    /** The session's pad at group 1..8, pad 1..16, or "No pad at groupIndex …, padIndex …". */
    const domain::PadTrack& requirePad (juce::int64 groupIndex, juce::int64 padIndex) const;
    /** The mixer channel named by the argument "target". */
    runtime::MixerInsertTarget parseMixerTarget (const juce::var& arguments) const;
    /** The mixer channel named by the argument `name`, read as if it were "target". */
    runtime::MixerInsertTarget parseMixerTargetArgument (const juce::var& arguments, const juce::String& name) const;
    /** `parseMixerTarget` limited to pads, groups and audio tracks. */
    runtime::MixerInsertTarget parseAutomationTarget (const juce::var& arguments) const;

    /** The pad object of group 1..8, pad 1..16 (see PadJson.h). */
    juce::var padToJson (int groupIndex, int padIndex) const;
    /** The pattern object (see PatternJson.h); "Unknown patternId: " + the id. */
    juce::var patternToJson (std::uint64_t patternId) const;
    /** The sequence object (see SequenceJson.h); "Unknown sequenceNumber: " + the number. */
    juce::var sequenceToJson (int sequenceNumber) const;
    /** The song timeline result (see SongTimelineResult.h) with what the call created. */
    juce::var songTimelineToJson (std::uint64_t firstCreatedBlockId, std::uint64_t firstCreatedPadClipId) const;
    /** Where a placement without a start goes: the end of the song's last item (0 when empty). */
    std::int64_t songTimelineEndTick() const;
    /** The channel's automatable parameters (none for the sends, the master or a missing
        channel). */
    domain::AutomationParameterList listAutomationParameters (const runtime::MixerInsertTarget& target) const;
    /** The parameters, lanes and targets objects (see AutomationJson.h). */
    juce::var automationParametersToJson (const runtime::MixerInsertTarget& target) const;
    juce::var automationLanesToJson (const runtime::MixerInsertTarget& target) const;
    juce::var automationTargetsToJson() const;
    /** The whole project state, with what the host adds to it. */
    juce::var projectStateToJson() const;
    /** What the host adds to the project state: its metronome, device and import settings
        and the MIDI inputs (read at each call, so a later `setMidiInputDevices` counts). */
    ProjectStateSources makeProjectStateSources() const;

    /** The transport object: "status", "isSequencerPlaying", "playheadTick",
        "playbackPatternId", "signatureNumerator", "signatureDenominator", "signature",
        "activePlaybackTarget". */
    juce::var transportStateToJson() const;

    //==============================================================================
    // Jobs of long operations (message thread)

    /** A running job ("job-1", "job-2" …) for the operation and target; returns its id. */
    juce::String createJob (const juce::String& operation, const juce::String& target);
    /** Finishes a job; an unknown id is ignored. */
    void updateJob (const juce::String& jobId, const juce::String& status, const juce::String& message);
    /** The job's status object; an unknown id throws ToolError "Unknown jobId". */
    juce::var jobStatusToJson (const juce::String& jobId) const;
    /** The status object with "ok" true: what a tool that started a job answers. */
    juce::var jobStartedResult (const juce::String& jobId) const;

    //==============================================================================
    /** The tool table in catalogue order, as tools/list shows it. */
    const std::vector<mcp::ToolDefinition>& getTools() const noexcept { return tools; }
    /** The same records with their catalogue positions. */
    const std::vector<CataloguedTool>& getCatalogue() const noexcept { return catalogue.entries(); }
    const DesktopMcpHostHooks& getHooks() const noexcept { return hooks; }

    /** Where the project state finds the MIDI input devices it lists (none until set). */
    void setMidiInputDevices (MidiInputDeviceList devices) { midiInputDevices = std::move (devices); }
    /** The MIDI input devices as they are now (none until set). */
    std::vector<audio::MidiPortChoice> listMidiInputDevices() const
    {
        return midiInputDevices != nullptr ? midiInputDevices() : std::vector<audio::MidiPortChoice>{};
    }
    runtime::ProjectSession& getSession() noexcept { return session; }
    audio::PadAuditionEngine& getEngine() noexcept { return engine; }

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

    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    const DesktopMcpHostHooks hooks;
    McpJobTable jobs;
    MidiInputDeviceList midiInputDevices;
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
