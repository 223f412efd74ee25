/*
 * Binds the free functions that check arguments and build JSON to one session and one engine, so
 * that tool handlers need not pass these around. Nearly all methods forward at once and keep no
 * result, so each answer reflects the project at the moment of the call. The state held here is
 * the host's hooks, the job table and the source of MIDI inputs, which may be set later. Errors
 * thrown by the functions called pass through to the handler unchanged.
 */
#include "desktop/mcp/McpToolContext.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/AutomationJson.h"
#include "desktop/mcp/McpToolArgumentTargets.h"
#include "desktop/mcp/PadJson.h"
#include "desktop/mcp/PatternJson.h"
#include "desktop/mcp/SequenceJson.h"
#include "desktop/mcp/SongTimelineResult.h"
#include "desktop/mcp/TransportJson.h"
#include "mcp/ToolArguments.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

// The job table gets a function, not a number, so it can read the generation afresh whenever it
// needs it. The capture refers to the session itself, not to the constructor's parameter, and so
// stays valid after construction as long as the session lives.
McpToolContext::McpToolContext (runtime::ProjectSession& sessionToUse, audio::PadAuditionEngine& engineToUse,
                                DesktopMcpHostHooks hooksToUse)
    : session (sessionToUse)
    , engine (engineToUse)
    , hooks (std::move (hooksToUse))
    , jobs ([&session = sessionToUse] { return session.getModelGeneration(); })
{
}

ProjectStateSources McpToolContext::makeProjectStateSources() const
{
    ProjectStateSources sources;
    sources.metronome = hooks.getMetronomeState;
    sources.audioDeviceSettings = hooks.getAudioDeviceSettings;
    sources.audioImportSettings = hooks.getAudioImportSettings;
    // Captures this context, so the returned sources must not be used after it is gone. Without a
    // device source set, the list is empty instead of an empty function being called.
    sources.midiInputDevices = [this]
    { return midiInputDevices != nullptr ? midiInputDevices() : std::vector<audio::MidiPortChoice>{}; };
    return sources;
}

//==============================================================================
void McpToolContext::checkExpectedGeneration (const juce::var& arguments) const
{
    // The current generation is read here at the call, so a handler has to check before its own
    // edit, not after it.
    mcp::checkExpectedGeneration (arguments, session.getModelGeneration());
}

const domain::PadTrack& McpToolContext::requirePad (juce::int64 groupIndex, juce::int64 padIndex) const
{
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function of the same name. The same holds for the other forwarding methods that share a
    // name with their function.
    return desktop::requirePad (session, groupIndex, padIndex);
}

runtime::MixerInsertTarget McpToolContext::parseMixerTarget (const juce::var& arguments) const
{
    return desktop::parseMixerTarget (session, arguments);
}

runtime::MixerInsertTarget McpToolContext::parseMixerTargetArgument (const juce::var& arguments,
                                                                     const juce::String& name) const
{
    return desktop::parseMixerTargetArgument (session, arguments, name);
}

runtime::MixerInsertTarget McpToolContext::parseAutomationTarget (const juce::var& arguments) const
{
    return desktop::parseAutomationTarget (session, arguments);
}

juce::var McpToolContext::padToJson (int groupIndex, int padIndex) const
{
    return desktop::padToJson (session, groupIndex, padIndex);
}

juce::var McpToolContext::patternToJson (std::uint64_t patternId) const
{
    // The method being const covers the context's own members only. The session and engine are
    // held by reference, so they are passed on as non-const objects.
    return desktop::patternToJson (session, engine, patternId);
}

juce::var McpToolContext::sequenceToJson (int sequenceNumber) const
{
    return desktop::sequenceToJson (session, engine, sequenceNumber);
}

juce::var McpToolContext::songTimelineToJson (std::uint64_t firstCreatedBlockId,
                                              std::uint64_t firstCreatedPadClipId) const
{
    return desktop::songTimelineToJson (session, engine, firstCreatedBlockId, firstCreatedPadClipId);
}

std::int64_t McpToolContext::songTimelineEndTick() const
{
    // The end is worked out from the engine's arrangement alone; the session is not consulted.
    return desktop::songTimelineEndTick (engine.getArrangement());
}

domain::AutomationParameterList
McpToolContext::listAutomationParameters (const runtime::MixerInsertTarget& target) const
{
    return desktop::listAutomationParameters (session, target);
}

juce::var McpToolContext::automationParametersToJson (const runtime::MixerInsertTarget& target) const
{
    return desktop::automationParametersToJson (session, target);
}

juce::var McpToolContext::automationLanesToJson (const runtime::MixerInsertTarget& target) const
{
    return desktop::automationLanesToJson (session, target);
}

juce::var McpToolContext::automationTargetsToJson() const
{
    return desktop::automationTargetsToJson (session);
}

juce::var McpToolContext::projectStateToJson() const
{
    // The sources are built anew for this call and passed as a temporary, so a device source set
    // since the last call is used.
    return desktop::projectStateToJson (session, engine, makeProjectStateSources());
}

juce::var McpToolContext::transportStateToJson() const
{
    return transportToJson (session, engine);
}

//==============================================================================
juce::String McpToolContext::createJob (const juce::String& operation, const juce::String& target)
{
    // The job methods leave all bookkeeping to the table. Tools that use getJobTable work on this
    // same table, so jobs started either way can be looked up by id here.
    return jobs.createJob (operation, target);
}

void McpToolContext::updateJob (const juce::String& jobId, const juce::String& status, const juce::String& message)
{
    jobs.updateJob (jobId, status, message);
}

juce::var McpToolContext::jobStatusToJson (const juce::String& jobId) const
{
    return jobs.jobStatusToJson (jobId);
}

juce::var McpToolContext::jobStartedResult (const juce::String& jobId) const
{
    return jobs.jobStartedResult (jobId);
}

} // namespace qo::desktop
