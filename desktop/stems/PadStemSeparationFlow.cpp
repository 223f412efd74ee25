/*
 * Splits one pad's sound into two stems and loads them into two empty pads of its group. `request`
 * checks what it needs, claims the stem service, captures the pad on the message thread and leaves
 * the render and the service run to the stem worker; `complete` then runs back on the message
 * thread. Once the service is claimed, every path has to pass through `endStemSeparationWork`, or
 * later separations stay locked out. The project can change while the worker runs, so `complete`
 * checks the target pads again before `importPads` edits anything.
 */
#include "desktop/stems/PadStemSeparationFlow.h"

#include "desktop/stems/StemTargets.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "runtime/ProjectSession.h"
#include "runtime/render/CapturedSourceRenders.h"

namespace qo::desktop
{

using Service = runtime::LalalAiStemSeparationService;

// One shared record serves both sides: the worker writes the base part, while the fields here are
// set in `request` before it starts and only read afterwards.
struct PadStemSeparationFlow::Work : StemSeparationWork
{
    domain::PadTrackId source;
    ui::StemSeparationTarget target{};
    // In group order: the first ordered stem goes to index 0, the second to index 1.
    std::vector<domain::PadTrackId> targets;
    // Empty when the pads page gave no token; the end is then reported without one.
    std::optional<std::uint64_t> token;
    juce::String sourceName;
};

PadStemSeparationFlow::PadStemSeparationFlow (StemSeparationContext contextToUse, PadStatus padStatusToUse)
    : context (std::move (contextToUse))
    , padStatus (std::move (padStatusToUse))
{
}

// Stops at `count`, so a shorter list means the group ran out. With pad 1 as source, pad 3 filled
// and pads 2 and 4 empty, a count of 2 gives pads 2 and 4.
std::vector<domain::PadTrackId> PadStemSeparationFlow::findFreePadsInGroup (const domain::PadTrackId& source,
                                                                            int count) const
{
    std::vector<domain::PadTrackId> free;
    const auto* group = context.session.findGroupOfPadTrack (source);

    if (group == nullptr || count <= 0)
        return free;

    for (const auto& pad : group->padTracks())
    {
        if (pad.id() == source || pad.sourceKind() != domain::PadTrackSourceKind::empty)
            continue;

        free.push_back (pad.id());

        if (static_cast<int> (free.size()) >= count)
            break;
    }

    return free;
}

juce::String PadStemSeparationFlow::sourceName (const domain::PadTrackId& padId) const
{
    const auto* pad = context.session.findPadTrack (padId);

    if (pad == nullptr)
        return {};

    // A name of spaces only is empty once trimmed and falls through to the next choice.
    if (const auto sample = pad->audioSampleSource())
        if (const auto name = juce::String (sample->asset.displayName).trim(); name.isNotEmpty())
            return name;

    if (const auto name = juce::String (pad->name()).trim(); name.isNotEmpty())
        return name;

    return "PAD " + juce::String (static_cast<int> (pad->index())).paddedLeft ('0', 2);
}

// Only reports, on the status line and over the waveform. It releases nothing, so a caller that
// holds the service has to end the work as well.
void PadStemSeparationFlow::refuse (const domain::PadTrackId& pad, std::optional<std::uint64_t> token,
                                    const juce::String& text)
{
    context.showStatus (text, true);

    if (padStatus.finish != nullptr)
        padStatus.finish (pad, token, statusFailed, text);
}

void PadStemSeparationFlow::request (const domain::PadTrackId& pad, ui::StemSeparationTarget target)
{
    const auto label = stemSeparationTargetLabel (target);
    const auto* source = context.session.findPadTrack (pad);

    if (source == nullptr || ! source->audioSampleSource())
    {
        refuse (pad, {}, "LOAD SAMPLE FIRST");
        return;
    }

    const auto targets = findFreePadsInGroup (pad, 2);

    if (targets.size() < 2)
    {
        refuse (pad, {}, "FREE TWO PADS TO SEPARATE STEMS");
        return;
    }

    const auto key = context.loadKey();

    if (key.isEmpty())
    {
        refuse (pad, {}, "ENTER LALAL.AI KEY BEFORE " + label);
        return;
    }

    // Last of the checks because it is the one that takes something: the refusals above have
    // nothing to give back, and a refusal here must not release what another operation holds.
    if (! context.holdService())
    {
        refuse (pad, {}, "LALAL.AI ALREADY RUNNING");
        return;
    }

    auto work = std::make_shared<Work>();
    work->source = pad;
    work->target = target;
    work->targets = targets;
    work->sourceName = sourceName (pad);
    work->token = padStatus.begin != nullptr ? padStatus.begin (pad) : std::nullopt;
    context.setControlsEnabled (false);
    context.showStatus ("Separating " + label + " from " + work->sourceName + "...", false);
    // A cancel left over from an earlier run would end this one before it reached the service.
    // Cleared only after the claim, so it cannot wipe out the cancel of a run still going.
    context.service.clearCancelRequest();

    // Captured here, printed on the stem worker: a long sample must not hold the message thread.
    auto captured = runtime::capturePadRender (context.session, context.engine, pad);

    // The worker has not started, so `complete` will never run and the work is ended here. The
    // record holds no files yet; only the service and the buttons need restoring.
    if (captured.error.isNotEmpty())
    {
        endStemSeparationWork (context, *work);
        refuse (pad, work->token, captured.error);
        return;
    }

    // Copied so that the progress callback does not depend on this object.
    const auto show = context.showStatus;
    const auto failure = startStemSeparation (
        context, work,
        [source = std::move (captured)] (const std::function<bool()>&) { return runtime::renderPadSource (source); },
        "lalal-pad-stems-", "Could not render the selected pad for LALAL.AI.", target, key,
        [show] (const Service::Progress& progress)
        {
            show (progress.text.isNotEmpty() ? progress.text
                                             : juce::String ("LALAL.AI pad stem separation is running..."),
                  false);
        },
        [this, work] { complete (work); });

    if (failure.isNotEmpty())
    {
        endStemSeparationWork (context, *work);
        refuse (pad, work->token, failure);
    }
}

// Each step runs only while `error` is empty, so the first reason is the one shown, while the
// cleanup below runs for every outcome.
void PadStemSeparationFlow::complete (const std::shared_ptr<Work>& work)
{
    const auto& result = work->result;
    const auto label = stemSeparationTargetLabel (work->target);
    juce::String error;

    if (! result.success || result.tracks.empty())
        error = stemSeparationFailureMessage (result, label);

    // The pads were empty when chosen, but one may have been filled or removed since; importing
    // anyway would replace the musician's sound.
    if (error.isEmpty())
        for (const auto& target : work->targets)
            if (const auto* pad = context.session.findPadTrack (target);
                pad == nullptr || pad->sourceKind() != domain::PadTrackSourceKind::empty)
                error = "FREE TWO PADS TO SEPARATE STEMS";

    const auto ordered = orderStemResultTracks (work->target, result.tracks);

    // `importPads` indexes the first two tracks without a check of its own and relies on this one.
    if (error.isEmpty() && ordered.size() < 2)
        error = "LALAL.AI did not return two " + label + " tracks.";

    if (error.isEmpty())
        error = importPads (*work, ordered);

    // A result the service delivered but we did not load would stay there: every end but a
    // failed run (which the client cleans up itself) deletes it at the service.
    if (result.success)
        deleteUploadedStemSource (context, work->request.key, result.sourceId);

    // Has to follow `importPads`, because it deletes the downloaded files the import reads.
    endStemSeparationWork (context, *work);

    if (error.isEmpty())
    {
        const juce::String text ("STEMS LOADED TO TWO PADS");
        context.showStatus (text, false);

        if (padStatus.finish != nullptr)
            padStatus.finish (work->source, work->token, statusDone, text);

        return;
    }

    refuse (work->source, work->token, error);
}

// All or nothing: both loads happen inside one project edit, which is committed when both succeed
// and reverted otherwise.
juce::String PadStemSeparationFlow::importPads (const Work& work, const std::vector<const Service::Track*>& tracks)
{
    auto& session = context.session;
    auto& edits = context.edits;
    const auto label = stemSeparationTargetLabel (work.target);
    const auto undoName = "Separate " + label + " for " + work.sourceName.trim().toUpperCase();

    if (! beginStemImportEdit (edits, undoName))
        return "A project edit is already active.";

    // Read before the loop, since the loads move the selection.
    const auto wasSelected = session.getSelectedPadTrackId() == work.source;
    juce::String error;
    auto loaded = 0;

    for (std::size_t index = 0; index < 2; ++index)
    {
        const auto& track = *tracks[index];

        if (! track.file.existsAsFile())
        {
            error = "Downloaded LALAL.AI track is missing.";
            break;
        }

        const auto name = makeStemResultName (work.sourceName, work.target, track);
        const auto& pad = work.targets[index];
        const auto load = session.loadAudioFileIntoPad (pad, track.file, &context.engine, name, false);

        if (! load.ok)
        {
            error =
                load.message.isNotEmpty() ? load.message : juce::String ("Could not import a LALAL.AI result to pad.");
            break;
        }

        if (padStatus.refreshPlaybackSource != nullptr)
            padStatus.refreshPlaybackSource (pad);

        ++loaded;
    }

    // If the second load fails, the revert also takes back the first, so the group is never left
    // with a single stem.
    if (error.isNotEmpty() || loaded < 2)
    {
        edits.revertProjectEdit();
        return error.isNotEmpty() ? error : juce::String ("Could not import LALAL.AI result pads.");
    }

    // Loading selects each target pad; the musician stays on the pad they separated.
    if (wasSelected && session.findPadTrack (work.source) != nullptr)
        session.selectPadTrack (work.source);

    edits.commitProjectEdit (undoName);
    return {};
}

} // namespace qo::desktop
