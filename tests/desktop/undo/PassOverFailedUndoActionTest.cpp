/*
 * Runs ten steps backwards and forwards while the target of step 5 is gone, and checks that the
 * others still apply. Each step holds an undo and a redo callback, and the value records the
 * number of the last step in force. The dead step takes one undo and one redo call of its own and
 * keeps its place in the lists.
 */
#include "desktop/undo/DesktopCallbackUndoAction.h"
#include "desktop/undo/DesktopUndoHistory.h"

#include <gtest/gtest.h>

namespace qo::desktop
{
namespace
{
    // JUCE's UndoManager forgets every step when one answers false; the history passes over it.
    TEST (PassOverFailedUndoAction, ADeadStepInTheMiddleIsPassedOverAndTheNineOthersApply)
    {
        DesktopUndoHistory history;
        int value = 0;
        bool pinTargetAlive = true;
        int pinChanges = 0;

        for (int step = 1; step <= 10; ++step)
        {
            if (step == 5)
            {
                history.perform (
                    std::make_unique<DesktopCallbackUndoAction> ([&] { return pinTargetAlive && ++pinChanges > 0; },
                                                                 [&] { return pinTargetAlive && ++pinChanges > 0; }),
                    "Change PIN to ON for Comp insert", true);
                continue;
            }

            value = step;
            history.perform (std::make_unique<DesktopCallbackUndoAction> (
                                 [&value, step]
                                 {
                                     // Step 5 does not write the value, so undoing step 6 has to
                                     // bring back 4 rather than 5.
                                     value = step - 1 == 5 ? 4 : step - 1;
                                     return true;
                                 },
                                 [&value, step]
                                 {
                                     value = step;
                                     return true;
                                 }),
                             "Step " + juce::String (step), true);
        }

        pinTargetAlive = false; // the window was destroyed

        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE (history.undo()) << i;

        EXPECT_EQ (value, 0);
        EXPECT_FALSE (history.canUndo());
        EXPECT_EQ (history.getRedoStepNames().size(), 10u);

        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE (history.redo()) << i;

        EXPECT_EQ (value, 10);
        // Stays 0 although the target was alive when step 5 was recorded, so recording does not
        // call the redo callback. Later calls stop at the false flag before counting.
        EXPECT_EQ (pinChanges, 0);
        EXPECT_EQ (history.getUndoStepNames().size(), 10u);
    }
} // namespace
} // namespace qo::desktop
