/*
 * Checks how project and sequencer edits are opened, joined, closed and turned into undo steps. A
 * begin opens an edit, the session is changed, and a commit, cancel or revert closes it; the tests
 * then read undoNames and run history.undo or redo to see what was stored. Both kinds of edit come
 * in a plain form and an owned form, where the id returned by begin must be handed back to close
 * it. Later tests cover waveform gestures, the sharing and size of project snapshots, and an undo
 * during playback, which builds its own engine instead of using the fixture.
 */
#include "tests/desktop/undo/UndoTestFixture.h"

#include "desktop/undo/ProjectSnapshotUndoAction.h"
#include "tests/audio/support/FakeAudioDevice.h"

using qo::desktop::Page;
using qo::desktop::test::UndoFixture;

using EditTransactions = UndoFixture;

// The undo back to 0.0 shows that the step's starting state was taken at the first begin; taken at
// the second, it would lead back to -6.0. One commit closes the edit however many plain begins
// joined it, so the second commit finds nothing open and adds no step.
TEST_F (EditTransactions, ASecondBeginJoinsTheFirstAndTheCommitRecordsOneStepUnderTheFirstName)
{
    transactions.beginProjectEdit ("A");
    ASSERT_TRUE (setGroupLevel (-6.0));
    transactions.beginProjectEdit ("B");
    ASSERT_TRUE (setGroupLevel (-9.0));
    transactions.commitProjectEdit();
    transactions.commitProjectEdit();

    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"A"}));
    EXPECT_FALSE (transactions.isProjectEditOpen());

    ASSERT_TRUE (history.undo());
    EXPECT_DOUBLE_EQ (groupLevel(), 0.0);
}

// The name given to commit wins over the one given to begin. Nothing changes in between, yet a
// step is stored, whereas a sequencer edit without a change stores none.
TEST_F (EditTransactions, ANamedCommitRenamesTheStepAndAnUnchangedProjectEditStillRecords)
{
    transactions.beginProjectEdit ("A");
    transactions.commitProjectEdit ("C");

    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"C"}));
}

// Cancel closes the edit but does not roll the session back: the level stays at -6.0 with no step
// to undo it. Use revertProjectEdit when the change has to go as well. The second cancel and the
// commit find nothing open, so the callback runs once.
TEST_F (EditTransactions, ACancelledProjectEditRecordsNothingAndKeepsTheChange)
{
    auto cancelled = 0;
    transactions.onProjectEditCancelled = [&] { ++cancelled; };

    transactions.beginProjectEdit ("A");
    ASSERT_TRUE (setGroupLevel (-6.0));
    transactions.cancelProjectEdit();
    transactions.cancelProjectEdit();
    transactions.commitProjectEdit();

    EXPECT_TRUE (undoNames().empty());
    EXPECT_DOUBLE_EQ (groupLevel(), -6.0);
    EXPECT_EQ (cancelled, 1);
}

// One edit spans three kinds of state, a pattern, a send return and a group level, and a single
// undo or redo must move all three together.
TEST_F (EditTransactions, UndoingAProjectStepRestoresSequencerStateAndSendReturns)
{
    auto sendA = session.getSendReturnMix (0);
    const auto sendABefore = sendA;
    sendA.levelDecibels = -20.0;

    transactions.beginProjectEdit ("Big change");
    createPattern ("BEAT");
    ASSERT_TRUE (session.setSendReturnMix (0, sendA));
    ASSERT_TRUE (setGroupLevel (-6.0));
    transactions.commitProjectEdit();
    ASSERT_EQ (patternCount(), 1);

    ASSERT_TRUE (history.undo());

    EXPECT_EQ (patternCount(), 0);
    EXPECT_EQ (session.getSendReturnMix (0), sendABefore);
    EXPECT_DOUBLE_EQ (groupLevel(), 0.0);

    ASSERT_TRUE (history.redo());
    EXPECT_EQ (patternCount(), 1);
    EXPECT_DOUBLE_EQ (session.getSendReturnMix (0).levelDecibels, -20.0);
    EXPECT_DOUBLE_EQ (groupLevel(), -6.0);
}

