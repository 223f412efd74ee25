/*
 * Builds and tears down the session around the open project and provides the lookups, selection,
 * change marking and job queue that its operations rest on. Groups, pads and tracks are found by
 * scanning the project for an id, and the selection is kept as a pair of ids rather than pointers.
 * State is updated before listeners are called, so a callback reads the new values. Background
 * work runs on the job pool, and its completion returns to the message thread only while the
 * shared alive flag still holds.
 */
#include "runtime/ProjectSession.h"

#include "project/ProjectFolders.h"
#include "project/ProjectNaming.h"

#include <juce_events/juce_events.h>

#include <algorithm>

#include <unistd.h>

namespace qo::runtime
{

namespace
{
    constexpr double sendReturnDefaultLevelDecibels = -3.0;
} // namespace

void removeSessionDirectoryIfEmpty (const juce::File& folder)
{
    // rmdir refuses a folder that holds anything, so assets of a never-saved project stay.
    if (folder.getFullPathName().isNotEmpty())
        ::rmdir (folder.getFullPathName().toRawUTF8());
}

juce::File makeSessionDirectory()
{
    if (const auto folder = project::createWorkFolder ("session"))
        return *folder;

    return project::uniqueWorkDirectory (project::projectOperationsDirectory(), "session");
}

const char* ProjectSession::transportStateName (TransportState state) noexcept
{
    // Without a default label the compiler can warn when an enumerator is added but not handled. A
    // value outside the enumeration also reads as "stopped".
    switch (state)
    {
    case TransportState::playing:
        return "playing";
    case TransportState::recordArmed:
        return "recording_armed";
    case TransportState::recording:
        return "recording";
    case TransportState::stopped:
        break;
    }

    return "stopped";
}

ProjectSession::ProjectSession (domain::Project initialProject)
    : project (std::move (initialProject))
    , sessionDirectory (makeSessionDirectory())
    , aliveFlag (std::make_shared<std::atomic<bool>> (true))
{
    // The thread that builds the session owns it, and it must be the message
    // thread: the jobs' completions come back there.
    QO_CHECK_THREAD (juce::MessageManager::existsAndIsCurrentThread(), "the message thread");
    resetSendReturnMixes();
    resetSelection();
}

ProjectSession::~ProjectSession()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Cleared before the pool stops, so a completion already posted to the message thread finds
    // the flag down and leaves the session alone. The folder is examined last, because a job still
    // running could put files into it.
    aliveFlag->exchange (false);
    jobPool.stop();
    removeSessionDirectoryIfEmpty (sessionDirectory);
}

//==============================================================================
void ProjectSession::addListener (Listener* listener)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    listeners.add (listener);
}

void ProjectSession::removeListener (Listener* listener)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    listeners.remove (listener);
}

//==============================================================================
bool ProjectSession::selectGroup (std::uint16_t groupId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* group = findGroup (groupId);

    if (group == nullptr)
        return false;

    // The pad is settled before any member changes, so a group without pads can be refused with
    // the old selection intact.
    domain::PadTrackId candidate;
    const auto& pads = group->padTracks();
    const auto holdsSelectedPad = std::any_of (
        pads.begin(), pads.end(), [this] (const domain::PadTrack& pad) { return pad.id() == selectedPadTrackId; });

    if (holdsSelectedPad)
        candidate = selectedPadTrackId;
    else if (! pads.empty())
        candidate = pads.front().id();
    else
        return false;

    // Selecting what is already selected succeeds without a callback, so a listener that repeats
    // the selection does not start another round.
    if (groupId == selectedGroupId && candidate == selectedPadTrackId)
        return true;

    // Both ids change before the callback, so a listener never sees the new group paired with the
    // old pad.
    selectedGroupId = groupId;
    selectedPadTrackId = candidate;
    callListeners ([] (Listener& l, ProjectSession& s) { l.selectionChanged (s); });
    return true;
}

bool ProjectSession::selectPadTrack (const domain::PadTrackId& padTrackId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* group = findGroupOfPadTrack (padTrackId);

    if (group == nullptr)
        return false;

    if (group->id() == selectedGroupId && padTrackId == selectedPadTrackId)
        return true;

    // The group is taken from the lookup that found the pad, which keeps the two selected ids
    // consistent.
    selectedGroupId = group->id();
    selectedPadTrackId = padTrackId;
    callListeners ([] (Listener& l, ProjectSession& s) { l.selectionChanged (s); });
    return true;
}

domain::PadGroup* ProjectSession::findSelectedGroup()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return findGroup (selectedGroupId);
}

domain::PadGroup* ProjectSession::findGroup (std::uint16_t groupId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The returned pointer leads into the project's own storage. Look it up again after anything
    // that replaces the project or adds or removes groups.
    for (auto& group : project.groups())
        if (group.id() == groupId)
            return &group;

    return nullptr;
}

const domain::PadGroup* ProjectSession::findGroup (std::uint16_t groupId) const
{
    // The scan changes nothing, so the const overload can borrow it, and with it the owner-thread
    // check.
    return const_cast<ProjectSession*> (this)->findGroup (groupId);
}

//==============================================================================
domain::PadTrack* ProjectSession::findPadTrack (const domain::PadTrackId& padTrackId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    for (auto& group : project.groups())
        for (auto& pad : group.padTracks())
            if (pad.id() == padTrackId)
                return &pad;

    return nullptr;
}

