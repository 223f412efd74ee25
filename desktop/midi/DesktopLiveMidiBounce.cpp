/*
 * Decides whether a timeline selection is bounced offline or live, and carries a live bounce from
 * its start to a commit or a roll-back. `liveMidiBounce` is the state the methods share: the start
 * fills it, `update` and the input routing act while it is set, and cancelling or finishing copies
 * and clears it. Once it is set, each way out has to restore the arms, the song loop and the
 * playhead hold, and close the owned edit by its `editOwner`.
 */
#include "desktop/midi/DesktopLiveMidiBounce.h"

#include "audio/devices/InputSourceIds.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopEngineSync.h"
#include "desktop/controller/DesktopMidiOutputs.h"
#include "desktop/controller/DesktopTransportRecording.h"
#include "desktop/settings/DesktopTimelineSettingsLink.h"
#include "desktop/timeline/recording/DesktopTimelineInputRecorder.h"
#include "runtime/ProjectSession.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cmath>

namespace qo::desktop
{

// The live MIDI bounce: a pad that plays an external MIDI instrument is played over the song
// range of its selected clips while the instrument's returning audio records into a new audio
// track. It starts here (one open step "Bounce MIDI instrument to new track", the new track
// alone armed on the instrument's input, the song loop off), the timer presses STOP at its end
// or cancels it when the transport stopped before recording began, and the input recorder
// hands its takes over when its recording stops. Message thread.

namespace
{
    namespace text
    {
        constexpr auto alreadyActive = "A timeline recording or live bounce is already active.";
        constexpr auto stopPlayback = "Stop playback before starting live MIDI bounce.";
        constexpr auto noDevice = "Live MIDI bounce needs an active audio device.";
        constexpr auto noMidiOutputOpened = "Live MIDI bounce could not open the MIDI output.";
        constexpr auto noTrack = "Could not create an audio track.";
        constexpr auto noPlayback = "Live MIDI bounce could not start playback.";
        constexpr auto stoppedBeforeRecording = "Live MIDI bounce stopped before recording started.";
        constexpr auto onePadAtATime = "Live MIDI bounce supports one MIDI instrument pad at a time.";
        constexpr auto noMidiOutput = "Selected MIDI instrument pad has no MIDI output.";
        constexpr auto noAudioInput = "Selected MIDI instrument pad has no audio input.";
        constexpr auto onlyOnePad = "Live MIDI bounce needs a selection containing only one MIDI instrument pad.";
        constexpr auto blockMissing = "Selected sequence block is not available.";
        constexpr auto padClipMissing = "Selected pad clip is not available.";
    } // namespace text

    constexpr auto bounceStepName = "Bounce MIDI instrument to new track";

    // Global indexes count from 0, groups and pads from 1: index 0 is pad 1 of group 1, and index
    // `padsPerGroup` is pad 1 of group 2.
    domain::PadTrackId padOfGlobalIndex (int globalPadIndex)
    {
        return domain::PadTrackId::fromGroupAndPad (
            static_cast<std::uint16_t> (globalPadIndex / sequencer::padsPerGroup + 1),
            static_cast<std::uint16_t> (globalPadIndex % sequencer::padsPerGroup + 1));
    }

