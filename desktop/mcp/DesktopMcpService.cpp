/*
 * Builds the table of tools, describes the server that offers it and keeps a bounded history of
 * tool calls. Construction collects the records of each domain in the catalogue and flattens them
 * into `tools`; makeServerConfig then supplies the token, the port range and a callback that leads
 * back to recordToolCall. That callback runs on the server's worker threads, so the history is
 * guarded by historyLock. Destruction has a fixed order: background jobs, then the server, then
 * the weak references, and only after that the members.
 */
#include "desktop/mcp/DesktopMcpService.h"

#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/tools/audioclips/AudioClipTools.h"
#include "desktop/mcp/tools/automation/AutomationTools.h"
#include "desktop/mcp/tools/browser/BrowserTools.h"
#include "desktop/mcp/tools/diagnostics/DiagnosticsTools.h"
#include "desktop/mcp/tools/jobs/JobTools.h"
#include "desktop/mcp/tools/midimapping/MidiMappingTools.h"
#include "desktop/mcp/tools/mixer/MixerTools.h"
#include "desktop/mcp/tools/pads/PadTools.h"
#include "desktop/mcp/tools/patterns/PatternTools.h"
#include "desktop/mcp/tools/plugins/PluginScanTools.h"
#include "desktop/mcp/tools/project/ProjectTools.h"
#include "desktop/mcp/tools/render/RenderTools.h"
#include "desktop/mcp/tools/sequences/SequenceTools.h"
#include "desktop/mcp/tools/settings/SettingsTools.h"
#include "desktop/mcp/tools/songpage/SongPageTools.h"
#include "desktop/mcp/tools/stems/StemSeparationTools.h"
#include "desktop/mcp/tools/steps/StepTools.h"
#include "desktop/mcp/tools/timeline/TimelineTools.h"
#include "desktop/mcp/tools/tracks/TrackTools.h"
#include "desktop/mcp/tools/transport/TransportTools.h"
#include "desktop/mcp/tools/workspace/WorkspaceTools.h"
#include "desktop/midimapping/MidiMappingPresetFiles.h"
#include "mcp/ToolArguments.h"

