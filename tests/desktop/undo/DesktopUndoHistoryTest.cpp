/*
 * Drives a DesktopUndoHistory with small actions that add to an int, so the sum shows which steps
 * have run, been undone or been redone. The fixture owns the history, that int, a counter of
 * onChanged calls and a shared count of living actions. Steps enter through step() or perform(),
 * and the undo and redo name lists are then compared with the transactions and actions still held.
 * Some cases reach the limits on names and stored units, call from another thread, or use actions
 * that fail.
 */
#include "desktop/undo/DesktopUndoHistory.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using qo::desktop::DesktopUndoHistory;

namespace desktop_undo_history_test
{
/** Adds its delta to a value; counts how many such actions are alive. */
struct CountingAction final : juce::UndoableAction
{
    CountingAction (int& valueToChange, int deltaToAdd, int units = 1, std::shared_ptr<int> liveCount = {},
                    bool undoSucceeds = true)
        : value (valueToChange)
        , delta (deltaToAdd)
        , sizeInUnits (units)
        , live (std::move (liveCount))
        , undoResult (undoSucceeds)
    {
        if (live != nullptr)
            ++*live;
    }

    ~CountingAction() override
    {
        if (live != nullptr)
            --*live;
    }

    bool perform() override
    {
        value += delta;
        return true;
    }

    bool undo() override
    {
        if (undoResult)
            value -= delta;
        return undoResult;
    }

    int getSizeInUnits() override { return sizeInUnits; }

    // A reference, so the int has to exist for as long as the history may still perform or undo
    // the action.
    int& value;
    int delta;
    int sizeInUnits;
    // A shared copy rather than a reference: the fixture's history is declared before its counter
    // and so is destroyed after it, and the destructors of the remaining actions still count down.
    std::shared_ptr<int> live;
    bool undoResult;
};

// Its perform() fails, so the history has nothing to undo and must not list it.
struct RefusingAction final : juce::UndoableAction
{
    bool perform() override { return false; }
    bool undo() override { return true; }
};

struct HistoryFixture : ::testing::Test
{
    explicit HistoryFixture (int ceiling = DesktopUndoHistory::defaultMemoryCeilingUnits)
        : history (ceiling)
    {
        history.onChanged = [this] { ++changes; };
    }

    // Passing true starts a new transaction, so two calls do not share one undo step. An empty
    // name makes a step that runs but is not listed.
    bool step (const juce::String& name, int delta = 1, int units = 1)
    {
        return history.perform (std::make_unique<CountingAction> (value, delta, units, live), name, true);
    }

    std::vector<juce::String> names (std::initializer_list<const char*> texts) { return {texts.begin(), texts.end()}; }

    DesktopUndoHistory history;
    int value = 0;
    int changes = 0;
    std::shared_ptr<int> live = std::make_shared<int> (0);
};

// Ten units are few enough for a handful of small steps to pass the ceiling.
struct SmallCeiling : HistoryFixture
{
    SmallCeiling()
        : HistoryFixture (10)
    {
    }
};
} // namespace desktop_undo_history_test

using namespace desktop_undo_history_test;

// The name list and the transaction count have separate limits: after 101 steps "Step 1" has left
// the list of 100 names, but 101 transactions can still be counted.
TEST_F (HistoryFixture, TheHundredAndFirstNamedStepDropsTheOldestNameWhileTheManagerKeepsEveryStep)
{
    for (int i = 1; i <= 101; ++i)
        ASSERT_TRUE (step ("Step " + juce::String (i)));

    ASSERT_EQ (history.getUndoStepNames().size(), 100u);
    EXPECT_EQ (history.getUndoStepNames().front(), "Step 2");
    EXPECT_EQ (history.getUndoStepNames().back(), "Step 101");
    EXPECT_EQ (history.getUndoStepNamesNewestFirst().front(), "Step 101");
    EXPECT_EQ (history.getUndoTransactionCount(), 101);
    EXPECT_EQ (changes, 101);
    EXPECT_EQ (value, 101);
}

// The unnamed step still becomes a transaction, hence a count of 2 beside a single name.
TEST_F (HistoryFixture, AnUnnamedStepChangesNoListAndCallsNoOnChanged)
{
    ASSERT_TRUE (step ("A"));
    changes = 0;

    ASSERT_TRUE (step ({}));

    EXPECT_EQ (history.getUndoStepNames(), names ({"A"}));
    EXPECT_TRUE (history.getRedoStepNames().empty());
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (history.getUndoTransactionCount(), 2);
}