    // Milliseconds times beats per minute over 60000 gives quarter notes, which are then scaled to
    // ticks and rounded to the nearest. At 120 BPM, 50 ms is 0.1 of a quarter note. A latency or
    // tempo of zero or less gives 0, so a negative latency never shortens the recording.
    sequencer::Tick latencyTicks (double latencyMs, double tempo)
    {
        if (latencyMs <= 0.0 || tempo <= 0.0)
            return 0;

        return static_cast<sequencer::Tick> (
            std::llround (latencyMs * tempo * static_cast<double> (sequencer::ticksPerQuarterNote) / 60000.0));
    }
} // namespace

DesktopLiveMidiBounce::DesktopLiveMidiBounce (Context contextToUse)
    : context (std::move (contextToUse))
{
}

// Sorts the selection's pad clips into those on MIDI instrument pads and other content, and
// changes nothing. A plan with `liveBounce` set may still carry an error, which the caller must
// check before starting.
DesktopLiveMidiBounce::LiveMidiBouncePlan
DesktopLiveMidiBounce::planLiveMidiBounce (const TimelineBounceSelection& selection) const
{
    const auto& arrangement = context.engine.getArrangement();
    auto padClipIds = selection.padClipIds;
    juce::String missing;

    // The clips inside selected blocks are judged like clips selected directly. `missing` keeps
    // the first problem found, so a missing block is named ahead of a missing clip.
    for (const auto blockId : selection.sequenceBlockIds)
    {
        if (const auto* block = arrangement.findSequenceBlock (blockId))
            padClipIds.insert (block->padClipIds.begin(), block->padClipIds.end());
        else if (missing.isEmpty())
            missing = text::blockMissing;
    }

    // A set of pads, not of clips: several clips on one instrument pad still count as one pad.
    // Audio and MIDI clips are other content from the outset.
    std::set<int> instrumentPads;
    auto otherContent = ! selection.audioClipIds.empty() || ! selection.midiClipIds.empty();

    for (const auto clipId : padClipIds)
    {
        const auto* clip = arrangement.findPadClip (clipId);

        if (clip == nullptr)
        {
            if (missing.isEmpty())
                missing = text::padClipMissing;

            continue;
        }

        // A clip whose pad cannot be found counts as other content, just like one on a pad without
        // an instrument.
        const auto* pad = context.session.findPadTrack (padOfGlobalIndex (clip->globalPadIndex));

        if (pad != nullptr && pad->midiInstrumentSource().has_value())
            instrumentPads.insert (clip->globalPadIndex);
        else
            otherContent = true;
    }

    LiveMidiBouncePlan request;

    // Without an instrument pad the plan goes back unfilled and the caller bounces offline, even
    // when something in the selection was missing.
    if (instrumentPads.empty())
        return request;

    request.liveBounce = true;
    request.globalPadIndex = *instrumentPads.begin();
    request.pad = padOfGlobalIndex (request.globalPadIndex);
    // Not null here, because an index enters `instrumentPads` only after the same lookup has found
    // its pad.
    const auto* pad = context.session.findPadTrack (request.pad);
    const auto source = pad->midiInstrumentSource().value_or (domain::MidiInstrumentSource{});
    request.audioInputFirstChannel = source.audioInputFirstChannel;
    request.latencyCompensationMs = source.latencyCompensationMs;
    request.insertChain = pad->insertChain();

    // The first matching problem is the one shown. Two instrument pads together with an audio
    // clip, for example, report the limit of one pad and not the extra content.
    if (instrumentPads.size() > 1)
        request.error = text::onePadAtATime;
    else if (source.midiOutputIdentifier.empty())
        request.error = text::noMidiOutput;
    else if (! source.hasAudioInput())
        request.error = text::noAudioInput;
    else if (otherContent)
        request.error = text::onlyOnePad;
    else if (missing.isNotEmpty())
        request.error = missing;

    return request;
}

void DesktopLiveMidiBounce::bounceTimelineSelectionToNewTrack (const TimelineBounceSelection& selection)
{
    const auto request = planLiveMidiBounce (selection);

    if (! request.liveBounce)
    {
        context.bounceOffline (selection);
        return;
    }

    // No error text is asked for here, because the start shows its own problems.
    if (request.error.isNotEmpty())
        context.showProblem (request.error);
    else
        startLiveMidiBounceToNewTrack (selection, request, nullptr);
}

//==============================================================================
bool DesktopLiveMidiBounce::startLiveMidiBounceToNewTrack (const TimelineBounceSelection& selection,
                                                           const LiveMidiBouncePlan& request, juce::String* error)
{
    using State = runtime::ProjectSession::TransportState;

    // Fills the caller's text, when there is one, and also shows the problem. It undoes nothing,
    // so a refusal after the edit has begun must cancel that edit first.
    const auto refuse = [this, error] (const juce::String& message)
    {
        if (error != nullptr)
            *error = message;

        context.showProblem (message);
        return false;
    };

    if (liveMidiBounce.has_value() || context.inputRecorder().isRecording())
        return refuse (text::alreadyActive);

    const auto state = context.session.getTransportState();

    // Session and engine are both asked, and a running count-in counts as playback although
    // nothing sounds from the song yet.
    if (state == State::playing || state == State::recording || context.engine.isPlaying() ||
        context.engine.isCountInActive())
        return refuse (text::stopPlayback);

    auto* device = context.deviceManager.getCurrentAudioDevice();

    if (device == nullptr || device->getCurrentSampleRate() <= 0.0)
        return refuse (text::noDevice);

    // The pad is looked up again for its MIDI output, which the plan is not given, and may have
    // lost its instrument since. The output is opened before the project is edited, so a failure
    // here leaves no track to remove.
    const auto* pad = context.session.findPadTrack (request.pad);
    const auto source = pad != nullptr ? pad->midiInstrumentSource() : std::nullopt;

    if (! source.has_value() ||
        ! context.midiOutputs.ensureOutputOpen (juce::String::fromUTF8 (source->midiOutputIdentifier.c_str())))
        return refuse (text::noMidiOutputOpened);

    // Owned: edits made while the bounce plays join the step instead of closing it.
    const auto owner = context.editTransactions.beginOwnedProjectEdit (bounceStepName);
    std::uint64_t trackId = 0;

    // A track id of 0 is treated as a failure too, since the later steps find the track by its id.
    // The open edit is cancelled before refusing, or it would stay open with no bounce to close
    // it.
    if (! context.session.appendAudioTrack (context.engine, trackId, domain::AudioTrackChannelMode::stereo) ||
        trackId == 0)
    {
        context.editTransactions.cancelOwnedProjectEdit (owner);
        return refuse (text::noTrack);
    }

    const auto trackName = "BOUNCE " + juce::String (trackId);
    context.session.renameAudioTrack (trackId, trackName);

    // The copy runs on its own: new insert ids and new plug-in instances, as a duplicate's do.
    auto chain = request.insertChain;

    for (auto& insert : chain)
    {
        insert.id = domain::makeInsertEffectId();

        if (insert.isExternalPlugin())
            insert.plugin.sharedInstanceId = domain::makeInsertEffectId();
    }

    if (! chain.empty())
        context.session.setAudioTrackInsertChain (trackId, std::move (chain));

    // The recording is widened by the latency at both ends. The instrument's audio returns late,
    // so without the longer end the last notes would be cut off; the start is moved back too, but
    // not below tick 0. The finished clip is trimmed to the selection later.
    const auto tempo = context.engine.getTempoBpm();
    const auto latency = latencyTicks (request.latencyCompensationMs, tempo);

    LiveMidiBounceState bounce;
    bounce.selection = selection;
    bounce.pad = request.pad;
    bounce.globalPadIndex = request.globalPadIndex;
    bounce.audioInputChannel = std::max (request.audioInputFirstChannel, 0);
    bounce.latencyCompensationMs = request.latencyCompensationMs;
    bounce.recordStartTick = std::max<sequencer::Tick> (0, selection.startTick - latency);
    bounce.recordEndTick = selection.endTick + latency;
    bounce.trackId = trackId;
    bounce.laneId = context.findTimelineTrack (trackId);
    bounce.trackName = trackName;
    // The arms and the song loop are noted before the steps below change them; read any later,
    // they would hold the bounce's own values and nothing could be restored.
    bounce.armedBefore = context.armedTimelineTracks();
    bounce.songLoopWasOn = context.engine.isSongLoopEnabled();
    bounce.editOwner = owner;
    // Stored before playback is set up, because a failed start goes through
    // `cancelLiveMidiBounce`, which returns at once when no bounce is set.
    liveMidiBounce = bounce;

    context.session.setActivePlaybackTarget (domain::PlaybackTarget::song());
    context.engine.selectTimelinePlaybackTarget();

    if (bounce.songLoopWasOn)
        setSongLoopForBounce (false);

    // The new track alone records, from the instrument's input.
    auto& recording = context.transportRecording;

    for (const auto armed : bounce.armedBefore)
        if (recording.timeline.setTrackArmed != nullptr)
            recording.timeline.setTrackArmed (armed, false);

    if (context.timelineLink.setTrackInputSource != nullptr)
        context.timelineLink.setTrackInputSource (trackId,
                                                  audio::deviceSourcePrefix + juce::String (bounce.audioInputChannel));

    if (recording.timeline.clearMidiInputTrack != nullptr)
        recording.timeline.clearMidiInputTrack();

    if (recording.timeline.setTrackArmed != nullptr)
        recording.timeline.setTrackArmed (trackId, true);

    // The song playhead stays put on the record start until the transport moves it.
    context.engineSync.setPlayheadHold (true);
    context.engine.locateToTick (bounce.recordStartTick);
    context.syncEngineNow (false, false);

    // `toggleRecord` switches, so it is called only when recording is not armed yet; otherwise it
    // would disarm.
    if (context.session.getTransportState() != State::recordArmed)
        context.session.toggleRecord();

    context.engine.playFromTick (bounce.recordStartTick);
    recording.setTimelinePlayheadIdle (false);
    context.session.startTransport();

    // Any state but recording means the start failed. The engine may already be playing, so engine
    // and transport are stopped before the roll-back. The cancel shows the message, which is why
    // only the caller's text is filled here and `refuse` is not used.
    if (context.session.getTransportState() != State::recording)
    {
        context.engine.stop();
        context.session.stopTransport();
        cancelLiveMidiBounce (text::noPlayback);

        if (error != nullptr)
            *error = text::noPlayback;

        return false;
    }

    return true;
}

// The engine is switched first, so that buttons refreshed from its state show the new one.
void DesktopLiveMidiBounce::setSongLoopForBounce (bool on)
{
    context.engine.setSongLoopEnabled (on);

    if (context.refreshTransportButtons != nullptr)
        context.refreshTransportButtons();
}

// Watches the running bounce and does nothing without one. It never finishes the bounce itself: at
// the end it presses STOP, and the takes arrive through `handOverRecordingToLiveMidiBounce`.
void DesktopLiveMidiBounce::update()
{
    if (! liveMidiBounce.has_value())
        return;

    if (context.engine.isPlaying())
    {
        // The end tick includes the latency, so playback runs past the selection until the late
        // audio is in.
        if (context.engine.getPlayheadTick() >= liveMidiBounce->recordEndTick)
            context.transportRecording.handleStopButton();

        return;
    }

    // A silent engine alone is no reason to cancel: the count-in may still be running, or the
    // recorder may still be about to hand over its takes. Cancelling then would throw away a good
    // recording.
    if (context.session.getTransportState() == runtime::ProjectSession::TransportState::stopped &&
        ! context.engine.isCountInActive() && ! context.inputRecorder().isRecording())
        cancelLiveMidiBounce (text::stoppedBeforeRecording);
}

// Takes the bounce as a parameter because both callers have already cleared `liveMidiBounce`. The
// loop is touched only when it differs, which spares a needless button refresh.
void DesktopLiveMidiBounce::restoreStateBeforeBounce (const LiveMidiBounceState& bounce)
{
    if (context.engine.isSongLoopEnabled() != bounce.songLoopWasOn)
        setSongLoopForBounce (bounce.songLoopWasOn);

    context.transportRecording.restoreArmedTracks (bounce.armedBefore);
    context.engineSync.setPlayheadHold (false);
}

void DesktopLiveMidiBounce::cancelLiveMidiBounce (const juce::String& message)
{
    if (! liveMidiBounce.has_value())
        return;

    // Copied and cleared before anything else, so that a call coming back into this class during
    // the roll-back finds no bounce and cannot cancel or finish it a second time.
    const auto bounce = *liveMidiBounce;
    liveMidiBounce.reset();

    if (context.inputRecorder().isRecording())
        for (const auto& take : context.inputRecorder().stop().takes)
            juce::File (juce::String::fromUTF8 (take.filePath.c_str())).deleteFile();

    restoreStateBeforeBounce (bounce);

    // The track may already have been removed while the bounce played, so it is looked up first.
    // The removal comes before the owned edit is cancelled and thus still falls inside it.
    if (bounce.trackId != 0 && context.session.findAudioTrack (bounce.trackId) != nullptr)
        context.session.removeAudioTrack (context.engine, bounce.trackId);

    context.editTransactions.cancelOwnedProjectEdit (bounce.editOwner);
    context.syncEngineNow (true, true);

    // An empty message cancels silently.
    if (message.isNotEmpty())
        context.showProblem (message);
}

// True means the takes were dealt with here and their files deleted, so the caller must not place
// them on the timeline as well. False leaves `result` untouched.
bool DesktopLiveMidiBounce::handOverRecordingToLiveMidiBounce (TimelineRecordingResult& result)
{
    if (! liveMidiBounce.has_value())
        return false;

    finishLiveMidiBounce (result);
    return true;
}

void DesktopLiveMidiBounce::finishLiveMidiBounce (TimelineRecordingResult& result)
{
    // The take lands on the new track at the selection's start, trimmed to the selection past
    // the latency; the instrument pad and the selection's audio clips fall silent so the bounce
    // does not double them; then arms, loop and step close.
    if (! result.hasAudio)
    {
        // Stopped before a frame came back from the instrument: nothing to keep.
        for (const auto& recorded : result.takes)
            juce::File (juce::String::fromUTF8 (recorded.filePath.c_str())).deleteFile();

        cancelLiveMidiBounce (text::stoppedBeforeRecording);
        return;
    }

    // Cleared only after the branch above, whose cancel still needs the bounce to be set.
    const auto bounce = *liveMidiBounce;
    liveMidiBounce.reset();
    restoreStateBeforeBounce (bounce);

    const RecordedTimelineTake* take = nullptr;

    // Only a take on the bounce's own track is used, the last one if there are several; takes of
    // other tracks just have their files deleted below.
    for (const auto& recorded : result.takes)
        if (recorded.trackId == bounce.trackId)
            take = &recorded;

    auto succeeded = false;

    if (take != nullptr)
    {
        // The clip is placed by its lane when one was found for the new track; with lane 0 the
        // track id is passed instead.
        const auto imported = context.session.addAudioClipFromFile (
            context.engine, juce::File (juce::String::fromUTF8 (take->filePath.c_str())), bounce.selection.startTick,
            bounce.laneId, bounce.laneId == 0 ? bounce.trackId : 0, bounce.trackName);

        if (imported.ok)
        {
            // A pad that is already muted is left alone, which avoids an edit without effect.
            if (const auto* pad = context.session.findPadTrack (bounce.pad); pad != nullptr && ! pad->mix().muted)
            {
                auto mix = pad->mix();
                mix.muted = true;
                context.session.setPadTrackMix (bounce.pad, mix);
            }

            if (! bounce.selection.audioClipIds.empty())
                context.session.setAudioClipsMuted (context.engine, bounce.selection.audioClipIds, true);

            // The range is a start and a length, not a start and an end: ticks 1920 to 3840 become
            // 1920 and 1920. The latency stays in milliseconds here.
            const DesktopTransportRecording::BounceRange range{bounce.selection.startTick,
                                                               bounce.selection.endTick - bounce.selection.startTick,
                                                               static_cast<double> (bounce.latencyCompensationMs)};

            // The sequencer edit is committed only when the trim reports success, but an imported
            // clip counts as a successful bounce either way.
            if (context.transportRecording.trimLiveBounceClip (imported.audioClipId, range,
                                                               {result.totalSamples, result.sampleRate}))
                context.session.commitSequencerEdit (context.engine, false);

            succeeded = true;
        }
        else if (imported.message.isNotEmpty())
        {
            context.showProblem (imported.message);
        }
    }

    // Deleted only after the import, which needs the file, and whether or not it succeeded.
    for (const auto& recorded : result.takes)
        juce::File (juce::String::fromUTF8 (recorded.filePath.c_str())).deleteFile();

    if (succeeded)
    {
        context.editTransactions.commitOwnedProjectEdit (bounce.editOwner, bounceStepName);
    }
    else
    {
        // The roll-back is written out here because `cancelLiveMidiBounce` would return at once,
        // the bounce having been cleared above. As there, the track goes before the edit is
        // cancelled.
        if (context.session.findAudioTrack (bounce.trackId) != nullptr)
            context.session.removeAudioTrack (context.engine, bounce.trackId);

        context.editTransactions.cancelOwnedProjectEdit (bounce.editOwner);
    }

    context.syncEngineNow (true, true);
}

// Overrides the input of the bounce's track in the mix state it is given and leaves the other
// entries alone; without a bounce it changes nothing.
void DesktopLiveMidiBounce::fillLiveMidiBounceRouting (audio::EngineMixState& mixState)
{
    if (! liveMidiBounce.has_value())
        return;

    // The count is limited to the array's capacity because it bounds the indexes used below.
    const auto count = std::clamp (mixState.audioTrackCount, 0, audio::engineAudioTrackCapacity);

    // The bounced track takes the instrument's return on its stereo pair, armed or not.
    for (int index = 0; index < count; ++index)
    {
        auto& entry = mixState.audioTracks[static_cast<std::size_t> (index)];

        if (entry.trackId != liveMidiBounce->trackId)
            continue;

        // The input is a pair starting at the stored channel: 2 means channels 2 and 3.
        entry.inputFirstChannel = liveMidiBounce->audioInputChannel;
        entry.inputChannelCount = 2;
        entry.inputEnabled = 1;
    }
}

} // namespace qo::desktop
