/*
 * Renders a selection of song items to a temporary audio file and brings that file back into the
 * project as a clip, on a new track or on a given lane. Both bounces take the same path: render,
 * open a project edit, import the file, mute or remove the sources, then commit. The render comes
 * before the edit is opened, so a failed render has no step to undo. Once an edit is open, each
 * way out either cancels or commits it.
 */
#include "desktop/render/TimelineBounces.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/AudioLaneOfTrack.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

namespace
{
    constexpr auto bounceFailed = "Bounce failed.";
} // namespace

TimelineBounces::TimelineBounces (Context contextToUse)
    : context (std::move (contextToUse))
{
}

// On failure the reason is both shown and stored in the outcome, so a caller just returns that
// outcome. On success the file passes to the caller, which has to delete it.
bool TimelineBounces::render (const TimelineBounceSelection& selection, juce::File& rendered,
                              TimelineBounceOutcome& outcome)
{
    runtime::TimelineBounceRenderRequest request;
    request.startTick = selection.startTick;
    request.endTick = selection.endTick;
    request.sequenceBlockIds = selection.sequenceBlockIds;
    request.padClipIds = selection.padClipIds;
    request.audioClipIds = selection.audioClipIds;
    request.midiClipIds = selection.midiClipIds;

    const auto result = context.session.renderTimelineBounceToTemporaryFile (context.engine, request);

    if (! result.success)
    {
        // A failed render may have written part of its file.
        result.file.deleteFile();
        outcome.error = result.error.isNotEmpty() ? result.error : juce::String (bounceFailed);
        showFailure (outcome.error);
        return false;
    }

    rendered = result.file;
    return true;
}

TimelineBounceOutcome TimelineBounces::bounceToNewTrack (const TimelineBounceSelection& selection)
{
    TimelineBounceOutcome outcome;
    juce::File rendered;

    // The range is tested first, so an empty one returns without a render, a message or an error
    // text.
    if (selection.startTick >= selection.endTick || ! render (selection, rendered, outcome))
        return outcome;

    auto& session = context.session;
    auto& engine = context.engine;
    context.edits.beginProjectEdit (newTrackStepName);
    std::uint64_t trackId = 0;

    // An id of 0 counts as a failure even when the call reports success, since the steps below
    // need a real track.
    if (! session.appendAudioTrack (engine, trackId, domain::AudioTrackChannelMode::stereo) || trackId == 0)
    {
        context.edits.cancelProjectEdit();
        rendered.deleteFile();
        outcome.error = "Could not create an audio track.";
        return outcome;
    }

    // The id is known only once the track exists. Track 12 and its clip are both named "BOUNCE
    // 12".
    const auto name = "BOUNCE " + juce::String (trackId);
    session.renameAudioTrack (trackId, name);
    const auto lane = findAudioLaneForTrack (engine.getArrangement(), trackId);
    // Only one target is passed: the track's lane when it has one, otherwise lane 0 with the track
    // id.
    const auto imported =
        session.addAudioClipFromFile (engine, rendered, selection.startTick, lane, lane == 0 ? trackId : 0, name);

    if (! imported.ok)
    {
        if (imported.message.isNotEmpty())
            showFailure (imported.message);

        // The track made above is taken out before the edit is cancelled, so a failed import does
        // not leave an empty track behind.
        session.removeAudioTrack (engine, trackId);
        context.edits.cancelProjectEdit();
        rendered.deleteFile();
        outcome.error = imported.message;
        return outcome;
    }

    // The bounce sounds instead of its sources: audio and MIDI clips fall silent. Pad clips and
    // blocks have no mute of their own and stay as they are.
    if (! selection.audioClipIds.empty())
        session.setAudioClipsMuted (engine, selection.audioClipIds, true);

    auto midiMuted = false;

    // The call stands left of `||` so that it runs for each id; the other way round, the first
    // success would skip the rest.
    for (const auto id : selection.midiClipIds)
        midiMuted = engine.getArrangement().setMidiClipMuted (id, true) || midiMuted;

    // MIDI mutes are set straight on the arrangement, so the session still has to commit them.
    // When none took effect, the commit and the rebuild are skipped.
    if (midiMuted)
    {
        session.commitSequencerEdit (engine, false);
        rebuildScheduleForSong();
    }

    context.edits.commitProjectEdit (newTrackStepName);
    rendered.deleteFile();

    outcome.bounced = true;
    outcome.audioTrackId = trackId;
    outcome.audioLaneId = imported.audioLaneId;
    outcome.audioClipId = imported.audioClipId;
    return outcome;
}

TimelineBounceOutcome TimelineBounces::bounceInPlace (const TimelineBounceSelection& selection,
                                                      std::uint64_t audioLaneId)
{
    TimelineBounceOutcome outcome;
    juce::File rendered;

    // The cheap tests stand before the render, so nothing is rendered when there is no lane to put
    // it on.
    if (selection.startTick >= selection.endTick || audioLaneId == 0 || ! render (selection, rendered, outcome))
        return outcome;

    auto& session = context.session;
    auto& engine = context.engine;
    context.edits.beginProjectEdit (inPlaceStepName);
    const auto imported =
        session.addAudioClipFromFile (engine, rendered, selection.startTick, audioLaneId, 0, "BOUNCE");
    // Deleted before the import's result is looked at, which covers both ways out.
    rendered.deleteFile();

    if (! imported.ok)
    {
        if (imported.message.isNotEmpty())
            showFailure (imported.message);

        context.edits.cancelProjectEdit();
        outcome.error = imported.message;
        return outcome;
    }

    auto& arrangement = engine.getArrangement();

    // The sources go only after the import succeeded; until then a failure leaves them in place.
    for (const auto id : selection.audioClipIds)
        arrangement.removeAudioClip (id);

    for (const auto id : selection.padClipIds)
        if (arrangement.findPadClip (id) != nullptr)
            arrangement.removePadClip (id);

    for (const auto id : selection.midiClipIds)
        arrangement.removeMidiClip (id);

    for (const auto id : selection.sequenceBlockIds)
        arrangement.removeSequenceBlock (id);

    // One commit covers the removals of all four kinds. It comes before the project edit is
    // closed, so they belong to the same undo step as the import.
    session.commitSequencerEdit (engine, false);
    rebuildScheduleForSong();
    context.edits.commitProjectEdit (inPlaceStepName);

    outcome.bounced = true;
    outcome.audioTrackId = imported.audioTrackId;
    outcome.audioLaneId = imported.audioLaneId;
    outcome.audioClipId = imported.audioClipId;
    return outcome;
}

void TimelineBounces::showFailure (const juce::String& message)
{
    if (context.showImportFailed != nullptr)
        context.showImportFailed (message);
}

// With a playback target other than the song, the timeline schedule is left as it is.
void TimelineBounces::rebuildScheduleForSong()
{
    if (context.session.getProject().activePlaybackTarget().isSong())
        context.engine.rebuildTimelineSchedule();
}

} // namespace qo::desktop