// Unlike cancel, revert puts the session back to the state at begin. It shares the cancel
// callback, so a listener hears of both in the same way.
TEST_F (EditTransactions, ARevertedProjectEditPutsBackWhatItBeganWithAndRecordsNothing)
{
    transactions.beginProjectEdit ("Before");
    ASSERT_TRUE (setGroupLevel (-3.0));
    transactions.commitProjectEdit();

    auto cancelled = 0;
    transactions.onProjectEditCancelled = [&] { ++cancelled; };
    auto sendA = session.getSendReturnMix (0);
    const auto sendABefore = sendA;
    sendA.levelDecibels = -20.0;

    // With no edit open, revert returns false and does not run the callback: the count checked
    // further down is 1, from the real revert alone.
    EXPECT_FALSE (transactions.revertProjectEdit()) << "nothing open";

    transactions.beginProjectEdit ("Refused halfway");
    createPattern ("BEAT");
    ASSERT_TRUE (session.setSendReturnMix (0, sendA));
    ASSERT_TRUE (setGroupLevel (-6.0));
    ASSERT_TRUE (transactions.revertProjectEdit());

    EXPECT_FALSE (transactions.isProjectEditOpen());
    EXPECT_EQ (cancelled, 1);
    EXPECT_EQ (patternCount(), 0);
    EXPECT_EQ (session.getSendReturnMix (0), sendABefore);
    // The level returns to -3.0, where this edit began, and not to the 0.0 from before the earlier
    // step.
    EXPECT_DOUBLE_EQ (groupLevel(), -3.0);
    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"Before"}));

    // The next edit is a step of its own and the earlier step still undoes.
    transactions.beginProjectEdit ("After");
    ASSERT_TRUE (setGroupLevel (-9.0));
    transactions.commitProjectEdit();
    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"Before", "After"}));
    // The first undo takes back "After" (-9.0 to -3.0), the second "Before" (-3.0 to 0.0), so the
    // revert left no gap in the chain of steps.
    ASSERT_TRUE (history.undo());
    ASSERT_TRUE (history.undo());
    EXPECT_DOUBLE_EQ (groupLevel(), 0.0);
}

// Revert returns false here because there is nothing to restore, but it still closes the edit, so
// the result must not be read as "still open". Generation, unsaved flag and selection stay as they
// were, which means that neither begin nor an empty revert may touch the session.
TEST_F (EditTransactions, ARevertedEditThatChangedNothingLeavesTheProjectUntouched)
{
    ASSERT_TRUE (session.selectGroup (3));
    const auto selectedPad = session.getSelectedPadTrackId();
    const auto generation = session.getModelGeneration();
    ASSERT_FALSE (session.hasUnsavedChanges());

    // Refused at its first operation: the session changed nothing.
    transactions.beginProjectEdit ("Refused at once");
    ASSERT_FALSE (session.setTimeSignature (engine, 2, 4));
    EXPECT_FALSE (transactions.revertProjectEdit()) << "nothing to put back";

    EXPECT_FALSE (transactions.isProjectEditOpen());
    EXPECT_EQ (session.getModelGeneration(), generation);
    EXPECT_FALSE (session.hasUnsavedChanges());
    EXPECT_EQ (session.getSelectedGroupIndex(), 3);
    EXPECT_EQ (session.getSelectedPadTrackId(), selectedPad);
    EXPECT_TRUE (undoNames().empty());

    // The next edit is a step of its own.
    transactions.beginProjectEdit ("After");
    ASSERT_TRUE (setGroupLevel (-9.0));
    transactions.commitProjectEdit();
    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"After"}));
}

// A plain revert must not pull an edit away from whoever holds its id. It returns false, leaves
// the edit open and keeps the level at -6.0; the owner's commit then records the step as usual.
TEST_F (EditTransactions, ARevertLeavesAnOwnedEditToItsOwners)
{
    const auto owner = transactions.beginOwnedProjectEdit ("Record");
    ASSERT_TRUE (setGroupLevel (-6.0));

    EXPECT_FALSE (transactions.revertProjectEdit());
    EXPECT_TRUE (transactions.isProjectEditOpen());
    EXPECT_DOUBLE_EQ (groupLevel(), -6.0);

    transactions.commitOwnedProjectEdit (owner);
    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"Record"}));
}

