/*
 * Turns two pointer gestures on audio clips into render jobs and follows each job until it ends. A
 * bend runs through begin, update and finish, while a stretch is read from the resize gesture's
 * state at the release. Both hand the session a completion that leads to completeAudioClipJob. Two
 * maps keyed by clip id last beyond the gesture: pendingAudioJobs holds the place and length the
 * clip is to get, and jobStepOwners tells how its undo step must be closed.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace qo::desktop
{

// The BEND tool's drag and the SHIFT edge drag's time-stretch of audio clips. Neither changes
// the clip while the pointer moves; the release asks the session for a job that renders new
// audio on its job thread. Its undo step stays open until the job's completion comes back on
// the message thread, held as an owned step where the host offers one, so the next gesture's
// commit cannot close it before the job's change lands. The completion holds only a weak
// reference to the area; an area that goes first gives its steps back. Message thread.

namespace
{
    using Item = SelectedTimelineItem;
    using Outcome = runtime::TimelineAudioStretchOutcome;

    // Shown when a press finds the clip busy; the next text is for a request the session turns
    // down at the release.
    constexpr auto busyText = "TIMESTRETCH IS STILL RUNNING FOR THIS CLIP.";
    constexpr auto alreadyRunningText = "TIMESTRETCH IS ALREADY RUNNING FOR THIS CLIP.";
} // namespace

// An entry lives from the accepted request until its completion arrives, so no value means that no
// job from this area is pending for the clip.
std::optional<TimelinePendingAudioJob> TimelineTrackArea::getPendingAudioJob (std::uint64_t audioClipId) const
{
    if (const auto found = pendingAudioJobs.find (audioClipId); found != pendingAudioJobs.end())
        return found->second;

    return std::nullopt;
}

//==============================================================================
bool TimelineTrackArea::beginBendDrag (juce::Point<int> position, juce::ModifierKeys modifiers)
{
    // Cleared before any check, so a refused press cannot leave an earlier bend active.
    bendState = {};

    if (engine == nullptr)
        return false;

    const auto item = findItemAt (position);

    if (! item.has_value() || item->kind != Item::audioClip)
        return false;

    if (isAudioClipBusy (item->audioClipId))
    {
        showTimelineMessage (busyText);
        return false;
    }

    const auto* clip = getArrangementIndex().findAudioClip (item->audioClipId);

    if (clip == nullptr || clip->timelineLengthTicks <= 0 || clip->sourceLengthSamples <= 0)
        return false;

    const auto ctrl = modifiers.isCtrlDown();
    // Positions are free with Ctrl held or with a grid setting below 1.
    const auto free = ctrl || getSongGrid() < 1;
    const auto anchorTick = tickAtPoint (position, ctrl);

    // Free positioning takes the sample under the pointer itself, between two ticks.
    const auto exactTick = [&]
    {
        const auto lanes = getLanesViewport();
        // The same conversion as for a tick, but with its fraction. At 200 pixels and 384 ticks to
        // a bar, 50 pixels give tick 96 and 51 pixels give 97.92. The lower limit of 1 keeps the
        // division from being by zero.
        return static_cast<double> (position.x - lanes.getX() + view.scrollX) * static_cast<double> (getBarTicks()) /
               static_cast<double> (std::max (view.pixelsPerBar, 1));
    };
    const auto anchorSample = audioClipSourceSampleAt (*clip, free ? exactTick() : static_cast<double> (anchorTick));

    // A bend needs audio on both sides of the anchor, so an anchor at either end of the source is
    // refused.
    if (! anchorSample.has_value() || ! isStrictlyInsideSource (*clip, *anchorSample))
        return false;

    TimelineBendState state;
    state.active = true;
    state.item = Item::makeAudioClip (clip->timelineStartTick, clip->audioClipId);
    state.clipStart = clip->timelineStartTick;
    // Target and anchor start out equal, so a click without movement is no change and asks for no
    // job.
    state.anchorTick = state.targetTick = anchorTick;
    // The ticks from the anchor to the clip's end. A clip at 384 with length 768 ends at 1152, so
    // an anchor at 576 leaves 576.
    state.ticksAfterAnchor = clip->timelineStartTick + clip->timelineLengthTicks - anchorTick;
    state.anchorSample = *anchorSample;
    bendState = state;

    selectItems ({state.item});
    setCursorType (juce::MouseCursor::LeftRightResizeCursor);
    stampInteraction();
    repaint();
    return true;
}

// Changes only the preview state. The target is limited by the clip's start, the ticks after the
// anchor and the song's length.
void TimelineTrackArea::updateBendDrag (juce::Point<int> position, juce::ModifierKeys modifiers)
{
    if (! bendState.active)
        return;

    const auto target = limitBendTarget (tickAtPoint (position, modifiers.isCtrlDown()), bendState.clipStart,
                                         bendState.ticksAfterAnchor, songLengthTicks());

    if (target == bendState.targetTick)
        return;

    // Read before the target changes and again afterwards, and both areas are repainted. Otherwise
    // a clip that gets shorter would leave its old end on the screen.
    const auto before = getItemBounds (bendState.item);
    bendState.targetTick = target;
    // Worked out anew at each move, so a pointer brought back to the anchor makes the release ask
    // for nothing.
    bendState.changed = target != bendState.anchorTick;
    stampInteraction();

    for (const auto& bounds : {before, getItemBounds (bendState.item)})
        if (bounds.has_value())
            repaint (bounds->expanded (2));

    interactionOverlay.repaint();
}

// True means a job has started. On a refusal the step may already be open, and finishBendDrag
// closes it.
bool TimelineTrackArea::commitTimelineAudioBendDrag()
{
    if (engine == nullptr || ! bendState.active || bendState.item.kind != Item::audioClip || ! bendState.changed)
        return false;

    const auto length = bendPreviewLengthTicks();

    if (length <= 0)
        return false;

    const auto clipId = bendState.item.audioClipId;
    // Opened before the request, so the step exists however soon the job completes. The last
    // argument is false because a bend's press opens no plain step.
    openJobStep (clipId, bendStepName (clipId, bendState.anchorTick, bendState.targetTick), false);
    // Records that a step was opened, not that the job was accepted.
    bendState.committed = true;

    const auto outcome = session.requestTimelineAudioClipBend (*engine, clipId, bendState.anchorTick,
                                                               bendState.targetTick, makeJobCompletion (clipId, true));

    switch (outcome.status)
    {
    case Outcome::started:
        pendingAudioJobs[clipId] = {bendState.clipStart, length, now()};
        repaint();
        return true;
    case Outcome::clipBusy:
        showTimelineMessage (alreadyRunningText);
        break;
    case Outcome::notEligible:
        showTimelineMessage ("THIS AUDIO CLIP CANNOT BE BENT.");
        break;
    default:
        break;
    }

    return false;
}

void TimelineTrackArea::finishBendDrag (juce::Point<int> position)
{
    // The order matters: the commit and the closing of the step both read bendState, so it is
    // cleared only after them.
    const auto started = commitTimelineAudioBendDrag();

    // A step opened for a refused request is closed empty now; a started one waits for its job.
    if (! started && bendState.committed)
        closeJobStep (bendState.item.audioClipId);

    bendState = {};
    updateMouseCursor (position);
    repaint();
    interactionOverlay.repaint();
}

// Unlike a bend, this asks first and takes the step over only once the job has started. A refusal
// leaves the step from the press to the caller, as it does resizeState.
bool TimelineTrackArea::commitTimelineAudioStretchResize()
{
    if (engine == nullptr || ! resizeState.isActive() || resizeState.item.kind != Item::audioClip)
        return false;

    const auto start = resizeState.currentStart;
    const auto end = resizeState.currentEnd;

    // An edge brought back to its place asks for no job. A clip from 384 to 768 dragged out to 960
    // asks for start 384 and length 576.
    if (start >= end || (start == resizeState.initialStart && end == resizeState.initialEnd))
        return false;

    const auto clipId = resizeState.item.audioClipId;
    const auto outcome = session.requestTimelineAudioClipStretch (*engine, clipId, start, end - start,
                                                                  makeJobCompletion (clipId, false), false);

    switch (outcome.status)
    {
    case Outcome::started:
        pendingAudioJobs[clipId] = {start, end - start, now()};
        // The step opened at the press becomes the job's: owned, it outlives the release.
        openJobStep (clipId, "Stretch timeline audio clip", true);
        repaint();
        return true;
    case Outcome::clipBusy:
        showTimelineMessage (alreadyRunningText);
        break;
    case Outcome::notEligible:
        showTimelineMessage ("THIS AUDIO CLIP CANNOT BE TIMESTRETCHED.");
        break;
    default:
        break;
    }

    return false;
}

//==============================================================================
void TimelineTrackArea::openJobStep (std::uint64_t audioClipId, const juce::String& name, bool plainStepOpen)
{
    // With owned steps the host's number is kept under the clip's id, so jobs on several clips can
    // each close their own step in whatever order they end.
    if (onBeginOwnedSequencerEdit != nullptr)
    {
        // Takes over a plain step that is open.
        jobStepOwners[audioClipId] = onBeginOwnedSequencerEdit (name);
        return;
    }

    // Owner 0 marks a plain step, which closeJobStep ends with the plain commit. A step already
    // open from the press is not begun twice.
    jobStepOwners[audioClipId] = 0;

    if (! plainStepOpen && onBeginSequencerEdit != nullptr)
        onBeginSequencerEdit (name);
}

// The entry is removed before the host is called. An owner other than 0 goes to the owned commit;
// owner 0 or no entry falls to the plain one.
void TimelineTrackArea::closeJobStep (std::uint64_t audioClipId)
{
    const auto found = jobStepOwners.find (audioClipId);
    const auto owner = found != jobStepOwners.end() ? found->second : 0;

    if (found != jobStepOwners.end())
        jobStepOwners.erase (found);

    if (owner != 0 && onCommitOwnedSequencerEdit != nullptr)
        onCommitOwnedSequencerEdit (owner);
    else if (onCommitSequencerEdit != nullptr)
        onCommitSequencerEdit();
}

// The map is emptied before the host is called, so a step cannot be given back twice. Entries with
// owner 0 are dropped without a commit.
void TimelineTrackArea::releaseOwnedJobSteps()
{
    const auto owners = std::exchange (jobStepOwners, {});

    for (const auto& [clipId, owner] : owners)
        if (owner != 0 && onCommitOwnedSequencerEdit != nullptr)
            onCommitOwnedSequencerEdit (owner);
}

// Id and flag are captured by value, because the gesture's state is already cleared when the job
// ends.
std::function<void (runtime::TimelineAudioStretchCompletion)>
TimelineTrackArea::makeJobCompletion (std::uint64_t audioClipId, bool bend)
{
    return [safe = juce::Component::SafePointer<TimelineTrackArea> (this), audioClipId,
            bend] (runtime::TimelineAudioStretchCompletion completion)
    {
        if (auto* area = safe.getComponent())
            area->completeAudioClipJob (audioClipId, bend, completion);
    };
}

// The common end of both jobs. Applied, failed or otherwise ended, each path removes the pending
// entry and closes the step once.
void TimelineTrackArea::completeAudioClipJob (std::uint64_t audioClipId, bool bend,
                                              const runtime::TimelineAudioStretchCompletion& completion)
{
    // Removed first, so the repaint that follows no longer finds a pending job for the clip.
    pendingAudioJobs.erase (audioClipId);

    if (completion.status == runtime::JobCompletionStatus::applied)
    {
        // The clip plays a new asset: resolve it afresh.
        waveformModels.clearResolved();
        // Schedule, rows and listeners take in the new audio before the step is closed.
        refreshSongSchedule();
        rebuildRows();
        notifyTimelineViewChanged();
        repaint();
        closeJobStep (audioClipId);
        return;
    }

    // The job's own message is preferred, and the fixed text depends on the gesture. Other endings
    // that did not apply are closed without a message.
    if (completion.status == runtime::JobCompletionStatus::failed)
        showTimelineMessage (completion.message.isNotEmpty()
                                 ? completion.message
                                 : juce::String (bend ? "BEND FAILED" : "TIMESTRETCH FAILED"));

    closeJobStep (audioClipId);
    repaint();
}

} // namespace qo::desktop
