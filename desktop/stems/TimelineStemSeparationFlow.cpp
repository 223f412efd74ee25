/*
 * Runs one stem separation of selected timeline audio from start to import. start checks the
 * request, takes the service, captures the audio on the message thread and hands rendering and
 * separation to the worker. Progress and completion come back through applyProgress and complete,
 * and complete imports the tracks as a single project edit. The job record, status line and card
 * are updated side by side, so each way a run can end has to settle all three. Cancelling only
 * asks; the run still ends in complete.
 */
#include "desktop/stems/TimelineStemSeparationFlow.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/AudioLaneOfTrack.h"
#include "desktop/mcp/JsonArrays.h"
#include "desktop/stems/DesktopAiStemSeparationOverlay.h"
#include "desktop/stems/StemTargets.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "runtime/ProjectSession.h"
#include "runtime/render/CapturedSourceRenders.h"

namespace qo::desktop
{

using Service = runtime::LalalAiStemSeparationService;

// What one run must remember until it completes, shared by the worker and the completion callback.
// The selection, names and expected generation are copies taken at the start, so later changes to
// the selection do not affect the import.
struct TimelineStemSeparationFlow::Work : StemSeparationWork
{
    juce::String jobId;
    TimelineBounceSelection selection;
    ui::StemSeparationTarget target{};
    bool importBackTrack = true;
    int expectedGeneration = -1;
    std::uint64_t sourceTrackId = 0;
    juce::String sourceTrackName;
};

// The generation callback refers to the session through the member `context`, because the
// parameter has been moved from by then. `context` must therefore be initialised before `jobs`.
TimelineStemSeparationFlow::TimelineStemSeparationFlow (StemSeparationContext contextToUse,
                                                        DesktopAiStemSeparationOverlay& overlayToUse)
    : context (std::move (contextToUse))
    , overlay (overlayToUse)
    , jobs ([&session = context.session] { return static_cast<int> (session.getModelGeneration()); })
{
}

// Takes the output route of the first selected clip that is found on a lane with a route. When the
// clips lie on several tracks, that one stands as the source for all of them; 0 means none was
// found.
std::uint64_t TimelineStemSeparationFlow::sourceAudioTrackId (const TimelineBounceSelection& selection) const
{
    const auto& arrangement = context.engine.getArrangement();

    for (const auto clipId : selection.audioClipIds)
        if (const auto* clip = arrangement.findAudioClip (clipId))
            if (const auto* lane = arrangement.findAudioLane (clip->audioLaneId);
                lane != nullptr && lane->outputRouteId != 0)
                return lane->outputRouteId;

    return 0;
}

// A track that is missing or has a blank name becomes "AUDIO 7" for id 7, and plain "AUDIO" for id
// 0.
juce::String TimelineStemSeparationFlow::sourceTrackName (std::uint64_t audioTrackId) const
{
    if (const auto* track = context.session.findAudioTrack (audioTrackId))
        if (const auto name = juce::String (track->name()).trim(); name.isNotEmpty())
            return name;

    return audioTrackId == 0 ? juce::String ("AUDIO") : "AUDIO " + juce::String (audioTrackId);
}

// For label VOCAL, track "Lead" and two clips the result is "Separate VOCAL for LEAD clips".
juce::String TimelineStemSeparationFlow::makeUndoName (const juce::String& label, const juce::String& trackName,
                                                       std::size_t clipCount)
{
    const auto name = trackName.trim().toUpperCase();
    return "Separate " + label + " for " + (name.isNotEmpty() ? name : juce::String ("AUDIO")) +
           (clipCount == 1 ? " clip" : " clips");
}

// Only showRunning takes the stem's label, so it is called before the result, even though nothing
// is running.
void TimelineStemSeparationFlow::reportStartFailure (const juce::String& label, const juce::String& text)
{
    context.showStatus (text, true);
    overlay.showRunning (label, text);
    overlay.showResult (text, true);
}

TimelineStemSeparationFlow::StartResult TimelineStemSeparationFlow::start (const TimelineBounceSelection& selection,
                                                                           ui::StemSeparationTarget target,
                                                                           bool importBackTrack, int expectedGeneration)
{
    StartResult outcome;
    const auto label = stemSeparationTargetLabel (target);
    // The source track is looked up before any check, so that a refused job records it too.
    StemSeparationJobSubject subject{selection, target, importBackTrack, expectedGeneration, 0, {}};
    subject.sourceAudioTrackId = static_cast<std::int64_t> (sourceAudioTrackId (selection));
    subject.sourceAudioTrackName = sourceTrackName (static_cast<std::uint64_t> (subject.sourceAudioTrackId));

    // Needs a range of positive length and at least one audio clip. This refusal shows in the
    // status line only, while a missing key also brings up the card.
    if (selection.startTick >= selection.endTick || selection.audioClipIds.empty())
    {
        outcome.message = "Select an audio clip or audio-track range before separating stems.";
        outcome.jobId = jobs.recordRejected (subject, outcome.message);
        context.showStatus (outcome.message, true);
        return outcome;
    }

    const auto key = context.loadKey();

    if (key.isEmpty())
    {
        outcome.message = "Enter a LALAL.AI license key before separating " + label + ".";
        outcome.jobId = jobs.recordRejected (subject, outcome.message);
        reportStartFailure (label, outcome.message);
        return outcome;
    }

    // A busy service records no new job, because that would replace the record of the one still
    // running. The caller gets the current job's id instead, which is empty when there is none.
    // Once the hold is taken, each later end must go through endStemSeparationWork.
    if (! context.holdService())
    {
        outcome.jobId = jobs.currentJobId();
        outcome.message = "A LALAL.AI operation is already running.";
        context.showStatus (outcome.message, true);
        return outcome;
    }

    const auto rendering = "Rendering source WAV for " + label + " separation...";
    outcome.jobId = jobs.begin (subject, rendering);
    context.setControlsEnabled (false);
    context.showStatus (rendering, false);
    overlay.showRunning (label, "Rendering source WAV...");
    // Clears a cancel left from an earlier run before the worker starts, so that it cannot stop
    // this one.
    context.service.clearCancelRequest();

    runtime::TimelineBounceRenderRequest bounce;
    bounce.startTick = selection.startTick;
    bounce.endTick = selection.endTick;
    bounce.sequenceBlockIds = selection.sequenceBlockIds;
    bounce.padClipIds = selection.padClipIds;
    bounce.audioClipIds = selection.audioClipIds;
    bounce.forceSelectionAudible = true;
    // Captured here, rendered on the stem worker (where CANCEL stops it): a long selection must
    // not hold the message thread.
    auto captured = runtime::captureTimelineBounce (context.session, context.engine, bounce);

    auto work = std::make_shared<Work>();
    work->jobId = outcome.jobId;
    work->selection = selection;
    work->target = target;
    work->importBackTrack = importBackTrack;
    work->expectedGeneration = expectedGeneration;
    work->sourceTrackId = static_cast<std::uint64_t> (subject.sourceAudioTrackId);
    work->sourceTrackName = subject.sourceAudioTrackName;
    // The callbacks take the id by value because `outcome` is gone by the time they run. The
    // completion callback also holds `work`, which keeps it alive until then.
    const auto jobId = outcome.jobId;
    const auto failure = startStemSeparation (
        context, work,
        [source = std::move (captured)] (const std::function<bool()>& stopped)
        { return runtime::renderTimelineBounceSource (source, stopped); },
        "lalal-stems-", "Could not render the selected audio for LALAL.AI.", target, key,
        [this, jobId] (const Service::Progress& progress) { applyProgress (jobId, progress); },
        [this, work] { complete (work); });

    // An empty text means the run has started. Otherwise the completion will not do the tidying,
    // so the work, job, status and card are all settled here.
    if (failure.isNotEmpty())
    {
        endStemSeparationWork (context, *work);
        jobs.finish (outcome.jobId, "failed", failure, 0);
        outcome.message = failure;
        reportStartFailure (label, failure);
        return outcome;
    }

    outcome.accepted = outcome.started = true;
    outcome.message = "LALAL.AI " + label + " separation started.";
    // The two -1 values mean that no progress is known yet, as in a fresh job record.
    jobs.update (outcome.jobId, "running", "processing", outcome.message, -1.0, -1);
    context.showStatus (outcome.message, false);
    return outcome;
}

void TimelineStemSeparationFlow::applyProgress (const juce::String& jobId, const Service::Progress& progress)
{
    // The job decides the text: after a cancel it answers with its cancelling text, so a late
    // progress report does not overwrite that on the status line or card.
    const auto text = jobs.applyProgress (jobId, progress);
    context.showStatus (text, false);
    overlay.setProgress (text, progress.fraction);
}

// Ends the run in one of three ways: nothing usable came back, the project moved on, or the tracks
// are imported. Each path calls deleteUpload and then endStemSeparationWork before it finishes the
// job.
void TimelineStemSeparationFlow::complete (const std::shared_ptr<Work>& work)
{
    const auto& result = work->result;
    const auto label = stemSeparationTargetLabel (work->target);
    // A result the service delivered but we do not import would stay at the service: every end
    // but a failed run (which the client cleans up itself) deletes it there.
    const auto deleteUpload = [this, &work]
    {
        if (work->result.success)
            deleteUploadedStemSource (context, work->request.key, work->result.sourceId);
    };

    // A successful result without tracks fails as well, but its upload is still deleted because
    // `success` is set.
    if (! result.success || result.tracks.empty())
    {
        const auto text = stemSeparationFailureMessage (result, label);
        deleteUpload();
        endStemSeparationWork (context, *work);
        // A cancel was asked for, so its text is not shown as an error.
        context.showStatus (text, ! result.cancelled);
        overlay.showResult (text, ! result.cancelled);
        jobs.finish (work->jobId, result.cancelled ? "cancelled" : "failed", text, 0);
        return;
    }

    // A negative expected generation turns this check off. Otherwise any change during the run
    // refuses the import: a job expecting 12 is rejected if the session is now at 13. The job
    // class counts the word "rejected" as a failure.
    if (work->expectedGeneration >= 0 && work->expectedGeneration != context.session.getModelGeneration())
    {
        const juce::String text (
            "Project changed while LALAL.AI stem separation was running; re-read state and retry.");
        deleteUpload();
        endStemSeparationWork (context, *work);
        context.showStatus (text, true);
        overlay.showResult (text, true);
        jobs.finish (work->jobId, "rejected", text, 0);
        return;
    }

    juce::String error;
    const auto imported = importTracks (*work, error);
    deleteUpload();
    endStemSeparationWork (context, *work);

    // The error text decides the outcome, not the count, since importTracks can return a count
    // above zero along with an error.
    if (error.isEmpty())
    {
        const auto text = "Imported " + juce::String (imported) + " LALAL.AI stem tracks.";
        context.showStatus (text, false);
        overlay.showResult (text, false);
        overlay.dismiss();
        jobs.finish (work->jobId, "succeeded", text, imported);
        return;
    }

    context.showStatus (error, true);
    overlay.showResult (error, true);
    jobs.finish (work->jobId, "failed", error, imported);
}

// Adds one track and clip for each wanted result inside a single project edit, which is either
// committed whole or reverted. `error` must be empty on entry, because any text in it is taken as
// a failure at the end.
int TimelineStemSeparationFlow::importTracks (const Work& work, juce::String& error)
{
    auto& session = context.session;
    auto& engine = context.engine;
    auto& edits = context.edits;
    const auto label = stemSeparationTargetLabel (work.target);
    const auto undoName = makeUndoName (label, work.sourceTrackName, work.selection.audioClipIds.size());

    // If the edit cannot begin, return without reverting: the active edit belongs to someone else.
    if (! beginStemImportEdit (edits, undoName))
    {
        error = "A project edit is already active.";
        return 0;
    }

    std::vector<const Service::Track*> collected;

    // The requested stem comes first; the others are kept only when the back track was asked for.
    for (const auto* track : orderStemResultTracks (work.target, work.result.tracks))
        if (work.importBackTrack || isRequestedStemTrack (work.target, *track))
            collected.push_back (track);

    auto imported = 0;
    // Each new track is added relative to the one before it. With source track 5, the first call
    // gets 5, and if that creates track 9 the second call gets 9.
    auto previousTrackId = work.sourceTrackId;

    // The loop then has nothing to do, and the error leads to the revert below.
    if (collected.empty())
        error = "LALAL.AI did not return a downloadable " + label + " track.";

    for (const auto* track : collected)
    {
        if (! track->file.existsAsFile())
        {
            error = "Downloaded LALAL.AI track is missing.";
            break;
        }

        const auto name = makeStemResultName (work.sourceTrackName, work.target, *track);
        std::uint64_t newTrackId = 0;
        // Without a source track there is nothing to place the first result by, so it is appended;
        // later ones then follow it.
        const auto added =
            previousTrackId != 0
                ? session.addAudioTrack (engine, previousTrackId, newTrackId, domain::AudioTrackChannelMode::stereo)
                : session.appendAudioTrack (engine, newTrackId, domain::AudioTrackChannelMode::stereo);

        if (! added || newTrackId == 0)
        {
            error = "Could not create an audio track for a LALAL.AI result.";
            break;
        }

        session.renameAudioTrack (newTrackId, name);
        const auto lane = findAudioLaneForTrack (engine.getArrangement(), newTrackId);
        // Every result starts at the selection's first tick, so it lines up with the audio it was
        // made from. If the new track has no lane yet, the track id is passed in its place.
        const auto clip = session.addAudioClipFromFile (engine, track->file, work.selection.startTick, lane,
                                                        lane == 0 ? newTrackId : 0, name);

        if (! clip.ok)
        {
            error =
                clip.message.isNotEmpty() ? clip.message : juce::String ("Could not import a LALAL.AI result track.");
            break;
        }

        previousTrackId = newTrackId;
        ++imported;
    }

    // One failed track undoes those already added, so the project never keeps half a separation.
    if (error.isNotEmpty() || imported < static_cast<int> (collected.size()))
    {
        edits.revertProjectEdit();

        if (error.isEmpty())
            error = "Could not import LALAL.AI result tracks.";

        return imported;
    }

    // The source clips are muted only after all results are in, so they do not sound on top of
    // their stems. Doing it before the commit puts the mute in the same edit as the new tracks.
    session.setAudioClipsMuted (engine, work.selection.audioClipIds, true);
    edits.commitProjectEdit (undoName);
    return imported;
}

void TimelineStemSeparationFlow::cancel()
{
    // The pad flow uses the same client, so without this test a cancel with no timeline job
    // running could stop a pad separation.
    if (! jobs.isRunning ({}))
        return;

    // Marked before the client is told, so progress that still arrives already gets the cancelling
    // text. The service stays held until complete runs.
    jobs.markCancelling();
    context.service.requestCancel();
    const juce::String text ("Cancelling LALAL.AI separation...");
    context.showStatus (text, false);
    overlay.setProgress (text, -1.0);
}

juce::var TimelineStemSeparationFlow::cancelJob (const juce::String& jobId)
{
    // Read before cancelling and used for the answer, so "running" and "cancelRequested" tell
    // whether this call found a job to cancel. The job itself may still be winding down.
    const auto wasRunning = jobs.isRunning (jobId);

    if (wasRunning)
        cancel();

    auto answer = jobs.toJson (jobId);

    if (auto* object = answer.getDynamicObject())
    {
        object->setProperty ("running", wasRunning);
        object->setProperty ("cancelRequested", wasRunning);

        // An unknown id keeps the message toJson gave it, since saying that no job is running
        // would hide the wrong id.
        if (! wasRunning && answer["status"].toString() != "unknown")
            object->setProperty ("message", "No LALAL.AI stem separation job is running.");
    }

    return answer;
}

juce::var TimelineStemSeparationFlow::separateTimelineStem (const juce::String& stemId,
                                                            const runtime::TimelineBounceRenderRequest& request,
                                                            bool importBackTrack, int expectedGeneration)
{
    const auto target = stemSeparationTargetFromLalalStemId (stemId);
    auto answer = new juce::DynamicObject();
    // The var takes shared ownership of the object at once, so the early return below does not
    // leak it; `answer` stays usable while `result` lives.
    const juce::var result (answer);

    if (! target)
    {
        answer->setProperty ("ok", false);
        answer->setProperty ("error", "Unknown LALAL.AI stem id: " + stemId);
        return result;
    }

    // Only the range and the audio clips are taken over; sequence blocks and pad clips in the
    // request are left out of the separation.
    TimelineBounceSelection selection;
    selection.startTick = request.startTick;
    selection.endTick = request.endTick;
    selection.audioClipIds = request.audioClipIds;
    const auto started = start (selection, *target, importBackTrack, expectedGeneration);
    const auto keyConfigured = context.loadKey().isNotEmpty();

    // "ok" says only that the stem id was understood. A refused start also answers true here, and
    // "accepted" and "started" tell the difference.
    answer->setProperty ("ok", true);
    answer->setProperty ("jobId", started.jobId);
    answer->setProperty ("modelGeneration", static_cast<int> (context.session.getModelGeneration()));
    answer->setProperty ("stem", lalalStemIdForTarget (*target));
    answer->setProperty ("stemLabel", stemSeparationTargetLabel (*target));
    answer->setProperty ("audioClipIds", jsonArrayOf (selection.audioClipIds,
                                                      [] (std::uint64_t id) { return juce::var (jsonId (id)); }));
    answer->setProperty ("startTick", static_cast<juce::int64> (selection.startTick));
    answer->setProperty ("endTick", static_cast<juce::int64> (selection.endTick));
    answer->setProperty ("importBackTrack", importBackTrack);
    answer->setProperty ("expectedGeneration", expectedGeneration);
    answer->setProperty ("licenseKeyConfigured", keyConfigured);
    answer->setProperty ("processingImplemented", true);
    answer->setProperty ("accepted", started.accepted);
    answer->setProperty ("started", started.started);
    // This "status" holds the message text; the status word, such as "running", is inside "job".
    answer->setProperty ("status", started.message);
    answer->setProperty ("job", jobs.toJson (started.jobId));
    return result;
}

} // namespace qo::desktop