// A sequencer edit is recorded only if something changed. Without a name it also needs one of the
// pages steps, piano or sequence, and the step's text is then made from the change itself; a named
// edit is recorded on the other pages too, under the name given.
TEST_F (EditTransactions, SequencerEditsRecordOnlyChangesAndUnnamedOnesOnlyOnTheEditorPages)
{
    struct Case
    {
        Page page;
        juce::String name;
        bool change;
        std::vector<juce::String> expected;
    };

    // The two mixer rows differ only in the name: the same change is dropped without one and
    // recorded with one.
    const Case cases[] = {
        {Page::steps, {}, true, {"Add P GROUP A BAR 01 to SEQUENCE 1"}},
        {Page::piano, {}, true, {"Add P GROUP A BAR 01 to SEQUENCE 1"}},
        {Page::sequence, {}, true, {"Add P GROUP A BAR 01 to SEQUENCE 1"}},
        {Page::steps, {}, false, {}},
        {Page::mixer, {}, true, {}},
        {Page::mixer, "Rename PATTERN 1", true, {"Rename PATTERN 1"}},
        {Page::pads, "Record", true, {"Record"}},
    };

    for (const auto& c : cases)
    {
        // Each row starts with an empty history, as undoNames would otherwise still list the steps
        // of the rows before it.
        history.clearHistory();
        page = c.page;

        transactions.beginSequencerEdit (c.name);
        if (c.change)
            createPattern ("P");
        transactions.commitSequencerEdit();

        EXPECT_EQ (undoNames(), c.expected) << static_cast<int> (c.page) << " " << c.name;
        EXPECT_FALSE (transactions.isSequencerEditOpen());
    }
}

TEST_F (EditTransactions, ALongLivedEditStaysOpenThroughAPagesBracketAndRecordsOnceUnderItsName)
{
    const auto owner = transactions.beginOwnedProjectEdit ("Record MIDI to MIDI TRACK 1");
    ASSERT_NE (owner, 0u);

    transactions.beginProjectEdit ("Change PAN for GROUP A");
    ASSERT_TRUE (setGroupLevel (-3.0));
    transactions.commitProjectEdit ("Change LEVEL for GROUP A");
    transactions.cancelProjectEdit();

    EXPECT_TRUE (transactions.isProjectEditOpen());
    EXPECT_TRUE (undoNames().empty());
    EXPECT_EQ (transactions.getProjectEditName(), "Record MIDI to MIDI TRACK 1");

    ASSERT_TRUE (setGroupLevel (-12.0));
    transactions.commitOwnedProjectEdit (owner);

    EXPECT_FALSE (transactions.isProjectEditOpen());
    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"Record MIDI to MIDI TRACK 1"}));
    ASSERT_TRUE (history.undo());
    EXPECT_DOUBLE_EQ (groupLevel(), 0.0);
}

// Each owned begin returns its own id, and the edit closes when the last id is handed back. Once
// an owner has joined, the plain commit no longer closes the edit that the plain begin opened. The
// step's text is made from the change, because the first begin gave an empty name and the later
// "Record" does not replace it.
TEST_F (EditTransactions, TheLastOfSeveralOwnersClosesTheEditAndAnOwnedBeginTakesOverAPlainOne)
{
    page = Page::steps;
    transactions.beginSequencerEdit ({});
    const auto first = transactions.beginOwnedSequencerEdit ("Record");
    const auto second = transactions.beginOwnedSequencerEdit ("Record");
    createPattern ("HITS");

    transactions.commitSequencerEdit();
    transactions.commitOwnedSequencerEdit (first);
    // Handing back a spent id must not count for the second owner, or the edit would close while
    // that owner is still working.
    transactions.commitOwnedSequencerEdit (first);
    EXPECT_TRUE (transactions.isSequencerEditOpen());
    EXPECT_TRUE (undoNames().empty());

    transactions.commitOwnedSequencerEdit (second);
    EXPECT_FALSE (transactions.isSequencerEditOpen());
    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"Add HITS GROUP A BAR 01 to SEQUENCE 1"}));
}

// An id is good for the edit it was issued for and no other. After the cancel it is stale, so
// neither owned call may close the plain edit opened next. dropAll then closes that edit without
// recording a step.
TEST_F (EditTransactions, AnOwnerCancellingLastClosesWithoutAStepAndAStaleOwnerDoesNothing)
{
    const auto owner = transactions.beginOwnedProjectEdit ("Change TEMPO to 140");
    ASSERT_TRUE (setGroupLevel (-3.0));
    transactions.cancelOwnedProjectEdit (owner);
    EXPECT_FALSE (transactions.isProjectEditOpen());

    transactions.beginProjectEdit ("Plain");
    transactions.commitOwnedProjectEdit (owner);
    transactions.cancelOwnedProjectEdit (owner);
    EXPECT_TRUE (transactions.isProjectEditOpen());

    transactions.dropAll();
    EXPECT_FALSE (transactions.isProjectEditOpen());
    EXPECT_TRUE (undoNames().empty());
}

