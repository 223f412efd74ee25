#pragma once

#include "desktop/mcp/DesktopMcpHostHooks.h"
#include "desktop/mcp/McpJobTable.h"
#include "desktop/mcp/McpUndoRunners.h"
#include "desktop/mcp/ProjectStateJson.h"
#include "desktop/mcp/ProjectStateMidiInputs.h"
#include "domain/AutomationParameterCatalogue.h"
#include "domain/PadTrack.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <type_traits>
#include <utility>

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
    What every AI tool handler is given: the session, the live engine and the host's hooks, the
    rules the handlers share (the model generation check, edits as undo steps, the targets they
    name) and the JSON objects they answer with, and the table of jobs of long operations.

    The tool service (`DesktopMcpService`) is one, and builds its tool domains over itself; a
    tool domain includes this header, never the service's, so the service and its tools do not
    reach each other through their includes.

    Message thread. Everything given outlives this object.
*/
class McpToolContext
{
public:
    McpToolContext (runtime::ProjectSession& session, audio::PadAuditionEngine& engine, DesktopMcpHostHooks hooks);
    virtual ~McpToolContext() = default;

    McpToolContext (const McpToolContext&) = delete;
    McpToolContext& operator= (const McpToolContext&) = delete;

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
    /** The job table itself, for the tools that start a job inside an undo step
        (`startJobInProjectEditStep`). */
    McpJobTable& getJobTable() noexcept { return jobs; }

    //==============================================================================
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

private:
    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    const DesktopMcpHostHooks hooks;
    McpJobTable jobs;
    MidiInputDeviceList midiInputDevices;

    // Job completions hold a weak reference: they run later on the message thread, and do
    // nothing once the tool service is gone.
    JUCE_DECLARE_WEAK_REFERENCEABLE (McpToolContext)
};

} // namespace qo::desktop
