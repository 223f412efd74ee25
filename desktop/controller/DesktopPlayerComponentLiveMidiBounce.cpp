/*
 * Decides whether a timeline selection needs a live bounce or the ordinary one, and carries the
 * live one from start to commit or rollback. The plan is computed without changing anything; the
 * start then opens an owned edit, adds the track and fills liveMidiBounce, the state shared by the
 * other steps. While that is set, the update method watches for the end, the routing method feeds
 * the instrument's input to the new track, and a finished recording is claimed for it. Finish and
 * cancel both clear it, restore the arms and loop, and close the owned edit.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/settings/DesktopSettingChanges.h"

#include "audio/devices/InputSourceIds.h"
#include "desktop/chrome/DesktopTransportFooter.h"
#include "desktop/render/DraggedAudioRenders.h"
#include "desktop/render/TimelineBounces.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "sequencer/TickRules.h"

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

    // Global pad indices count from 0, while groups and pads count from 1. Index 0 is group 1, pad
    // 1, and index padsPerGroup is group 2, pad 1.
    domain::PadTrackId padOfGlobalIndex (int globalPadIndex)
    {
        return domain::PadTrackId::fromGroupAndPad (
            static_cast<std::uint16_t> (globalPadIndex / sequencer::padsPerGroup + 1),
            static_cast<std::uint16_t> (globalPadIndex % sequencer::padsPerGroup + 1));
    }

    // Milliseconds times beats per minute over 60000 gives quarter notes: 500 ms at 120 BPM is 500
    // * 120 / 60000 = 1, so exactly ticksPerQuarterNote ticks. A latency or tempo of zero or less
    // gives 0, meaning no compensation.
    sequencer::Tick latencyTicks (double latencyMs, double tempo)
    {
        if (latencyMs <= 0.0 || tempo <= 0.0)
            return 0;

        return static_cast<sequencer::Tick> (
            std::llround (latencyMs * tempo * static_cast<double> (sequencer::ticksPerQuarterNote) / 60000.0));
    }
} // namespace

//==============================================================================
void DesktopPlayerComponent::Impl::wireLiveMidiBounce (DesktopTimelineWorkspace& page)
{
    auto& area = page.getTrackArea();
    // Wiring again replaces this object. The callback below reaches it through the controller at
    // call time, so it uses the current one.
    timelineBounces = std::make_unique<TimelineBounces> (TimelineBounces::Context{
        session, engine, editTransactions, [this] (const juce::String& message) { showAudioImportFailed (message); }});
    dragExports->setRenderer ([this] (const juce::var& description)
                              { return renderDraggedAudio (session, engine, description, true); });
    area.onBounceToNewTrack = [this] (const TimelineBounceSelection& selection)
    { bounceTimelineSelectionToNewTrack (selection); };
    area.canBounceSelectionToNewTrack = nullptr;
    area.onBounceHere = [this] (const TimelineBounceSelection& selection, std::uint64_t laneId)
    { timelineBounces->bounceInPlace (selection, laneId); };
}

// Sorts the selection into instrument pads and everything else without touching the project.
// Problems are returned in the plan's error rather than shown, which leaves the caller to decide
// how to report them.
DesktopPlayerComponent::Impl::LiveMidiBouncePlan
DesktopPlayerComponent::Impl::planLiveMidiBounce (const TimelineBounceSelection& selection) const
{
    const auto& arrangement = engine.getArrangement();
    // A copy, so the clips of selected sequence blocks can be merged in and judged together with
    // directly selected ones.
    auto padClipIds = selection.padClipIds;
    juce::String missing;

    for (const auto blockId : selection.sequenceBlockIds)
    {
        // Only the first missing item sets the message. Blocks are looked up before pad clips, so
        // a missing block outranks a missing clip.
        if (const auto* block = arrangement.findSequenceBlock (blockId))
            padClipIds.insert (block->padClipIds.begin(), block->padClipIds.end());
        else if (missing.isEmpty())
            missing = text::blockMissing;
    }

    // A set of pads, not clips: five clips of the same instrument pad still count as one pad.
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

        const auto* pad = session.findPadTrack (padOfGlobalIndex (clip->globalPadIndex));

        if (pad != nullptr && pad->midiInstrumentSource().has_value())
            instrumentPads.insert (clip->globalPadIndex);
        else
            otherContent = true;
    }

    LiveMidiBouncePlan request;

    // Without an instrument pad the plan goes back as constructed, and any missing item noted
    // above is not reported from here; the caller passes such a selection to the ordinary bounce.
    if (instrumentPads.empty())
        return request;

    request.liveBounce = true;
    request.globalPadIndex = *instrumentPads.begin();
    request.pad = padOfGlobalIndex (request.globalPadIndex);
    // Not null here, because an index enters instrumentPads only after its pad was found with an
    // instrument source.
    const auto* pad = session.findPadTrack (request.pad);
    const auto source = pad->midiInstrumentSource().value_or (domain::MidiInstrumentSource{});
    request.audioInputFirstChannel = source.audioInputFirstChannel;
    request.latencyCompensationMs = source.latencyCompensationMs;
    request.insertChain = pad->insertChain();

    // The first matching problem wins. Two instrument pads selected along with an audio clip
    // report the one-pad limit, not the mixed selection. Missing items come last, as they matter
    // only once the pad itself can be bounced.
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

void DesktopPlayerComponent::Impl::bounceTimelineSelectionToNewTrack (const TimelineBounceSelection& selection)
{
    const auto request = planLiveMidiBounce (selection);

    if (! request.liveBounce)
    {
        timelineBounces->bounceToNewTrack (selection);
        return;
    }

    if (request.error.isNotEmpty())
        showAudioImportFailed (request.error);
    else
        startLiveMidiBounceToNewTrack (selection, request, nullptr);
}

//==============================================================================
bool DesktopPlayerComponent::Impl::startLiveMidiBounceToNewTrack (const TimelineBounceSelection& selection,
                                                                  const LiveMidiBouncePlan& request,
                                                                  juce::String* error)
{
    using State = runtime::ProjectSession::TransportState;

    // Reports one failure both ways, through the optional error pointer and the problem overlay.
    // It rolls nothing back, so a caller that has already opened the edit must cancel it first.
    const auto refuse = [this, error] (const juce::String& message)
    {
        if (error != nullptr)
            *error = message;

        showAudioImportFailed (message);
        return false;
    };

    // The checks from here to the MIDI output come before the edit is opened, so refusing in any
    // of them leaves the project unchanged.
    if (liveMidiBounce.has_value() || timelineInputRecorder->isRecording())
        return refuse (text::alreadyActive);

    const auto state = session.getTransportState();

    // Session and engine are both asked, since a count-in is tracked by the engine and has its own
    // query.
    if (state == State::playing || state == State::recording || engine.isPlaying() || engine.isCountInActive())
        return refuse (text::stopPlayback);

    auto* device = deviceManager->getCurrentAudioDevice();

    if (device == nullptr || device->getCurrentSampleRate() <= 0.0)
        return refuse (text::noDevice);

    const auto* pad = session.findPadTrack (request.pad);
    const auto source = pad != nullptr ? pad->midiInstrumentSource() : std::nullopt;

    if (! source.has_value() ||
        ! midiOutputs->ensureOutputOpen (juce::String::fromUTF8 (source->midiOutputIdentifier.c_str())))
        return refuse (text::noMidiOutputOpened);

    // Owned: edits made while the bounce plays join the step instead of closing it.
    const auto owner = editTransactions.beginOwnedProjectEdit (bounceStepName);
    std::uint64_t trackId = 0;

    // A track id of 0 counts as failure even if the call reports success, because 0 stands for no
    // track in the later steps.
    if (! session.appendAudioTrack (engine, trackId, domain::AudioTrackChannelMode::stereo) || trackId == 0)
    {
        editTransactions.cancelOwnedProjectEdit (owner);
        return refuse (text::noTrack);
    }

    const auto trackName = "BOUNCE " + juce::String (trackId);
    session.renameAudioTrack (trackId, trackName);

    // The copy runs on its own: new insert ids and new plug-in instances, as a duplicate's do.
    auto chain = request.insertChain;

    for (auto& insert : chain)
    {
        insert.id = domain::makeInsertEffectId();

        if (insert.isExternalPlugin())
            insert.plugin.sharedInstanceId = domain::makeInsertEffectId();
    }

    if (! chain.empty())
        session.setAudioTrackInsertChain (trackId, std::move (chain));

    const auto tempo = engine.getTempoBpm();
    const auto latency = latencyTicks (request.latencyCompensationMs, tempo);

    LiveMidiBounceState bounce;
    bounce.selection = selection;
    bounce.pad = request.pad;
    bounce.globalPadIndex = request.globalPadIndex;
    bounce.audioInputChannel = std::max (request.audioInputFirstChannel, 0);
    bounce.latencyCompensationMs = request.latencyCompensationMs;
    // Recording covers the selection widened by the latency on both sides. With 480 ticks of
    // latency, a selection from 1920 to 3840 records from 1440 to 4320; one starting at 100 would
    // begin at -380 and is held at 0.
    bounce.recordStartTick = std::max<sequencer::Tick> (0, selection.startTick - latency);
    bounce.recordEndTick = selection.endTick + latency;
    bounce.trackId = trackId;
    bounce.laneId = findTimelineTrack (trackId);
    bounce.trackName = trackName;
    // Arms and loop are read before the code below changes them, because restoreStateBeforeBounce
    // puts back exactly what is stored here.
    bounce.armedBefore = armedTimelineTracks();
    bounce.songLoopWasOn = engine.isSongLoopEnabled();
    bounce.editOwner = owner;
    // Must be set before the transport is touched: cancelLiveMidiBounce returns at once when there
    // is no state, so a failed start could not be undone without it.
    liveMidiBounce = bounce;

    session.setActivePlaybackTarget (domain::PlaybackTarget::song());
    engine.selectTimelinePlaybackTarget();

    if (bounce.songLoopWasOn)
        setSongLoopForBounce (false);

    // The new track alone records, from the instrument's input.
    auto& recording = *transportRecording;

    for (const auto armed : bounce.armedBefore)
        if (recording.timeline.setTrackArmed != nullptr)
            recording.timeline.setTrackArmed (armed, false);

    if (settingChanges->getTimelineSettingsLink().setTrackInputSource != nullptr)
        settingChanges->getTimelineSettingsLink().setTrackInputSource (
            trackId, audio::deviceSourcePrefix + juce::String (bounce.audioInputChannel));

    if (recording.timeline.clearMidiInputTrack != nullptr)
        recording.timeline.clearMidiInputTrack();

    if (recording.timeline.setTrackArmed != nullptr)
        recording.timeline.setTrackArmed (trackId, true);

    // The song playhead stays put on the record start until the transport moves it.
    engineSync.setPlayheadHold (true);
    engine.locateToTick (bounce.recordStartTick);
    syncAudioEngineNow (false, false);

    // toggleRecord switches the state, so it is called only when the session is not already armed.
    if (session.getTransportState() != State::recordArmed)
        session.toggleRecord();

    // The engine starts at the record start before the session's transport does; the session's
    // resulting state then tells whether recording really began.
    engine.playFromTick (bounce.recordStartTick);
    recording.setTimelinePlayheadIdle (false);
    session.startTransport();

    if (session.getTransportState() != State::recording)
    {
        // Both transports are stopped before the rollback removes the track. The refuse helper is
        // not used here because the cancel already shows the message, and the user would see it
        // twice.
        engine.stop();
        session.stopTransport();
        cancelLiveMidiBounce (text::noPlayback);

        if (error != nullptr)
            *error = text::noPlayback;

        return false;
    }

    return true;
}

// The loop is changed directly on the engine, so the footer's buttons, when there is a footer,
// have to be told to refresh.
void DesktopPlayerComponent::Impl::setSongLoopForBounce (bool on)
{
    engine.setSongLoopEnabled (on);

    if (transportFooterView != nullptr)
        transportFooterView->refreshButtons();
}

// Does nothing without a bounce, so it can be called at any time. Reaching recordEndTick, which
// includes the latency tail, goes through the ordinary stop handling instead of finishing the
// bounce here.
void DesktopPlayerComponent::Impl::updateLiveMidiBounce()
{
    if (! liveMidiBounce.has_value())
        return;

    if (engine.isPlaying())
    {
        if (engine.getPlayheadTick() >= liveMidiBounce->recordEndTick)
            transportRecording->handleStopButton();

        return;
    }

    // All three must be idle before the bounce is given up. A count-in has yet to start recording,
    // and a recorder still running has takes to hand over.
    if (session.getTransportState() == runtime::ProjectSession::TransportState::stopped && ! engine.isCountInActive() &&
        ! timelineInputRecorder->isRecording())
        cancelLiveMidiBounce (text::stoppedBeforeRecording);
}

// Shared by finish and cancel. It takes the state as a parameter because both have already cleared
// liveMidiBounce when they call it.
void DesktopPlayerComponent::Impl::restoreStateBeforeBounce (const LiveMidiBounceState& bounce)
{
    if (engine.isSongLoopEnabled() != bounce.songLoopWasOn)
        setSongLoopForBounce (bounce.songLoopWasOn);

    transportRecording->restoreArmedTracks (bounce.armedBefore);
    engineSync.setPlayheadHold (false);
}

void DesktopPlayerComponent::Impl::cancelLiveMidiBounce (const juce::String& message)
{
    if (! liveMidiBounce.has_value())
        return;

    // Copied and cleared first, so anything called below that checks for a bounce finds none, and
    // a second cancel does nothing.
    const auto bounce = *liveMidiBounce;
    liveMidiBounce.reset();

    // Takes from a recorder still running are discarded along with their files, since no clip will
    // be made from them.
    if (timelineInputRecorder->isRecording())
        for (const auto& take : timelineInputRecorder->stop().takes)
            juce::File (juce::String::fromUTF8 (take.filePath.c_str())).deleteFile();

    restoreStateBeforeBounce (bounce);

    // The track goes while the owned edit is still open, and only then is the edit cancelled. The
    // lookup covers a track that has already been removed.
    if (bounce.trackId != 0 && session.findAudioTrack (bounce.trackId) != nullptr)
        session.removeAudioTrack (engine, bounce.trackId);

    editTransactions.cancelOwnedProjectEdit (bounce.editOwner);
    syncAudioEngineNow (true, true);

    if (message.isNotEmpty())
        showAudioImportFailed (message);
}

// True means the bounce has consumed the result, including when it ended in a cancel. False leaves
// the result untouched for the caller's normal handling.
bool DesktopPlayerComponent::Impl::handOverRecordingToLiveMidiBounce (TimelineRecordingResult& result)
{
    if (! liveMidiBounce.has_value())
        return false;

    finishLiveMidiBounce (result);
    return true;
}

void DesktopPlayerComponent::Impl::finishLiveMidiBounce (TimelineRecordingResult& result)
{
    // The take lands on the new track at the selection's start, trimmed to the selection past
    // the latency; the instrument pad and the selection's audio clips fall silent so the bounce
    // does not double them; then arms, loop and step close.
    if (! result.hasAudio)
    {
        // Stopped before a frame came back from the instrument: nothing to keep.
        for (const auto& recorded : result.takes)
            juce::File (juce::String::fromUTF8 (recorded.filePath.c_str())).deleteFile();

        // This has to run while liveMidiBounce is still set, as the cancel reads the track and
        // edit owner from it; hence the empty case comes before the reset below.
        cancelLiveMidiBounce (text::stoppedBeforeRecording);
        return;
    }

    const auto bounce = *liveMidiBounce;
    liveMidiBounce.reset();
    restoreStateBeforeBounce (bounce);

    const RecordedTimelineTake* take = nullptr;

    // Takes of other tracks are not imported; their files are deleted with the rest below.
    for (const auto& recorded : result.takes)
        if (recorded.trackId == bounce.trackId)
            take = &recorded;

    auto succeeded = false;

    if (take != nullptr)
    {
        // The lane found at the start is the destination. The track id is passed only when that
        // lane is 0, otherwise 0 goes in its place, so just one of the two names the target.
        const auto imported = session.addAudioClipFromFile (
            engine, juce::File (juce::String::fromUTF8 (take->filePath.c_str())), bounce.selection.startTick,
            bounce.laneId, bounce.laneId == 0 ? bounce.trackId : 0, bounce.trackName);

        if (imported.ok)
        {
            // A pad that is already muted is left as it is, so no mix change is made for it.
            if (const auto* pad = session.findPadTrack (bounce.pad); pad != nullptr && ! pad->mix().muted)
            {
                auto mix = pad->mix();
                mix.muted = true;
                session.setPadTrackMix (bounce.pad, mix);
            }

            if (! bounce.selection.audioClipIds.empty())
                session.setAudioClipsMuted (engine, bounce.selection.audioClipIds, true);

            // Start, length and latency, taken from the selection and not from the wider recorded
            // range: 1920 to 3840 gives start 1920 and length 1920.
            const DesktopTransportRecording::BounceRange range{bounce.selection.startTick,
                                                               bounce.selection.endTick - bounce.selection.startTick,
                                                               static_cast<double> (bounce.latencyCompensationMs)};

            // The sequencer edit is committed only when the trim returns true. Success below
            // depends on the import alone.
            if (transportRecording->trimLiveBounceClip (imported.audioClipId, range,
                                                        {result.totalSamples, result.sampleRate}))
                session.commitSequencerEdit (engine, false);

            succeeded = true;
        }
        else if (imported.message.isNotEmpty())
        {
            showAudioImportFailed (imported.message);
        }
    }

    for (const auto& recorded : result.takes)
        juce::File (juce::String::fromUTF8 (recorded.filePath.c_str())).deleteFile();

    // Either branch closes the owned edit opened at the start, which must not stay open after the
    // bounce. On failure the new track is removed first, if it still exists.
    if (succeeded)
    {
        editTransactions.commitOwnedProjectEdit (bounce.editOwner, bounceStepName);
    }
    else
    {
        if (session.findAudioTrack (bounce.trackId) != nullptr)
            session.removeAudioTrack (engine, bounce.trackId);

        editTransactions.cancelOwnedProjectEdit (bounce.editOwner);
    }

    syncAudioEngineNow (true, true);
}

// Adjusts a mix state supplied by the caller. Without a bounce it is left exactly as it came in.
void DesktopPlayerComponent::Impl::fillLiveMidiBounceRouting (audio::EngineMixState& mixState)
{
    if (! liveMidiBounce.has_value())
        return;

    // Keeps the loop inside the fixed track array even if the count is negative or above its
    // capacity.
    const auto count = std::clamp (mixState.audioTrackCount, 0, audio::engineAudioTrackCapacity);

    // The bounced track takes the instrument's return on its stereo pair, armed or not.
    for (int index = 0; index < count; ++index)
    {
        auto& entry = mixState.audioTracks[static_cast<std::size_t> (index)];

        // Tracks are matched by id, because an entry's index says nothing about which track it
        // holds.
        if (entry.trackId != liveMidiBounce->trackId)
            continue;

        // The first channel was raised to at least 0 when the bounce started. With first channel
        // 2, the pair is channels 2 and 3.
        entry.inputFirstChannel = liveMidiBounce->audioInputChannel;
        entry.inputChannelCount = 2;
        entry.inputEnabled = 1;
    }
}

} // namespace qo::desktop
