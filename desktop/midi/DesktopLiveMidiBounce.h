#pragma once

#include "desktop/timeline/drags/TimelineBounceSelection.h"
#include "desktop/timeline/recording/TimelineRecordingRecords.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "domain/InsertEffectState.h"
#include "domain/PadTrackId.h"
#include "sequencer/TickRules.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace juce
{
class AudioDeviceManager;
}

namespace qo::audio
{
class PadAuditionEngine;
struct EngineMixState;
} // namespace qo::audio

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopEngineSync;
class DesktopMidiOutputs;
class DesktopTimelineInputRecorder;
class DesktopTransportRecording;
struct DesktopTimelineSettingsLink;

/**
    The live MIDI bounce: a pad that plays an external MIDI instrument is played over the song
    range of its selected clips while the instrument's returning audio records into a new audio
    track, in one step ("Bounce MIDI instrument to new track") that stays open until the input
    recorder hands its take over or the bounce is cancelled. A selection without such a pad goes
    to the offline bounce.

    The controller owns it, calls `update` from its timer, lets it add its routing to every mix
    state it publishes and hands it the recorder's result when the recording stops. Message
    thread only; everything in the context outlives it.
*/
class DesktopLiveMidiBounce
{
public:
    struct Context
    {
        runtime::ProjectSession& session;
        audio::PadAuditionEngine& engine;
        DesktopEditTransactions& editTransactions;
        DesktopEngineSync& engineSync;
        juce::AudioDeviceManager& deviceManager;
        DesktopMidiOutputs& midiOutputs;
        DesktopTransportRecording& transportRecording;
        DesktopTimelineSettingsLink& timelineLink;
        /** The song's input recorder; made after this, so asked for at each use. */
        std::function<DesktopTimelineInputRecorder&()> inputRecorder;
        /** The offline bounce of a selection without a MIDI instrument pad. */
        std::function<void (const TimelineBounceSelection&)> bounceOffline;
        /** The engine arrangement's audio lane of a track; 0 when it has none. */
        std::function<std::uint64_t (std::uint64_t trackId)> findTimelineTrack;
        std::function<std::set<std::uint64_t>()> armedTimelineTracks;
        std::function<void (bool refreshPlugins, bool prepareInstruments)> syncEngineNow;
        /** The refusal and failure texts, shown over the window. */
        std::function<void (const juce::String&)> showProblem;
        /** The song loop switched for or after a bounce: the transport buttons follow. */
        std::function<void()> refreshTransportButtons;
    };

    /** What the selection asks of a bounce to a new track: a live bounce when it holds a pad
        playing an external MIDI instrument (with the refusal text when it cannot run). */
    struct LiveMidiBouncePlan
    {
        bool liveBounce = false;
        juce::String error;
        domain::PadTrackId pad;
        int globalPadIndex = -1;
        int audioInputFirstChannel = -1;
        int latencyCompensationMs = 0;
        domain::InsertChain insertChain;
    };

    /** A running live bounce. */
    struct LiveMidiBounceState
    {
        /** The bounce range and the selected ids. */
        TimelineBounceSelection selection;
        domain::PadTrackId pad;
        int globalPadIndex = -1;
        int audioInputChannel = 0;
        int latencyCompensationMs = 0;
        /** The bounce range widened by the latency on both sides (not below 0). */
        sequencer::Tick recordStartTick = 0;
        sequencer::Tick recordEndTick = 0;
        std::uint64_t trackId = 0;
        /** 0 when the new track has no lane. */
        std::uint64_t laneId = 0;
        juce::String trackName;
        std::set<std::uint64_t> armedBefore;
        bool songLoopWasOn = false;
        DesktopEditTransactions::OwnerId editOwner = 0;
    };

    explicit DesktopLiveMidiBounce (Context context);

    LiveMidiBouncePlan planLiveMidiBounce (const TimelineBounceSelection& selection) const;
    /** The clip menu's BOUNCE TO NEW TRACK: a live bounce starts, or its refusal shows; a
        selection without a MIDI instrument pad is bounced offline. */
    void bounceTimelineSelectionToNewTrack (const TimelineBounceSelection& selection);
    /** False, with the message shown (and written to `error` when given), when it cannot start. */
    bool startLiveMidiBounceToNewTrack (const TimelineBounceSelection& selection, const LiveMidiBouncePlan& request,
                                        juce::String* error);
    /** Ends a running bounce without a result: its recording deleted, loop and arms back, the
        new track removed, the step cancelled; a non-empty message shows. */
    void cancelLiveMidiBounce (const juce::String& message);
    /** The input recorder's stop: true (and the bounce completed with the result) while a live
        bounce runs, else false and the result is the caller's. */
    bool handOverRecordingToLiveMidiBounce (TimelineRecordingResult& result);
    /** Part of every mix state published: the bounced track listens to the instrument. */
    void fillLiveMidiBounceRouting (audio::EngineMixState& mixState);
    /** The timer's duty: STOP at the bounce's end, cancel when stopped before it recorded. */
    void update();

    bool isLiveMidiBounceActive() const noexcept { return liveMidiBounce.has_value(); }
    const std::optional<LiveMidiBounceState>& getLiveMidiBounce() const noexcept { return liveMidiBounce; }

private:
    void finishLiveMidiBounce (TimelineRecordingResult& result);
    void restoreStateBeforeBounce (const LiveMidiBounceState& bounce);
    void setSongLoopForBounce (bool on);

    Context context;
    std::optional<LiveMidiBounceState> liveMidiBounce;
};

} // namespace qo::desktop
