/*
 * Checks the small undo actions that carry a value before and after, or a pair of callbacks,
 * instead of a project snapshot. They share one rule: the first perform, which runs when the step
 * is recorded, reports success without applying anything, and later performs are redos that do
 * apply. Undo passes on the old value, redo the new one, and the function's bool result decides
 * whether the step succeeded. Some tests call an action directly, others go through
 * DesktopUndoHistory to see names, units and dropped steps.
 */
#include "desktop/undo/DesktopSettingUndoAction.h"

#include "desktop/undo/AudioTrackInputSourceUndoAction.h"
#include "desktop/undo/DesktopCallbackUndoAction.h"
#include "desktop/undo/DesktopHistoryMarkerUndoAction.h"
#include "desktop/undo/DesktopUndoHistory.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qo::desktop;

namespace
{
// Notes every state the action applies, in order. The function it hands out captures this, so the
// object must outlive the action; the tests declare it before the history for that reason.
struct Applied
{
    std::vector<DesktopWorkspaceWindowState> states;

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

// The two recorded states are the undo (false) and then the redo (true). An entry before them
// would mean that recording the step had applied the change a second time.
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

    // The pairs are false to true, then true to false, so together they cancel out and carry the
    // same name. They must still remain two steps, each costing one unit.
    for (const auto value : {true, false})
        history.perform (std::make_unique<DesktopWorkspaceWindowStateUndoAction> (
                             applied.function(), collapsed (! value), collapsed (value)),
                         "Toggle workspace visibility", true);

    EXPECT_EQ (history.getUndoStepNames(),
               (std::vector<juce::String>{"Toggle workspace visibility", "Toggle workspace visibility"}));
    EXPECT_EQ (history.getStoredUnits(), 2);
}

// The skipped first perform succeeds even with no function to call. Only from then on does the
// missing function count as a failure.
TEST (WorkspaceWindowStateUndoAction, WithoutAFunctionEveryUndoAndRedoFails)
{
    DesktopWorkspaceWindowStateUndoAction action ({}, collapsed (false), collapsed (true));
    EXPECT_TRUE (action.perform());
    EXPECT_FALSE (action.undo());
    EXPECT_FALSE (action.perform());
}

TEST (SettingUndoAction, ABooleanSettingRecordedFalseToTrueAppliesNothingThenUndoFalseAndRedoTrue)
{
    std::vector<bool> applied;
    DesktopUndoHistory history;
    ASSERT_TRUE (history.perform (std::make_unique<DesktopBooleanSettingUndoAction> (
                                      [&applied] (bool value)
                                      {
                                          applied.push_back (value);
                                          return true;
                                      },
                                      false, true),
                                  "Enable invert pads", true));
    EXPECT_TRUE (applied.empty());

    ASSERT_TRUE (history.undo());
    ASSERT_TRUE (history.redo());
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (applied, (std::vector<bool>{false, true, false}));
}

// The undo from 256 back to 512 is accepted, the redo is refused. A refused redo empties the
// history, so there is nothing left to undo either.
TEST (SettingUndoAction, AValueTheApplyFunctionRefusesOnRedoDropsTheStep)
{
    auto accept = true;
    DesktopUndoHistory history;
    history.perform (std::make_unique<DesktopIntSettingUndoAction> ([&accept] (int) { return accept; }, 512, 256),
                     "Change BLOCK SIZE to 256 SAMPLES", true);
    ASSERT_TRUE (history.undo());

    // juce::UndoManager reports the redo call itself as done and discards the refused step.
    accept = false;
    history.redo();
    EXPECT_FALSE (history.canRedo());
    EXPECT_FALSE (history.canUndo());
}

// Three calls leave two entries, as the first perform is skipped. The track id 7 goes along with
// each text, so the function needs no other record of which track is meant.
TEST (SettingUndoAction, AnAudioTrackInputStepAppliesItsTrackWithTheTextBeforeAndAfter)
{
    std::vector<std::pair<std::uint64_t, juce::String>> applied;
    AudioTrackInputSourceUndoAction action (
        [&applied] (std::uint64_t track, const juce::String& source)
        {
            applied.emplace_back (track, source);
            return true;
        },
        7, "none", "device:3");

    EXPECT_TRUE (action.perform());
    EXPECT_TRUE (action.undo());
    EXPECT_TRUE (action.perform());
    EXPECT_EQ (applied, (std::vector<std::pair<std::uint64_t, juce::String>>{{7, "none"}, {7, "device:3"}}));
    // A null result tells juce::UndoManager to keep neighbouring actions apart and not merge them
    // into one.
    EXPECT_EQ (action.createCoalescedAction (&action), nullptr);
}

// The undo callback comes first in the constructor, the redo callback second. The redo callback
// returns false on purpose, to show that its result is handed on and not replaced by true.
TEST (SettingUndoAction, ACallbackStepSkipsItsFirstPerformThenRunsRedoAndUndoAndFailsWithoutThem)
{
    std::vector<juce::String> calls;
    DesktopBrowserCallbackUndoAction action (
        [&calls]
        {
            calls.push_back ("undo");
            return true;
        },
        [&calls]
        {
            calls.push_back ("redo");
            return false;
        });

    EXPECT_TRUE (action.perform());
    EXPECT_TRUE (action.undo());
    EXPECT_FALSE (action.perform());
    EXPECT_EQ (calls, (std::vector<juce::String>{"undo", "redo"}));

    // With both callbacks empty, the first perform still succeeds because it calls nothing.
    DesktopCallbackUndoAction empty ({}, {});
    EXPECT_TRUE (empty.perform());
    EXPECT_FALSE (empty.perform());
    EXPECT_FALSE (empty.undo());
}

// The marker changes no setting, but it must report success each time: a failed undo or redo would
// make the manager discard it.
TEST (SettingUndoAction, AHistoryMarkerUndoesAndRedoesAnyNumberOfTimes)
{
    DesktopUndoHistory history;
    history.perform (std::make_unique<DesktopHistoryMarkerUndoAction>(), "Marker", true);

    for (auto round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (history.undo());
        ASSERT_TRUE (history.redo());
    }
    EXPECT_EQ (history.getUndoStepNames(), (std::vector<juce::String>{"Marker"}));
}
