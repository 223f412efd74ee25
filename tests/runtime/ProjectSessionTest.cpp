/*
 * Exercises ProjectSession through its public calls: selection, listener rounds, change counters,
 * background jobs and the working folder. Tests that watch callbacks log them by name in a
 * RecordingListener, act on a new session, then compare that log and SessionCounters with what the
 * step should have caused. Posted mixer changes and job completions travel through the message
 * queue, so their results show only after the test has pumped messages with drainPostedMessages or
 * runMessagesUntil. Where a listener is declared after its session it dies first, so it is taken
 * off the session before the test ends.
 */
#include "runtime/ProjectSession.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectFolders.h"
#include "tests/runtime/SessionTestSupport.h"
#include "tests/support/FileModes.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using qo::domain::PadTrackId;
using qo::runtime::ProjectSession;
using qo::runtime::test::CoarseListener;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::SessionCounters;

namespace
{

/** Eight groups, then a ninth (id 9) that holds no pads. */
qo::domain::Project projectWithEmptyGroup()
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    project.addGroup (qo::domain::PadGroup (9, 9, "EMPTY GROUP", {}, {}, {}, {}));
    return project;
}

// Keeps the selection callbacks only. A caller that finds this list as long as the full log knows
// that no other kind of callback came with them.
std::vector<std::string> onlySelection (const std::vector<std::string>& calls)
{
    std::vector<std::string> result;

    for (const auto& call : calls)
        if (call == "selectionChanged")
            result.push_back (call);

    return result;
}

} // namespace

TEST (ProjectSession, StartsWithFirstPadOfGroupOneSelectedAndNothingChanged)
{
    ProjectSession session (qo::domain::makeNewProjectWithEightGroups());

    EXPECT_EQ (session.getSelectedGroupIndex(), 1);
    ASSERT_NE (session.findSelectedPadTrack(), nullptr);
    EXPECT_EQ (session.getSelectedPadTrackId(), session.getProject().groups().front().padTracks().front().id());
    // A default SessionCounters stands for a session with no recorded change: choosing the first
    // pad at construction must not count as an edit.
    EXPECT_EQ (SessionCounters::of (session), SessionCounters{});
    EXPECT_EQ (session.getTransportState(), ProjectSession::TransportState::stopped);
    EXPECT_FALSE (session.hasProjectLocation());
    EXPECT_FALSE (session.isProjectOperationInProgress());

    for (int index : {0, 1})
    {
        qo::domain::MixState expected;
        expected.levelDecibels = -3.0;
        EXPECT_EQ (session.getSendReturnMix (index), expected);
    }
}

TEST (ProjectSession, KeepsPadOneOfGroupOneSelectedWhenThereIsNoSuchGroup)
{
    // With no groups the selected id still reads pad-track-1-1 but resolves to nothing, so code
    // that holds a selected id must still test the lookup for null.
    ProjectSession session (qo::domain::makeNewProject (0));

    EXPECT_EQ (session.getSelectedPadTrackId().text(), "pad-track-1-1");
    EXPECT_EQ (session.findSelectedPadTrack(), nullptr);
    EXPECT_EQ (session.findSelectedGroup(), nullptr);
}

TEST (ProjectSession, WorkingFolderIsPrivateAndNewForEverySession)
{
    // Both sessions are alive at once, so the second cannot simply take over a folder name that
    // the first has given up.
    ProjectSession first (qo::domain::makeNewProjectWithFourGroups());
    ProjectSession second (qo::domain::makeNewProjectWithFourGroups());
    const auto folder = first.getSessionDirectory();

    EXPECT_NE (folder, second.getSessionDirectory());
    EXPECT_TRUE (folder.getFileName().startsWith ("session-"));
    EXPECT_EQ (folder.getParentDirectory(), qo::project::projectOperationsDirectory());

    // The bits of the folder itself: a link in its place would show 0777.
    EXPECT_TRUE (folder.isDirectory());
    // Mode 0700 lets the owner read, write and enter, and gives group and others nothing.
    EXPECT_EQ (qo::test::permissionBits (folder), 0700);
}