// Undo changes the session itself, and code reacting to that may call begin. Such a begin has to
// be ignored, or an edit would be left open after the undo with nobody to close it.
TEST_F (EditTransactions, NothingOpensWhileAnUndoRuns)
{
    struct BeginsDuringUndo final : juce::UndoableAction
    {
        explicit BeginsDuringUndo (qo::desktop::DesktopEditTransactions& t)
            : transactions (t)
        {
        }
        bool perform() override { return true; }
        bool undo() override
        {
            transactions.beginProjectEdit ("Inner");
            owner = transactions.beginOwnedSequencerEdit ("Inner");
            return true;
        }
        qo::desktop::DesktopEditTransactions& transactions;
        // Starts at 99 so that the 0 checked at the end must have come from the refused begin; 0
        // is the id that means no edit was opened.
        qo::desktop::DesktopEditTransactions::OwnerId owner = 99;
    };

    auto action = std::make_unique<BeginsDuringUndo> (transactions);
    // The history takes ownership of the action. The raw pointer stays usable after the undo
    // because the undone step is kept for redo.
    auto* raw = action.get();
    ASSERT_TRUE (history.perform (std::move (action), "Outer", true));
    ASSERT_TRUE (history.undo());

    EXPECT_FALSE (transactions.isProjectEditOpen());
    EXPECT_FALSE (transactions.isSequencerEditOpen());
    EXPECT_EQ (raw->owner, 0u);
}

// The gesture gathers actions into one transaction instead of taking snapshots. A second begin
// neither starts another transaction nor changes the name, so the first two nudges share the text
// for PAD 01.
TEST_F (EditTransactions, TwoWaveformGestureBeginsOpenOneTransactionAndAnEndWithoutBeginDoesNothing)
{
    struct Nudge final : juce::UndoableAction
    {
        explicit Nudge (int& v)
            : value (v)
        {
        }
        bool perform() override { return ++value, true; }
        bool undo() override { return --value, true; }
        int& value;
    };

    int value = 0;
    transactions.endWaveformGesture();
    transactions.beginWaveformGesture ("GROUP A PAD 01");
    ASSERT_TRUE (history.perform (std::make_unique<Nudge> (value), {}, false));
    transactions.beginWaveformGesture ("GROUP B PAD 02");
    ASSERT_TRUE (history.perform (std::make_unique<Nudge> (value), {}, false));
    transactions.endWaveformGesture();
    // After the end, an action performed with false must not slip into the finished gesture. It
    // lands in a second transaction, which has no name: the count is 2 while undoNames lists one
    // entry.
    ASSERT_TRUE (history.perform (std::make_unique<Nudge> (value), {}, false));

    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"Edit waveform for GROUP A PAD 01"}));
    EXPECT_EQ (history.getUndoTransactionCount(), 2);

    // An empty pad name gives the general text in place of "Edit waveform for" followed by
    // nothing.
    transactions.beginWaveformGesture ({});
    ASSERT_TRUE (history.perform (std::make_unique<Nudge> (value), {}, false));
    EXPECT_EQ (undoNames().back(), "Edit pad waveform");
}

// Capturing returns the same snapshot object for as long as the project is unchanged, which lets
// the end of one step serve as the start of the next. The comparisons are between pointers, so
// equal content in two separate objects would not pass.
TEST_F (EditTransactions, NeighbouringStepsShareTheSnapshotBetweenThemAndCountItOnce)
{
    transactions.beginProjectEdit ("First");
    ASSERT_TRUE (setGroupLevel (-6.0));
    transactions.commitProjectEdit();

    transactions.beginProjectEdit ("Second");
    ASSERT_TRUE (setGroupLevel (-9.0));
    transactions.commitProjectEdit();

    // The steps are kept by the manager; look at them through a third, unchanged edit, whose
    // before is the second's after.
    const auto secondAfter = transactions.captureProjectSnapshot();
    const auto again = transactions.captureProjectSnapshot();
    EXPECT_EQ (secondAfter, again);

    ASSERT_TRUE (setGroupLevel (-1.0));
    EXPECT_NE (transactions.captureProjectSnapshot(), again) << "a changed project is a new snapshot";
}

