#include "desktop/mcp/DesktopMcpService.h"

#include "desktop/mcp/AutomationJson.h"
#include "desktop/mcp/McpToolArgumentTargets.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/PadJson.h"
#include "desktop/mcp/PatternJson.h"
#include "desktop/mcp/SequenceJson.h"
#include "desktop/mcp/SongTimelineResult.h"
#include "desktop/mcp/TransportJson.h"
#include "desktop/mcp/tools/automation/AutomationTools.h"
#include "desktop/mcp/tools/jobs/JobTools.h"
#include "desktop/mcp/tools/mixer/MixerTools.h"
#include "desktop/mcp/tools/patterns/PatternTools.h"
#include "desktop/mcp/tools/project/ProjectTools.h"
#include "desktop/mcp/tools/sequences/SequenceTools.h"
#include "desktop/mcp/tools/steps/StepTools.h"
#include "desktop/mcp/tools/timeline/TimelineTools.h"
#include "desktop/mcp/tools/tracks/TrackTools.h"
#include "desktop/mcp/tools/transport/TransportTools.h"
#include "mcp/ToolArguments.h"

#include "desktop/diagnostics/DesktopDiagnosticsService.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qo::desktop
{

const char* const DesktopMcpService::instructions =
    "QO Studio is a groove-box style DAW: up to 8 groups of 16 pads, patterns edited as steps or piano-roll events, "
    "sequences, and a song timeline. Call qo_get_project_state first. Every result includes modelGeneration; pass it "
    "back as expectedGeneration in mutating calls so a change is refused instead of racing an edit the user made in "
    "the UI. All mutations land in the user's undo history.";

DesktopMcpService::DesktopMcpService (runtime::ProjectSession& sessionToUse, audio::PadAuditionEngine& engineToUse,
                                      DesktopMcpHostHooks hooksToUse, juce::File settingsFolder)
    : session (sessionToUse)
    , engine (engineToUse)
    , hooks (std::move (hooksToUse))
    , jobs ([&session = sessionToUse] { return session.getModelGeneration(); })
    , discoveryFile (
          (settingsFolder == juce::File() ? DesktopDiagnosticsService::defaultProductFolder() : settingsFolder)
              .getChildFile (discoveryFileName))
{
    registerTools();
}

DesktopMcpService::~DesktopMcpService()
{
    // Background jobs watch the flag; a job still running is asked to stop and waited for
    // briefly, so it never outlives what it reads by much.
    alive->store (false);
    jobPool.removeAllJobs (true, jobStopTimeoutMs);

    // The server's workers call recordToolCall: they are joined before the history goes.
    stop();

    masterReference.clear();
}

void DesktopMcpService::registerTools()
{
    // A tool is listed only once its handler exists, so an assistant never sees a stub; each
    // domain places its records at their catalogue positions.
    catalogue.add (makeProjectTools (*this));
    catalogue.add (makePatternTools (*this));
    catalogue.add (makeTransportTools (*this));
    catalogue.add (makeTimelineTools (*this));
    catalogue.add (makeAutomationTools (*this));
    catalogue.add (makeMixerTools (*this));
    catalogue.add (makeTrackTools (*this));
    catalogue.add (makeSequenceTools (*this));
    catalogue.add (makeStepTools (*this));
    catalogue.add (makeJobTools (*this));
    tools = catalogue.toolsInPositionOrder();
}

ProjectStateSources DesktopMcpService::makeProjectStateSources() const
{
    ProjectStateSources sources;
    sources.metronome = hooks.getMetronomeState;
    sources.audioDeviceSettings = hooks.getAudioDeviceSettings;
    sources.audioImportSettings = hooks.getAudioImportSettings;
    sources.midiInputDevices = [this]
    { return midiInputDevices != nullptr ? midiInputDevices() : std::vector<audio::MidiPortChoice>{}; };
    return sources;
}

//==============================================================================
void DesktopMcpService::checkExpectedGeneration (const juce::var& arguments) const
{
    mcp::checkExpectedGeneration (arguments, session.getModelGeneration());
}

const domain::PadTrack& DesktopMcpService::requirePad (juce::int64 groupIndex, juce::int64 padIndex) const
{
    return desktop::requirePad (session, groupIndex, padIndex);
}

runtime::MixerInsertTarget DesktopMcpService::parseMixerTarget (const juce::var& arguments) const
{
    return desktop::parseMixerTarget (session, arguments);
}

runtime::MixerInsertTarget DesktopMcpService::parseMixerTargetArgument (const juce::var& arguments,
                                                                        const juce::String& name) const
{
    return desktop::parseMixerTargetArgument (session, arguments, name);
}

runtime::MixerInsertTarget DesktopMcpService::parseAutomationTarget (const juce::var& arguments) const
{
    return desktop::parseAutomationTarget (session, arguments);
}

juce::var DesktopMcpService::padToJson (int groupIndex, int padIndex) const
{
    return desktop::padToJson (session, groupIndex, padIndex);
}

juce::var DesktopMcpService::patternToJson (std::uint64_t patternId) const
{
    return desktop::patternToJson (session, engine, patternId);
}

juce::var DesktopMcpService::sequenceToJson (int sequenceNumber) const
{
    return desktop::sequenceToJson (session, engine, sequenceNumber);
}

juce::var DesktopMcpService::songTimelineToJson (std::uint64_t firstCreatedBlockId,
                                                 std::uint64_t firstCreatedPadClipId) const
{
    return desktop::songTimelineToJson (session, engine, firstCreatedBlockId, firstCreatedPadClipId);
}

std::int64_t DesktopMcpService::songTimelineEndTick() const
{
    return desktop::songTimelineEndTick (engine.getArrangement());
}

domain::AutomationParameterList
DesktopMcpService::listAutomationParameters (const runtime::MixerInsertTarget& target) const
{
    return desktop::listAutomationParameters (session, target);
}

juce::var DesktopMcpService::automationParametersToJson (const runtime::MixerInsertTarget& target) const
{
    return desktop::automationParametersToJson (session, target);
}

juce::var DesktopMcpService::automationLanesToJson (const runtime::MixerInsertTarget& target) const
{
    return desktop::automationLanesToJson (session, target);
}

juce::var DesktopMcpService::automationTargetsToJson() const
{
    return desktop::automationTargetsToJson (session);
}

juce::var DesktopMcpService::projectStateToJson() const
{
    return desktop::projectStateToJson (session, engine, makeProjectStateSources());
}

juce::var DesktopMcpService::transportStateToJson() const
{
    return transportToJson (session, engine);
}

//==============================================================================
juce::String DesktopMcpService::createJob (const juce::String& operation, const juce::String& target)
{
    return jobs.createJob (operation, target);
}

void DesktopMcpService::updateJob (const juce::String& jobId, const juce::String& status, const juce::String& message)
{
    jobs.updateJob (jobId, status, message);
}

juce::var DesktopMcpService::jobStatusToJson (const juce::String& jobId) const
{
    return jobs.jobStatusToJson (jobId);
}

juce::var DesktopMcpService::jobStartedResult (const juce::String& jobId) const
{
    return jobs.jobStartedResult (jobId);
}

mcp::McpHttpServer::Config DesktopMcpService::makeServerConfig()
{
    mcp::McpHttpServer::Config config;
    config.token = token;
    config.basePort = basePort;
    config.portCount = portCount;
    config.name = serverName;
    config.title = serverTitle;

    if (auto* application = juce::JUCEApplicationBase::getInstance())
        config.version = application->getApplicationVersion();

    config.instructions = instructions;
    config.onToolCall = [this] (const juce::String& toolName, bool succeeded, const juce::String& error,
                                juce::int64 durationMs) { recordToolCall (toolName, succeeded, error, durationMs); };
    return config;
}

bool DesktopMcpService::isServerRunning() const
{
    return server != nullptr && server->isRunning();
}

int DesktopMcpService::getServerPort() const
{
    return server != nullptr ? server->getPort() : 0;
}

//==============================================================================
void DesktopMcpService::recordToolCall (const juce::String& toolName, bool succeeded, const juce::String& errorMessage,
                                        juce::int64 durationMs)
{
    ToolCallRecord record{toolName, formatToolCallTime (juce::Time::getCurrentTime()), succeeded, errorMessage,
                          durationMs};

    const std::lock_guard<std::mutex> lock (historyLock);
    history.push_back (std::move (record));

    while (history.size() > historyCapacity)
        history.pop_front();
}

juce::var DesktopMcpService::toolCallHistoryToJson() const
{
    juce::Array<juce::var> entries;
    {
        const std::lock_guard<std::mutex> lock (historyLock);

        for (const auto& record : history)
            entries.add (makeJsonObject ({{"toolName", record.toolName},
                                          {"completedAt", record.completedAt},
                                          {"succeeded", record.succeeded},
                                          {"errorMessage", record.errorMessage},
                                          {"durationMs", record.durationMs}}));
    }

    return makeJsonObject ({{"schemaVersion", 1}, {"entriesNewestLast", entries}});
}

//==============================================================================
juce::String formatToolCallTime (juce::Time localTime)
{
    const auto seconds = localTime.getSeconds() + localTime.getMilliseconds() / 1000.0;
    return formatToolCallTime (localTime.getYear(), localTime.getMonth() + 1, localTime.getDayOfMonth(),
                               localTime.getHours(), localTime.getMinutes(), seconds, localTime.getUTCOffsetSeconds());
}

juce::String formatToolCallTime (int year, int month, int day, int hours, int minutes, double seconds,
                                 int utcOffsetSeconds)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%04d-%02d-%02dT%02d:%02d:%06.03f", year, month, day, hours, minutes, seconds);
    juce::String result (text);

    if (utcOffsetSeconds == 0)
        return result + "Z";

    const auto offsetMinutes = std::abs (utcOffsetSeconds) / 60;
    std::snprintf (text, sizeof (text), "%c%02d:%02d", utcOffsetSeconds < 0 ? '-' : '+', offsetMinutes / 60,
                   offsetMinutes % 60);
    return result + juce::String (text);
}

} // namespace qo::desktop