TEST (ProjectSession, SelectGroupFollowsItsRules)
{
    ProjectSession session (projectWithEmptyGroup());
    RecordingListener listener;
    session.addListener (&listener);

    // The test starts on pad 2, not on the default pad 1. Otherwise the row that selects group 1
    // again could not tell keeping the pad from falling back to the first one.
    const auto padTwoOfGroupOne = PadTrackId::fromGroupAndPad (1, 2);
    ASSERT_TRUE (session.selectPadTrack (padTwoOfGroupOne));
    listener.calls.clear();

    struct Case
    {
        std::uint16_t group;
        bool expectedResult;
        std::uint16_t expectedGroup;
        std::string expectedPad;
        int expectedCallbacks;
    };

    // The rows share one session and run in order, each starting from the selection the row before
    // left. The fourth row moves to group 3, which makes the fifth the "already selected" case: it
    // succeeds without a callback.
    const Case cases[] = {
        {42, false, 1, "pad-track-1-2", 0}, // unknown group
        {9, false, 1, "pad-track-1-2", 0},  // group without pads
        {1, true, 1, "pad-track-1-2", 0},   // already selected, pad inside
        {3, true, 3, "pad-track-3-1", 1},   // another group: its first pad
        {3, true, 3, "pad-track-3-1", 0},
    };

    for (const auto& c : cases)
    {
        listener.calls.clear();
        EXPECT_EQ (session.selectGroup (c.group), c.expectedResult) << c.group;
        EXPECT_EQ (session.getSelectedGroupIndex(), c.expectedGroup) << c.group;
        EXPECT_EQ (session.getSelectedPadTrackId().text(), c.expectedPad) << c.group;
        EXPECT_EQ (static_cast<int> (onlySelection (listener.calls).size()), c.expectedCallbacks) << c.group;
        EXPECT_EQ (listener.calls.size(), onlySelection (listener.calls).size());
    }

    // Moving the selection is not an edit of the project, so the counters stay at their defaults
    // even after the successful rows.
    EXPECT_EQ (SessionCounters::of (session), SessionCounters{});
    session.removeListener (&listener);
}

TEST (ProjectSession, SelectPadTrackMovesTheGroupWithThePad)
{
    ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    RecordingListener listener;
    session.addListener (&listener);

    EXPECT_FALSE (session.selectPadTrack (PadTrackId ("pad-track-9-1")));
    // Ids are matched as text: the zero-padded form names no pad, though its numbers are those of
    // the selected pad 1 of group 1.
    EXPECT_FALSE (session.selectPadTrack (PadTrackId ("pad-track-01-01")));
    // Selecting the current pad again succeeds but announces nothing, so the log is still empty
    // after these three calls.
    EXPECT_TRUE (session.selectPadTrack (session.getSelectedPadTrackId()));
    EXPECT_TRUE (listener.calls.empty());

    EXPECT_TRUE (session.selectPadTrack (PadTrackId::fromGroupAndPad (5, 16)));
    EXPECT_EQ (session.getSelectedGroupIndex(), 5);
    // Pad and group change together under one callback; a listener never sees the new pad with a
    // second call still to come for its group.
    EXPECT_EQ (listener.calls, std::vector<std::string>{"selectionChanged"});
    EXPECT_EQ (SessionCounters::of (session), SessionCounters{});
    session.removeListener (&listener);
}

TEST (ProjectSession, PadLookupsGoByIdText)
{
    ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    const auto pad = PadTrackId::fromGroupAndPad (4, 7);

    ASSERT_NE (session.findPadTrack (pad), nullptr);
    EXPECT_EQ (session.findPadTrack (pad)->id(), pad);
    EXPECT_EQ (session.getGroupIndexOfPadTrack (pad), 4);
    EXPECT_EQ (session.findGroupOfPadTrack (pad)->id(), 4);
    // The stored text is "pad-track-4-7", so the padded spelling finds nothing. The group lookup
    // answers 0 for an unknown pad, which cannot be mistaken for a group here because the factory
    // numbers them from 1.
    EXPECT_EQ (session.findPadTrack (PadTrackId ("pad-track-04-07")), nullptr);
    EXPECT_EQ (session.getGroupIndexOfPadTrack (PadTrackId ("pad-track-04-07")), 0);
}

TEST (ProjectSession, ListenersAreCalledInRegistrationOrder)
{
    ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    std::vector<std::string> order;
    RecordingListener first, second, third;
    // The three listeners write into one shared vector, since their separate logs would show that
    // they were called but not in which order.
    first.onCall = [&order] (const std::string&, ProjectSession&) { order.push_back ("first"); };
    second.onCall = [&order] (const std::string&, ProjectSession&) { order.push_back ("second"); };
    third.onCall = [&order] (const std::string&, ProjectSession&) { order.push_back ("third"); };

    session.addListener (&first);
    session.addListener (&second);
    session.addListener (&third);
    // Adding a listener a second time has no effect: the expected order has "first" once and still
    // at the front.
    session.addListener (&first);

    session.selectGroup (2);
    EXPECT_EQ (order, (std::vector<std::string>{"first", "second", "third"}));

    session.removeListener (&first);
    session.removeListener (&second);
    session.removeListener (&third);
}