// Sizes are in units of 1 KiB plus a fixed 64 for each step, so the 2 MiB state is 2048 units. The
// three actions depend on their order: each is charged only for memory that the ones before it,
// still alive here, have not counted.
TEST_F (EditTransactions, AProjectStepCountsTheMemoryItAddsAndSharedTextsOnce)
{
    // A plug-in insert with 2 MiB of saved state on the master.
    qo::domain::ExternalPluginInsertState plugin;
    plugin.name = "Big";
    plugin.formatName = "VST3";
    plugin.identifier = "big";
    plugin.stateBase64 = std::string (2 * 1024 * 1024, 'A');
    ASSERT_TRUE (session.addExternalPluginInsert (qo::runtime::MixerInsertTarget{}, plugin));

    const auto before = transactions.captureProjectSnapshot();
    ASSERT_TRUE (setGroupLevel (-6.0));
    const auto after = transactions.captureProjectSnapshot();
    ASSERT_NE (before, after);
    EXPECT_TRUE (before->getProject().masterInsertChain()[0].plugin.stateBase64.sharesWith (
        after->getProject().masterInsertChain()[0].plugin.stateBase64))
        << "both copies of the project hold one saved state";

    qo::desktop::ProjectSnapshotUndoAction first (session, engine, before, after);
    EXPECT_GE (first.getSizeInUnits(), 2048 + 64) << "the 2 MiB state counts";
    // Counted once, the step comes to a little over 2112 units; counted for both before and after,
    // the text alone would reach 4096.
    EXPECT_LT (first.getSizeInUnits(), 2 * 2048) << "once";

    const auto next = transactions.captureProjectSnapshot();
    ASSERT_EQ (next, after);
    qo::desktop::ProjectSnapshotUndoAction second (session, engine, next, next);
    EXPECT_EQ (second.getSizeInUnits(), 64) << "a snapshot already counted costs nothing again";

    auto changed = plugin;
    changed.stateBase64 = std::string (1024 * 1024, 'B');
    ASSERT_TRUE (session.updateExternalPluginInsertState (qo::runtime::MixerInsertTarget{},
                                                          session.getProject().masterInsertChain()[0].id, changed));
    // The starting snapshot is already counted, so what is added is the new 1 MiB text: 1024 units
    // plus the fixed 64.
    qo::desktop::ProjectSnapshotUndoAction third (session, engine, next, transactions.captureProjectSnapshot());
    EXPECT_GE (third.getSizeInUnits(), 1024 + 64) << "a new state is new memory";
}

TEST (EditTransactionsPlaying, UndoingASequencerStepWhilePlayingPlaysOnFromTheSameTick)
{
    qo::audio::PadAuditionEngine engine{qo::audio::PadAuditionEngineOptions{0, 0}};
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    qo::desktop::DesktopUndoHistory history;
    qo::desktop::DesktopEditTransactions transactions{session, engine, history,
                                                      std::make_shared<qo::desktop::UndoSnapshotRegistry>()};
    // The edit below has no name, and an unnamed one is recorded only on an editor page, so the
    // page has to be given here.
    transactions.currentPage = [] { return Page::steps; };

    qo::test::FakeAudioDevice device{48000.0, 128, 2};
    qo::test::CallbackBuffers outputs{2, 128};
    engine.audioDeviceAboutToStart (&device);

    transactions.beginSequencerEdit ({});
    std::uint64_t id = 0;
    ASSERT_TRUE (session.createPattern (engine, "BEAT", id));
    transactions.commitSequencerEdit();

    engine.playFromTick (200);
    // One block is run so that the play request takes effect before the undo. The undo's result is
    // likewise checked after a further block.
    qo::test::runDeviceCallback (engine, nullptr, outputs, 0);
    ASSERT_TRUE (engine.isPlaying());

    ASSERT_TRUE (history.undo());
    qo::test::runDeviceCallback (engine, nullptr, outputs, 0);

    EXPECT_EQ (engine.getPatternEngine().patternCount(), 0);
    EXPECT_TRUE (engine.isPlaying());
    // The two blocks are 256 frames, about 5.3 ms at 48 kHz, and the playhead still reads tick
    // 200. A restart caused by the undo would show as another tick or a stopped engine.
    EXPECT_EQ (engine.getPlayheadTick(), 200);

    // The device is declared after the engine and so is destroyed before it; the engine is told to
    // stop while the device still exists.
    engine.audioDeviceStopped();
}