const domain::PadTrack* ProjectSession::findPadTrack (const domain::PadTrackId& padTrackId) const
{
    return const_cast<ProjectSession*> (this)->findPadTrack (padTrackId);
}

domain::PadGroup* ProjectSession::findGroupOfPadTrack (const domain::PadTrackId& padTrackId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    for (auto& group : project.groups())
        for (const auto& pad : group.padTracks())
            if (pad.id() == padTrackId)
                return &group;

    return nullptr;
}

std::uint16_t ProjectSession::getGroupIndexOfPadTrack (const domain::PadTrackId& padTrackId) const
{
    const auto* group = const_cast<ProjectSession*> (this)->findGroupOfPadTrack (padTrackId);
    return group != nullptr ? group->id() : std::uint16_t{0};
}

domain::PadTrack* ProjectSession::findSelectedPadTrack()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return findPadTrack (selectedPadTrackId);
}

domain::AudioTrack* ProjectSession::findAudioTrack (std::uint64_t audioTrackId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    for (auto& track : project.audioTracks())
        if (track.id() == audioTrackId)
            return &track;

    return nullptr;
}

void ProjectSession::markPadTrackChanged (const domain::PadTrackId& padTrackId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Recorded before the announcement, so a listener that asks for the generation or for unsaved
    // changes gets the state after the edit.
    recordModelChange();
    broadcastPadTrackChanged (padTrackId);
}

void ProjectSession::broadcastPadTrackChanged (const domain::PadTrackId& padTrackId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    callListeners ([&padTrackId] (Listener& l, ProjectSession& s) { l.padTrackChanged (s, padTrackId); });
}

//==============================================================================
bool ProjectSession::hasProjectLocation() const
{
    return projectLocation != juce::File() && projectLocation.isDirectory();
}

void ProjectSession::setAudioImportOptions (const project::AudioAssetImportOptions& options)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    audioImportOptions = options;
}

juce::File ProjectSession::getAssetRootDirectory() const
{
    // Decided anew on every call: if the package folder disappears, the next call gives the
    // working folder. Code that needs one root for a whole operation should keep the returned
    // value.
    return hasProjectLocation() ? projectLocation : sessionDirectory;
}

void ProjectSession::queueBackgroundJob (SessionJobPool::Work work, std::function<void (ProjectSession&)> completion,
                                         const juce::String& jobName)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The job holds the alive flag weakly and the session as a plain pointer, so a queued job does
    // not prolong the session's life. `work` is not handed the session and has to bring copies of
    // what it needs.
    jobPool.addJob (
        [this, weakFlag = std::weak_ptr<std::atomic<bool>> (aliveFlag), work = std::move (work),
         completion = std::move (completion)] (const SessionJobPool::ShouldExit& shouldExit)
        {
            // Runs on the job thread. The completion is posted after this returns, even when the
            // work gave up early because of shouldExit.
            work (shouldExit);

            // The session pointer is touched only on the message thread, after the flag said
            // the session still lives.
            callAsyncWhileAlive (weakFlag,
                                 [this, completion]
                                 {
                                     // An empty completion is allowed, for a job that has nothing
                                     // to report.
                                     if (completion)
                                         completion (*this);
                                 });
        },
        jobName);
}

//==============================================================================
void ProjectSession::resetSelection()
{
    // Group 1 and its pad 1 are the fallback; the pad is then replaced by the first one group 1
    // really holds. If that group is absent or empty, the ids may name nothing and
    // findSelectedPadTrack can return null. No listener is told from here.
    selectedGroupId = 1;
    selectedPadTrackId = domain::PadTrackId::fromGroupAndPad (1, 1);

    if (const auto* group = findGroup (1); group != nullptr && ! group->padTracks().empty())
        selectedPadTrackId = group->padTracks().front().id();
}

void ProjectSession::resetSendReturnMixes()
{
    // Send A and send B get the same default mix, with only the level changed to -3 dB.
    domain::MixState returnMix;
    returnMix.levelDecibels = sendReturnDefaultLevelDecibels;
    sendReturnMixes.fill (returnMix);
}

void ProjectSession::clearJobAndRecordBookkeeping()
{
    // Clearing the busy marks does not cancel jobs in the pool. The session lives on, so their
    // completions still arrive and must compare the state captured at the request with the current
    // one before changing a pad or clip.
    padSampleUndo.clear();
    busyPadTracks.clear();
    busyTimelineAudioClips.clear();
    heldRecordHits.clear();

    // A snap request made before the new project arrived must not land on it.
    notePadSampleEdited();
}

void ProjectSession::recordModelChange()
{
    // Raised for each recorded change, even when the project is already dirty, because jobs and
    // pad copies compare this number to notice that the project moved on. The sample generation is
    // separate and stays as it is.
    ++modelGeneration;
    dirty = true;
}

void ProjectSession::callAdoptCallbacks()
{
    // Each notice is a round of its own over the listeners, with projectChanged first, so they can
    // let go of the old project before the selection, sequencer, target and mixer notices. The new
    // project, selection and send returns must be in place before this is called, because
    // listeners may read any of them.
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
    callListeners ([] (Listener& l, ProjectSession& s) { l.selectionChanged (s); });
    callListeners ([] (Listener& l, ProjectSession& s) { l.sequencerStateChanged (s); });
    callListeners ([] (Listener& l, ProjectSession& s) { l.playbackTargetChanged (s); });
    callListeners ([] (Listener& l, ProjectSession& s) { l.mixerChanged (s); });
}

} // namespace qo::runtime
