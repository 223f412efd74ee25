/*
 * Checks the undo action that carries a window state from before and after a change, together with
 * a function that applies one. Its first perform() succeeds without calling the function; after
 * that undo() passes on the before state and perform() the after state. Applied stores the states
 * it receives in order, so the tests can see which were applied and when.
 */
#include "desktop/undo/DesktopWorkspaceWindowStateUndoAction.h"

#include "desktop/undo/DesktopUndoHistory.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qo::desktop;

namespace
{
struct Applied
{
    std::vector<DesktopWorkspaceWindowState> states;

    // The returned function captures this, so the Applied object has to outlive the action. The
    // tests declare it before the history for that reason.
    DesktopWorkspaceWindowStateUndoAction::Apply function()
    {
        return [this] (const DesktopWorkspaceWindowState& state)
        {
            states.push_back (state);
            return true;
        };
    }
};

DesktopWorkspaceWindowState collapsed (bool value)
{
    DesktopWorkspaceWindowState state;
    state.collapsed = value;
    return state;
}
} // namespace

TEST (WorkspaceWindowStateUndoAction, TheFirstPerformIsSkippedThenUndoAndRedoApplyBeforeAndAfter)
{
    Applied applied;
    DesktopUndoHistory history;
    ASSERT_TRUE (history.perform (std::make_unique<DesktopWorkspaceWindowStateUndoAction> (
                                      applied.function(), collapsed (false), collapsed (true)),
                                  "Toggle workspace visibility", true));
    EXPECT_TRUE (applied.states.empty());

    ASSERT_TRUE (history.undo());
    ASSERT_TRUE (history.redo());
    ASSERT_EQ (applied.states.size(), 2u);
    EXPECT_FALSE (applied.states[0].collapsed);
    EXPECT_TRUE (applied.states[1].collapsed);
}

TEST (WorkspaceWindowStateUndoAction, TwoChangesStayTwoStepsOfOneUnitEach)
{
    Applied applied;
    DesktopUndoHistory history;

    // The second change reverses the first and has the same name, yet the two must not merge.
    for (const auto value : {true, false})
        history.perform (std::make_unique<DesktopWorkspaceWindowStateUndoAction> (
                             applied.function(), collapsed (! value), collapsed (value)),
                         "Toggle workspace visibility", true);

    EXPECT_EQ (history.getUndoStepNames(),
               (std::vector<juce::String>{"Toggle workspace visibility", "Toggle workspace visibility"}));
    EXPECT_EQ (history.getStoredUnits(), 2);
}

// The first perform() needs no function because it is skipped; the second one would have to apply
// a state and fails.
TEST (WorkspaceWindowStateUndoAction, WithoutAFunctionEveryUndoAndRedoFails)
{
    DesktopWorkspaceWindowStateUndoAction action ({}, collapsed (false), collapsed (true));
    EXPECT_TRUE (action.perform());
    EXPECT_FALSE (action.undo());
    EXPECT_FALSE (action.perform());
}
