/*
 * Turns a begin and its commit into at most one undo step by taking the state at the begin, again
 * at the close, and handing both to the history. Project and sequencer edits each have a bracket
 * of their own with the open flag, the name and the owner ids, so one of each kind can be open
 * together. The sequencer text serves both kinds and follows the session through the listener
 * calls. A close empties its bracket before the history or a callback runs, so code called from
 * there finds that edit closed.
 */
#include "desktop/undo/DesktopEditTransactions.h"

#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/ProjectSnapshotUndoAction.h"
#include "desktop/undo/SequencerStateSnapshotUndoAction.h"
#include "desktop/undo/UndoStepNames.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <utility>

namespace qo::desktop
{

void DesktopEditTransactions::Bracket::close()
{
    open = false;
    name = {};
    owners.clear();
}

// An id that is not in the list, such as the 0 of a refused begin or one already released, gives
// false and closes nothing. With owners 4 and 5, releasing 4 gives false and releasing 5 then
// gives true.
bool DesktopEditTransactions::Bracket::release (OwnerId owner)
{
    const auto found = std::find (owners.begin(), owners.end(), owner);

    if (found == owners.end())
        return false;

    owners.erase (found);
    return owners.empty();
}

DesktopEditTransactions::DesktopEditTransactions (runtime::ProjectSession& sessionToUse,
                                                  audio::PadAuditionEngine& engineToUse,
                                                  DesktopUndoHistory& historyToUse,
                                                  std::shared_ptr<UndoSnapshotRegistry> registryToUse)
    : session (sessionToUse)
    , engine (engineToUse)
    , history (historyToUse)
    , registry (std::move (registryToUse))
{
    session.addListener (this);
}

DesktopEditTransactions::~DesktopEditTransactions()
{
    session.removeListener (this);
}

bool DesktopEditTransactions::canOpen() const
{
    return ! history.isPerformingUndoRedo();
}

Page DesktopEditTransactions::currentPageNow() const
{
    return currentPage != nullptr ? currentPage() : Page::pads;
}

SequencerChangeContext DesktopEditTransactions::sequencerChangeContext (const juce::String& givenName) const
{
    return {givenName, currentEventVerb != nullptr ? currentEventVerb() : juce::String(), currentPageNow()};
}

void DesktopEditTransactions::projectChanged (runtime::ProjectSession&)
{
    sequencerText.projectReplaced (session.getProject().sharedSequencerStateJson());
}

void DesktopEditTransactions::sequencerStateChanged (runtime::ProjectSession&)
{
    sequencerText.sequencerStateAnnounced (session.getProject().sharedSequencerStateJson(), engine);

    // An empty verb never overwrites a seen one, so the last non-empty verb stands until the edit
    // closes.
    if (sequencer.open && currentEventVerb != nullptr)
        if (auto verb = currentEventVerb(); verb.isNotEmpty())
            sequencerVerbSeen = std::move (verb);
}

SharedProjectSnapshot DesktopEditTransactions::captureProjectSnapshot()
{
    // The weak pointer offers the previous snapshot for sharing while a step or an open edit still
    // holds it, without keeping it alive from here.
    auto snapshot =
        qo::desktop::captureProjectSnapshot (session, sequencerText.of (engine), registry, lastSnapshot.lock());
    lastSnapshot = snapshot;
    return snapshot;
}

//==============================================================================
void DesktopEditTransactions::beginProjectEdit (const juce::String& name)
{
    // Joined begins are not counted: after two begins the first plain commit closes the edit and
    // the second finds nothing open.
    if (! project.open && canOpen())
        openProjectEdit (name);
}

void DesktopEditTransactions::commitProjectEdit (const juce::String& name)
{
    if (project.open && ! isProjectEditOwned())
        closeProjectEdit (true, name);
}

void DesktopEditTransactions::cancelProjectEdit()
{
    if (project.open && ! isProjectEditOwned())
        closeProjectEdit (false, {});
}

bool DesktopEditTransactions::revertProjectEdit()
{
    if (! project.open || isProjectEditOwned())
        return false;

    // Every change through the session raises its model generation, so an edit refused before
    // its first change leaves the generation where the begin found it; putting the snapshot
    // back then would only raise the generation and mark an untouched project dirty.
    const auto changed =
        projectBefore != nullptr && projectBefore->getModelGeneration() != session.getModelGeneration();

    // Restored while the edit is still open, so that listeners take the replaced project for
    // the edit's own change (a project replaced from outside would start a new history).
    if (changed)
    {
        try
        {
            restoreProjectSnapshot (session, engine, *projectBefore);
        }
        catch (...)
        {
            // A step left open would swallow every later edit into one never recorded.
            closeProjectEdit (false, {});
            // The failed restore still reaches the caller, with the bracket already closed.
            throw;
        }
    }

    closeProjectEdit (false, {});
    return changed;
}

DesktopEditTransactions::OwnerId DesktopEditTransactions::beginOwnedProjectEdit (const juce::String& name)
{
    if (! canOpen())
        return 0;

    if (! project.open)
        openProjectEdit (name);

    // One counter serves both brackets, so the id of a project owner can never release a sequencer
    // edit.
    const auto owner = nextOwner++;
    project.owners.push_back (owner);
    return owner;
}

// The last owner decides both the name and whether there is a step: if 4 commits with a name and 5
// then cancels, nothing is recorded and that name is dropped.
void DesktopEditTransactions::commitOwnedProjectEdit (OwnerId owner, const juce::String& name)
{
    if (project.open && project.release (owner))
        closeProjectEdit (true, name);
}

void DesktopEditTransactions::cancelOwnedProjectEdit (OwnerId owner)
{
    if (project.open && project.release (owner))
        closeProjectEdit (false, {});
}

bool DesktopEditTransactions::writeLiveStateIntoProject()
{
    if (writeLiveState == nullptr)
        return false;

    // Listeners take the write for a change of an open edit: it is neither a step of its own (a
    // pad's, say) nor a project replaced from outside, which would start a new history.
    const auto wasOpen = std::exchange (project.open, true);
    const auto written = writeLiveState();
    // Put back rather than set to false, since the write may also run inside an edit that is
    // really open.
    project.open = wasOpen;
    return written;
}

void DesktopEditTransactions::openProjectEdit (const juce::String& name)
{
    // Must come before the snapshot; its result is ignored because the snapshot is taken either
    // way.
    writeLiveStateIntoProject();
    projectBefore = captureProjectSnapshot();
    project.open = true;
    project.name = name;
    history.beginNewTransaction (name);
}

void DesktopEditTransactions::closeProjectEdit (bool record, const juce::String& name)
{
    // Copied before `project.close()` clears the stored name. A begin with "A" and a commit with
    // "B" record "B"; a commit with an empty name records "A".
    const auto stepName = name.isNotEmpty() ? name : project.name;
    auto before = std::move (projectBefore);
    projectBefore.reset();
    project.close();

    if (record)
    {
        // A project edit is recorded even when nothing changed: the caller asked for a step.
        if (before != nullptr && ! history.isPerformingUndoRedo())
        {
            // The second snapshot is taken only now, so the changes of every joined edit fall into
            // this one step.
            auto action = std::make_unique<ProjectSnapshotUndoAction> (session, engine, std::move (before),
                                                                       captureProjectSnapshot());

            // What an undo takes away includes what the plug-ins changed since the step.
            if (writeLiveState != nullptr)
                action->setLiveProjectSource (
                    [this]() -> SharedProjectSnapshot
                    { return writeLiveStateIntoProject() ? captureProjectSnapshot() : SharedProjectSnapshot(); });

            // Passing false keeps the step in the transaction that `openProjectEdit` began, along
            // with whatever was performed into it meanwhile.
            history.perform (std::move (action), stepName, false);
        }

        if (onEditCommitted != nullptr)
            onEditCommitted();
    }
    else if (onProjectEditCancelled != nullptr)
    {
        onProjectEditCancelled();
    }

    // Ends the transaction after a cancel as well, so that the next action does not land in this
    // edit's.
    history.beginNewTransaction();
}

//==============================================================================
void DesktopEditTransactions::beginSequencerEdit (const juce::String& name)
{
    if (! sequencer.open && canOpen())
        openSequencerEdit (name);
}

// There is no matching cancel: an edit that changed nothing is closed here too, and
// `closeSequencerEdit` leaves it unrecorded.
void DesktopEditTransactions::commitSequencerEdit()
{
    if (sequencer.open && sequencer.owners.empty())
        closeSequencerEdit();
}

DesktopEditTransactions::OwnerId DesktopEditTransactions::beginOwnedSequencerEdit (const juce::String& name)
{
    if (! canOpen())
        return 0;

    if (! sequencer.open)
        openSequencerEdit (name);

    const auto owner = nextOwner++;
    sequencer.owners.push_back (owner);
    return owner;
}

void DesktopEditTransactions::commitOwnedSequencerEdit (OwnerId owner)
{
    if (sequencer.open && sequencer.release (owner))
        closeSequencerEdit();
}

void DesktopEditTransactions::openSequencerEdit (const juce::String& name)
{
    // A verb left from an earlier edit would otherwise name this one.
    sequencerVerbSeen = {};
    // The text is what the undo step carries; the summaries taken next serve to detect and
    // describe the change.
    sequencerBefore = sequencerText.of (engine);
    sequencerBeforePatterns = summarizePatterns (engine.getPatternEngine());
    sequencerBeforeSequences = summarizeSequences (engine.getSequenceEngine());
    sequencer.open = true;
    sequencer.name = name;
    // A provisional name: a recorded close passes the described one with its step.
    history.beginNewTransaction (name.isNotEmpty() ? name : defaultSequencerStepName (currentPageNow()));
}

void DesktopEditTransactions::closeSequencerEdit()
{
    auto after = sequencerText.of (engine);
    const auto afterPatterns = summarizePatterns (engine.getPatternEngine());
    const auto afterSequences = summarizeSequences (engine.getSequenceEngine());
    auto before = std::move (sequencerBefore);
    const auto beforePatterns = std::move (sequencerBeforePatterns);
    const auto beforeSequences = std::move (sequencerBeforeSequences);
    // Built before `sequencer.close()` clears the name it reads.
    auto context = sequencerChangeContext (sequencer.name);

    // A verb still current at the close wins; the remembered one only fills the gap.
    if (context.eventVerb.isEmpty())
        context.eventVerb = sequencerVerbSeen;

    sequencerVerbSeen = {};
    sequencerBefore.reset();
    sequencerBeforePatterns.clear();
    sequencerBeforeSequences.clear();
    sequencer.close();

    // Pages other than the three sequencer editors make sequencer changes only as side
    // effects; those count when the caller named them.
    const auto hasBefore = before != nullptr && ! before->empty();
    // Comparing the pointers first spares the full text comparison when both ends share one
    // string. Equal texts still count as a change if the patterns or sequences differ, but without
    // a non-empty text from the begin nothing counts.
    const auto changed =
        hasBefore && ((before != after && *before != *after) || ! samePatterns (beforePatterns, afterPatterns) ||
                      ! sameSequences (beforeSequences, afterSequences));
    const auto record = (isSequencerEditorPage (context.page) || context.givenName.isNotEmpty()) &&
                        ! history.isPerformingUndoRedo() && changed;

    // The description reads only the summaries and the context, so moving the two texts into the
    // action in the same call takes nothing from it.
    if (record)
        history.perform (
            std::make_unique<SequencerStateSnapshotUndoAction> (session, engine, std::move (before), std::move (after)),
            describeSequencerChange (beforePatterns, afterPatterns, beforeSequences, afterSequences, context), false);

    if (onEditCommitted != nullptr)
        onEditCommitted();

    history.beginNewTransaction();
}

//==============================================================================
void DesktopEditTransactions::beginWaveformGesture (const juce::String& padName)
{
    if (waveformGestureActive || ! canOpen())
        return;

    // No state is captured here: the gesture only marks where a transaction starts, and actions
    // performed without asking for a new one gather in it.
    waveformGestureActive = true;
    history.beginNewTransaction (padName.isNotEmpty() ? "Edit waveform for " + padName
                                                      : juce::String ("Edit pad waveform"));
}

void DesktopEditTransactions::endWaveformGesture()
{
    // An unmatched end must not reach the history, where it would split a transaction that another
    // edit has begun.
    if (! waveformGestureActive)
        return;

    waveformGestureActive = false;
    history.beginNewTransaction();
}

void DesktopEditTransactions::dropAll()
{
    // Read before the bracket is closed, because the callback at the end depends on it.
    const auto projectEditWasOpen = project.open;
    // The counter for owner ids is not reset, so an id from a dropped edit matches no later owner
    // and its late commit does nothing.
    project.close();
    projectBefore.reset();
    sequencer.close();
    sequencerVerbSeen = {};
    sequencerBefore.reset();
    sequencerBeforePatterns.clear();
    sequencerBeforeSequences.clear();
    waveformGestureActive = false;

    // Runs last, so a callback that cancels or ends a gesture in turn finds everything closed
    // already.
    if (projectEditWasOpen && onProjectEditCancelled != nullptr)
        onProjectEditCancelled();
}

} // namespace qo::desktop