// canUndo() and undo() go by the listed names, so the transaction of the unnamed step does not
// make them succeed and the value stays 5.
TEST_F (HistoryFixture, OnlyUnnamedStepsCannotBeUndoneFromTheMenu)
{
    ASSERT_TRUE (step ({}, 5));

    EXPECT_FALSE (history.canUndo());
    EXPECT_FALSE (history.undo());
    EXPECT_EQ (value, 5);
}

// Index 0 is the newest listed step, so with three steps 0 to 2 are valid. Undoing C takes 111 to
// 11; index 1 then means A, and both B and A go, which leaves 0.
TEST_F (HistoryFixture, UndoToStepZeroUndoesOneStepAndOutOfRangeIndicesFail)
{
    step ("A", 1);
    step ("B", 10);
    step ("C", 100);

    EXPECT_FALSE (history.undoToStep (-1));
    EXPECT_FALSE (history.undoToStep (3));
    EXPECT_EQ (value, 111);

    changes = 0;
    ASSERT_TRUE (history.undoToStep (0));
    EXPECT_EQ (value, 11);
    EXPECT_EQ (history.getUndoStepNames(), names ({"A", "B"}));
    // Undone names are appended, so the name at the back is the next one to redo.
    EXPECT_EQ (history.getRedoStepNames(), names ({"C"}));
    EXPECT_EQ (changes, 1);

    ASSERT_TRUE (history.undoToStep (1));
    EXPECT_EQ (value, 0);
    EXPECT_TRUE (history.getUndoStepNames().empty());
    EXPECT_EQ (history.getRedoStepNames(), names ({"C", "B", "A"}));
}

// The sum is 111. Index 0 means B, the newest listed step, but the unnamed 100 lies above it and
// has to go first: 111 - 100 - 10 = 1.
TEST_F (HistoryFixture, GoingBackToAStepAlsoUndoesTheUnlistedStepsAboveIt)
{
    step ("A", 1);
    step ("B", 10);
    step ({}, 100);

    ASSERT_TRUE (history.undoToStep (0));

    EXPECT_EQ (value, 1);
    EXPECT_EQ (history.getUndoStepNames(), names ({"A"}));
}

TEST_F (HistoryFixture, UndoAndRedoMoveOneNameAndANewStepEmptiesRedoAndReleasesTheUndoneSteps)
{
    step ("A", 1);
    step ("B", 10);
    step ("C", 100);
    ASSERT_EQ (*live, 3);

    ASSERT_TRUE (history.undo());
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (value, 1);
    EXPECT_EQ (history.getRedoStepNames(), names ({"C", "B"}));

    ASSERT_TRUE (history.redo());
    EXPECT_EQ (value, 11);
    EXPECT_EQ (history.getUndoStepNames(), names ({"A", "B"}));
    EXPECT_EQ (history.getRedoStepNames(), names ({"C"}));

    // A new step cuts off the redo branch. C is destroyed and D is added, so the living actions
    // are A, B and D, again three.
    ASSERT_TRUE (step ("D", 1000));
    EXPECT_TRUE (history.getRedoStepNames().empty());
    EXPECT_FALSE (history.canRedo());
    EXPECT_EQ (history.getUndoStepNames(), names ({"A", "B", "D"}));
    EXPECT_EQ (*live, 3) << "the undone step C must not stay alive behind the history's back";
}

// The name comes from beginNewTransaction(). Passing false with an empty name adds to that
// transaction without renaming it, so one undo takes back both 1 and 2.
TEST_F (HistoryFixture, ActionsJoiningAnOpenTransactionAreOneListedStep)
{
    history.beginNewTransaction ("Edit waveform for GROUP A PAD 01");
    ASSERT_TRUE (history.perform (std::make_unique<CountingAction> (value, 1), {}, false));
    ASSERT_TRUE (history.perform (std::make_unique<CountingAction> (value, 2), {}, false));

    EXPECT_EQ (history.getUndoStepNames(), names ({"Edit waveform for GROUP A PAD 01"}));

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (value, 0);
    EXPECT_EQ (history.getRedoStepNames(), names ({"Edit waveform for GROUP A PAD 01"}));
}