TEST (ProjectSession, ListenerRemovedDuringARoundIsSkippedAndOneAddedWaitsForTheNext)
{
    ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    RecordingListener first, removed, added;
    // Edits the listener list from inside a callback. In the first round this listener runs before
    // the other one's turn, so the removed one must be passed over although it was registered when
    // the round began, and the added one must not join yet.
    first.onCall = [&] (const std::string&, ProjectSession& s)
    {
        s.removeListener (&removed);
        s.addListener (&added);
    };

    session.addListener (&first);
    session.addListener (&removed);

    session.selectGroup (2);
    EXPECT_EQ (first.calls.size(), 1u);
    EXPECT_TRUE (removed.calls.empty());
    EXPECT_TRUE (added.calls.empty());

    // The callback is cleared so that the second round runs over the list exactly as the first
    // left it.
    first.onCall = nullptr;
    session.selectGroup (3);
    EXPECT_EQ (added.calls, std::vector<std::string>{"selectionChanged"});
    EXPECT_TRUE (removed.calls.empty());

    session.removeListener (&first);
    session.removeListener (&added);
}

TEST (ProjectSession, ListenerThatRemovesItselfIsNotCalledAgainInTheRound)
{
    ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    RecordingListener listener;
    listener.onCall = [&listener] (const std::string&, ProjectSession& s) { s.removeListener (&listener); };
    session.addListener (&listener);

    // Adopting a project is announced by projectChanged first; the listener leaves during that
    // call, so its log must end there. It needs no removal at the end of the test for the same
    // reason.
    session.adoptProject (qo::domain::makeNewProjectWithEightGroups(), {}, false);

    EXPECT_EQ (listener.calls, std::vector<std::string>{"projectChanged"});
}

TEST (ProjectSession, FinerMixerCallbacksFallThroughToCoarserOnes)
{
    ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    CoarseListener listener;
    session.addListener (&listener);

    // The mix-state and insert-parameter notices both arrive as the mixer callback, giving 2,
    // while the chain notice below arrives as the project callback and leaves the mixer count at
    // 2. A listener that handles just the coarse callbacks therefore misses none of these.
    session.notifyMixStateChanged();
    session.notifyInsertParameterChanged (qo::runtime::MixerInsertTarget::forGroup (1), "insert-1", 2);
    EXPECT_EQ (listener.mixerCalls, 2);
    EXPECT_EQ (listener.projectCalls, 0);

    session.notifyInsertChainChanged();
    EXPECT_EQ (listener.projectCalls, 1);
    EXPECT_EQ (listener.mixerCalls, 2);
    session.removeListener (&listener);
}

TEST (ProjectSession, MarkPadTrackChangedRecordsWhileBroadcastOnlyAnnounces)
{
    ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    RecordingListener listener;
    session.addListener (&listener);
    const auto pad = PadTrackId::fromGroupAndPad (2, 3);

    // Both calls send the same padTrackChanged callback, so the log alone cannot tell them apart;
    // the counters can, as they move only for the call that marks a change.
    session.broadcastPadTrackChanged (pad);
    EXPECT_EQ (SessionCounters::of (session), SessionCounters{});

    session.markPadTrackChanged (pad);
    EXPECT_EQ (SessionCounters::of (session), (SessionCounters{1, 0, true}));
    EXPECT_EQ (listener.calls, (std::vector<std::string>{"padTrackChanged", "padTrackChanged"}));
    session.removeListener (&listener);
}

TEST (ProjectSession, PostedMixerChangeReachesListenersOnlyWhileTheSessionLives)
{
    // Declared outside the block so that it outlives the session: a message delivered too late
    // would still have a live object to write to and would show up in its log.
    RecordingListener listener;

    {
        ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
        session.addListener (&listener);
        session.notifyMixerChangedAsync();
        // Nothing is sent from within the call itself; the callback waits for the message queue to
        // be pumped.
        EXPECT_TRUE (listener.calls.empty());
        ASSERT_TRUE (qo::test::drainPostedMessages());
        EXPECT_EQ (listener.calls, std::vector<std::string>{"mixerChanged"});

        listener.calls.clear();
        // This second notice is still queued when the session dies at the closing brace. Draining
        // the queue afterwards has to get past it without reaching the listener.
        session.notifyMixerChangedAsync();
    }

    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_TRUE (listener.calls.empty());
}