#include "desktop/diagnostics/DesktopDiagnosticsService.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qo::desktop
{

// Handed to the server as config.instructions. It spells out qo_get_project_state, modelGeneration
// and expectedGeneration, so renaming one of them in the tools means changing this text as well.
const char* const DesktopMcpService::instructions =
    "QO Studio is a groove-box style DAW: up to 8 groups of 16 pads, patterns edited as steps or piano-roll events, "
    "sequences, and a song timeline. Call qo_get_project_state first. Every result includes modelGeneration; pass it "
    "back as expectedGeneration in mutating calls so a change is refused instead of racing an edit the user made in "
    "the UI. All mutations land in the user's undo history.";

// An empty settingsFolder selects the default product folder; otherwise the discovery file is
// placed directly inside the given one.
DesktopMcpService::DesktopMcpService (runtime::ProjectSession& sessionToUse, audio::PadAuditionEngine& engineToUse,
                                      DesktopMcpHostHooks hooksToUse, juce::File settingsFolder)
    : McpToolContext (sessionToUse, engineToUse, std::move (hooksToUse))
    , discoveryFile (
          (settingsFolder == juce::File() ? DesktopDiagnosticsService::defaultProductFolder() : settingsFolder)
              .getChildFile (discoveryFileName))
{
    // Runs once the members exist, because the factories receive this object as their context, and
    // some also get the discovery file's folder, the job pool or the alive flag.
    registerTools();
}

DesktopMcpService::~DesktopMcpService()
{
    // Background jobs watch the flag; a job still running is asked to stop and waited for
    // briefly, so it never outlives what it reads by much.
    alive->store (false);
    // True also asks the running job to stop, instead of only dropping the queued ones. The wait
    // ends after jobStopTimeoutMs, so jobs must test the flag on their own.
    jobPool.removeAllJobs (true, jobStopTimeoutMs);

    // The server's workers call recordToolCall: they are joined before the history goes.
    stop();

    // From here weak references to the service read as null, before its members are destroyed.
    masterReference.clear();
}

void DesktopMcpService::registerTools()
{
    // A tool is listed only once its handler exists, so an assistant never sees a stub; each
    // domain places its records at their catalogue positions.
    catalogue.add (makeWorkspaceTools (*this));
    catalogue.add (makeProjectTools (*this));
    catalogue.add (makeDiagnosticsTools (*this));
    catalogue.add (makePluginScanTools (*this));
    // The preset folder is derived from the discovery file's parent, so it follows a custom
    // settings folder.
    catalogue.add (makeMidiMappingTools (*this, midiMappingPresetFolder (discoveryFile.getParentDirectory())));
    catalogue.add (makePatternTools (*this));
    catalogue.add (makeTransportTools (*this));
    catalogue.add (makeTimelineTools (*this));
    catalogue.add (makeAutomationTools (*this));
    catalogue.add (makeMixerTools (*this));
    catalogue.add (makeTrackTools (*this));
    catalogue.add (makeSequenceTools (*this));
    catalogue.add (makeStepTools (*this));
    catalogue.add (makeBrowserTools (*this));
    catalogue.add (makeJobTools (*this));
    catalogue.add (makePadTools (*this));
    // The flag is passed as a shared pointer, so a job that overruns the stop timeout can still
    // read it after the service is gone.
    catalogue.add (makeAudioClipTools (*this, jobPool, alive));
    catalogue.add (makeSongPageTools (*this));
    catalogue.add (makeRenderTools (*this));
    catalogue.add (makeStemSeparationTools (*this));
    catalogue.add (makeSettingsTools (*this));
    // Filled once, so a domain added to the catalogue below this line would be missing from
    // `tools`. The order comes from the catalogue positions, not from the order of the calls
    // above.
    tools = catalogue.toolsInPositionOrder();
}

mcp::McpHttpServer::Config DesktopMcpService::makeServerConfig()
{
    mcp::McpHttpServer::Config config;
    // Taken from the member at the time of the call, so the token must be set before the config is
    // made.
    config.token = token;
    config.basePort = basePort;
    config.portCount = portCount;
    config.name = serverName;
    config.title = serverTitle;

    // There may be no application object, for example in a console test; the version then keeps
    // its default.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        config.version = application->getApplicationVersion();

    config.instructions = instructions;
    config.onToolCall = [this] (const juce::String& toolName, bool succeeded, const juce::String& error,
                                juce::int64 durationMs) { recordToolCall (toolName, succeeded, error, durationMs); };
    return config;
}

bool DesktopMcpService::isServerRunning() const
{
    // The null test comes first because no server object exists before the first start or after a
    // stop.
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
    // Built before the lock is taken, so workers hold each other up only for the deque work. The
    // time is that of the outcome, not of the request.
    ToolCallRecord record{toolName, formatToolCallTime (juce::Time::getCurrentTime()), succeeded, errorMessage,
                          durationMs};

    const std::lock_guard<std::mutex> lock (historyLock);
    history.push_back (std::move (record));

    // The oldest record leaves first: with a capacity of 80, the 81st call pushes out the first.
    while (history.size() > historyCapacity)
        history.pop_front();
}

juce::var DesktopMcpService::toolCallHistoryToJson() const
{
    juce::Array<juce::var> entries;
    {
        // Held only while the records are read, so a worker finishing a call waits no longer than
        // that. The outer object is made after its release.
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
    // Dividing by 1000.0 keeps the fraction, where an integer division would drop it: 7 s and 45
    // ms give 7.045.
    const auto seconds = localTime.getSeconds() + localTime.getMilliseconds() / 1000.0;
    // JUCE counts months from 0, so January needs the + 1 to be written as 01.
    return formatToolCallTime (localTime.getYear(), localTime.getMonth() + 1, localTime.getDayOfMonth(),
                               localTime.getHours(), localTime.getMinutes(), seconds, localTime.getUTCOffsetSeconds());
}

juce::String formatToolCallTime (int year, int month, int day, int hours, int minutes, double seconds,
                                 int utcOffsetSeconds)
{
    char text[64];
    // The width of 6 counts the point and the three decimals, so 7.045 is written as "07.045" and
    // the seconds keep two leading digits.
    std::snprintf (text, sizeof (text), "%04d-%02d-%02dT%02d:%02d:%06.03f", year, month, day, hours, minutes, seconds);
    // Copied out here because `text` is used again for the offset below.
    juce::String result (text);

    if (utcOffsetSeconds == 0)
        return result + "Z";

    // The sign is chosen from the original offset and the digits from its absolute value, since /
    // and % would otherwise both give negative parts. An offset of -12600 s becomes 210 minutes,
    // then 3 and 30, written as "-03:30".
    const auto offsetMinutes = std::abs (utcOffsetSeconds) / 60;
    std::snprintf (text, sizeof (text), "%c%02d:%02d", utcOffsetSeconds < 0 ? '-' : '+', offsetMinutes / 60,
                   offsetMinutes % 60);
    return result + juce::String (text);
}

} // namespace qo::desktop