// A name given while joining replaces the one set when the transaction was opened, and the list
// still has one entry.
TEST_F (HistoryFixture, ANamedJoinRenamesTheTransactionItLandsIn)
{
    history.beginNewTransaction ("A");
    ASSERT_TRUE (history.perform (std::make_unique<CountingAction> (value, 1), "C", false));

    EXPECT_EQ (history.getUndoStepNames(), names ({"C"}));
}

// A null action is turned down in the same way as one whose perform() fails: the result is false
// and onChanged is not called.
TEST_F (HistoryFixture, ARefusedActionRecordsNothingAndLeavesTheListsAlone)
{
    step ("A");
    changes = 0;

    EXPECT_FALSE (history.perform (std::make_unique<RefusingAction>(), "B", true));
    EXPECT_FALSE (history.perform (nullptr, "B", true));

    EXPECT_EQ (history.getUndoStepNames(), names ({"A"}));
    EXPECT_EQ (changes, 0);
    EXPECT_TRUE (history.canUndo());
}

TEST_F (HistoryFixture, PerformOffTheMessageThreadIsRefusedAndTheActionDestroyed)
{
    // Starts as true, so a false afterwards can only come from the call on the worker thread.
    auto performed = true;
    std::thread worker ([&] { performed = step ("A"); });
    worker.join();

    EXPECT_FALSE (performed);
    EXPECT_EQ (*live, 0);
    EXPECT_EQ (value, 0);
    EXPECT_TRUE (history.getUndoStepNames().empty());
}

// B reports false from undo(), which costs the whole history: A is lost too, although its own undo
// would have worked.
TEST_F (HistoryFixture, AFailedUndoThatMakesTheManagerDropItsHistoryEmptiesTheLists)
{
    step ("A");
    ASSERT_TRUE (history.perform (std::make_unique<CountingAction> (value, 1, 1, live, false), "B", true));

    history.undo();

    EXPECT_TRUE (history.getUndoStepNames().empty());
    EXPECT_TRUE (history.getRedoStepNames().empty());
    EXPECT_FALSE (history.canUndo());
}

// B has been undone and waits for redo when the history is cleared. A live count of 0 shows that
// its action is released as well, and the clearing is announced once.
TEST_F (HistoryFixture, ClearingForgetsEveryStepIncludingUndoneOnes)
{
    step ("A");
    step ("B");
    history.undo();
    changes = 0;

    history.clearHistory();

    EXPECT_TRUE (history.getUndoStepNames().empty());
    EXPECT_TRUE (history.getRedoStepNames().empty());
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (*live, 0);
}

// At 4 units a step, two steps make 8 and fit under 10, while three would make 12. So only the
// last two of five survive, both as names and as living actions.
TEST_F (SmallCeiling, AboveTheMemoryCeilingTheOldestStepsGoEvenBelowAHundredAndTheNamesFollow)
{
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE (step ("Step " + juce::String (i), 1, 4));

    EXPECT_EQ (history.getUndoTransactionCount(), 2);
    EXPECT_LE (history.getStoredUnits(), 10);
    EXPECT_EQ (history.getUndoStepNames(), names ({"Step 4", "Step 5"}));
    EXPECT_EQ (*live, 2);
}

// Small has to make room, yet Huge stays although its 50 units exceed the ceiling of 10. Undoing
// Huge leaves 1, since dropping a step from the history does not reverse its effect.
TEST_F (SmallCeiling, AStepLargerThanTheCeilingStillStaysAsTheNewest)
{
    step ("Small", 1, 2);
    step ("Huge", 1, 50);

    EXPECT_EQ (history.getUndoStepNames(), names ({"Huge"}));
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (value, 1);
}

// The 120 steps store 1000 units each. The manager trims them but stops at 100 transactions, so
// the oldest name left is 120 - 100 + 1 = 21.
TEST_F (HistoryFixture, BelowTheCeilingTheManagerKeepsAtLeastAHundredStepsOverItsBudget)
{
    for (int i = 1; i <= 120; ++i)
        ASSERT_TRUE (step ("Step " + juce::String (i), 1, 1000));

    EXPECT_EQ (history.getUndoTransactionCount(), 100);
    EXPECT_EQ (history.getUndoStepNames().front(), "Step 21");
}
