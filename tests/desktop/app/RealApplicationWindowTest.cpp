#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/undo/UndoHistoryModalLayout.h"
#include "tests/audio/support/PrivateJackServer.h"
#include "tests/desktop/app/RealApplicationTest.h"
#include "tests/desktop/app/RunningApplication.h"
#include "tests/desktop/app/XDisplayTools.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>

// The real application started on an X display of its own (so no other test's window can
// cover it or take its keys), looked at through screenshots and driven with real input events
// (xdotool), as a user would; with no audio server and no sound card, as on a machine without
// sound.

using namespace qo::test;

using RealApplicationWindow = RealApplicationTest;

TEST_F (RealApplicationWindow, TheLowerWorkspaceFillsTheLowerPaneAndViewHistoryOpensTheHistoryModal)
{
    // The content sits below the window's menu bar; the controller lays it out as the layout
    // function says: the pads page in the lower pane (its 14 px side margin is the page's
    // background), the SONG page's toolbar strip on the upper pane's bar above its track area
    // (its fill between the tool buttons and the grid and zoom controls).
    const auto painted = waitForWindowShowing (
        [this] (juce::Rectangle<int> shown, const Screenshot& shot) -> juce::String
        {
            const auto player = shown.withTrimmedTop (menuBarHeight);
            const auto layout =
                qo::desktop::computeDesktopPlayerLayout (player.withZeroOrigin(), 0.5f, false, false).window;
            const auto lower = player.getPosition() + layout.lowerPaneArea.getPosition() +
                               juce::Point<int> (6, layout.lowerPaneArea.getHeight() / 2);
            const auto upper = player.getPosition() + layout.upperBarArea.getCentre();

            if (shot.at (lower.x, lower.y) == themeColour (qo::ui::ThemeColourRole::desktopLowerWorkspaceBackground) &&
                shot.at (upper.x, upper.y) == themeColour (qo::ui::ThemeColourRole::timelineToolbarBackground))
                return {};

            return "lower " + shot.at (lower.x, lower.y).toString() + " upper " + shot.at (upper.x, upper.y).toString();
        });

    ASSERT_TRUE (painted.has_value()) << "the lower workspace host never painted the lower pane: " << lastSeen;
    const auto player = window.withTrimmedTop (menuBarHeight);

    // View > History with the keyboard, as a user without a mouse would.
    const auto walked = walkMenuBar (windowId, window, menuBarHeight, keysChoosingViewItem ("History"));
    ASSERT_TRUE (walked.isEmpty()) << walked;

    const auto modal = qo::desktop::computeUndoHistoryModalLayout (player.getWidth(), player.getHeight());
    const auto list = modal.list + player.getPosition();
    const auto opened =
        waitForScreen (window,
                       [&] (const Screenshot& shot)
                       {
                           for (int y = list.getY() + 10; y < list.getBottom() - 10; y += 20)
                               if (shot.at (list.getX(), y) != themeColour (qo::ui::ThemeColourRole::panelBorder))
                                   return false;
                           return true;
                       });
    ASSERT_TRUE (opened.has_value()) << "the history modal's list is not where the layout puts it";

    auto wordsDrawn = false;
    const auto words = list.withSizeKeepingCentre (120, 16);
    for (int y = words.getY(); y < words.getBottom() && ! wordsDrawn; ++y)
        for (int x = words.getX(); x < words.getRight() && ! wordsDrawn; ++x)
            wordsDrawn = opened->at (x, y) == themeColour (qo::ui::ThemeColourRole::secondaryText);
    EXPECT_TRUE (wordsDrawn) << "an empty history says NO HISTORY in the middle of the list";

    // No device could open: the window opened and answers all the same, and the log says why
    // in one line.
    const auto log = application->logFile();
    ASSERT_TRUE (application->waitForFileContaining (log, "QO Studio desktop audio: "));
    juce::StringArray audioLines;
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith ("QO Studio desktop audio: "))
            audioLines.add (line);
    EXPECT_EQ (audioLines, juce::StringArray ("QO Studio desktop audio: device initialise failed error=DEFAULT AUDIO "
                                              "DEVICE UNAVAILABLE"));

    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    const auto exitCode = application->waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0) << "the controller closed cleanly";
}