TEST (ProjectSession, BackgroundJobCompletesOnTheMessageThread)
{
    ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    // Atomic because the worker thread writes it. The flag below can be a plain bool: the
    // completion sets it on the message thread, the same thread that polls it.
    std::atomic<bool> ranOffMessageThread{false};
    bool completedOnMessageThread = false;

    session.queueBackgroundJob (
        [&] (const auto&) { ranOffMessageThread = ! juce::MessageManager::existsAndIsCurrentThread(); },
        [&] (ProjectSession& s)
        { completedOnMessageThread = juce::MessageManager::existsAndIsCurrentThread() && &s == &session; });

    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return completedOnMessageThread; }));
    EXPECT_TRUE (ranOffMessageThread);
}

TEST (ProjectSession, BackgroundJobRunsUnderItsName)
{
    ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    juce::String unnamed, named;
    int completions = 0;

    // Builds a job that stores the name it runs under in the given string. The job holds a
    // reference, so the strings must live until both completions have been counted; the wait below
    // sees to that and also keeps the test from reading them while a worker writes.
    const auto nameOfRunningJob = [] (juce::String& name)
    { return [&name] (const auto&) { name = qo::runtime::SessionJobPool::getCurrentJobName(); }; };

    session.queueBackgroundJob (nameOfRunningJob (unnamed), [&] (ProjectSession&) { ++completions; });
    // The job queued without a name falls back to "Session job"; the optional last argument
    // replaces it.
    session.queueBackgroundJob (
        nameOfRunningJob (named), [&] (ProjectSession&) { ++completions; }, "Sample normalize");

    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return completions == 2; }));
    EXPECT_EQ (unnamed, "Session job");
    EXPECT_EQ (named, "Sample normalize");
}

TEST (ProjectSession, DestroyingTheSessionInterruptsItsJobAndDropsTheCompletion)
{
    std::atomic<bool> started{false};
    std::atomic<bool> interrupted{false};
    bool completed = false;

    {
        ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
        session.queueBackgroundJob (
            [&] (const qo::runtime::SessionJobPool::ShouldExit& shouldExit)
            {
                started = true;

                // Stopping is cooperative: the job ends only because it keeps asking shouldExit. A
                // job that never asked would hold up the session's destruction.
                while (! shouldExit())
                    std::this_thread::yield();

                interrupted = true;
            },
            [&] (ProjectSession&) { completed = true; });

        // The session must not die before the job runs, or the test would cover a job dropped from
        // the queue instead of one interrupted at work.
        while (! started)
            std::this_thread::yield();
    }

    // Read without a wait: the destructor must have stayed until the job returned, since the job
    // works on variables of this test by reference.
    EXPECT_TRUE (interrupted);
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_FALSE (completed);
}

TEST (ProjectSession, AdoptingAnotherProjectRaisesTheCountersSeenByLateCompletions)
{
    ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    const auto captured = session.getModelGeneration();
    // Starts true, so only the comparison made inside the completion can turn it false.
    bool sawSameGeneration = true;
    bool completed = false;

    session.queueBackgroundJob ([] (const auto&) {},
                                [&] (ProjectSession& s)
                                {
                                    sawSameGeneration = s.getModelGeneration() == captured;
                                    completed = true;
                                });
    // The completion needs the message loop, which this thread has not run yet, so the adoption
    // comes first however quickly the empty job ends. The completion still runs, and can tell from
    // the generation that its result belongs to an earlier project.
    session.adoptProject (qo::domain::makeNewProjectWithFourGroups(), {}, false);

    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return completed; }));
    EXPECT_FALSE (sawSameGeneration);
}

TEST (ProjectSession, WorkingFolderStaysOnlyWhenItHoldsSomething)
{
    juce::File used, unused;

    {
        ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
        used = session.getSessionDirectory();
        // Creating the file also creates the assets folder above it, and it is what makes this
        // working folder worth keeping.
        ASSERT_TRUE (used.getChildFile ("assets/kick.wav").create());

        // Adopting a project moves the session to a new folder. The old one holds kick.wav and
        // stays; the new one is still empty when the session dies and goes with it.
        session.adoptProject (qo::domain::makeNewProjectWithEightGroups(), {}, false);
        unused = session.getSessionDirectory();
        EXPECT_NE (unused, used);
        EXPECT_TRUE (unused.isDirectory());
    }

    EXPECT_TRUE (used.getChildFile ("assets/kick.wav").existsAsFile());
    EXPECT_FALSE (unused.exists());
    // The session leaves a folder with content behind on purpose, so the test has to remove it
    // itself.
    used.deleteRecursively();
}
