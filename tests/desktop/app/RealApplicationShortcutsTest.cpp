#include "desktop/overlays/ProjectOverlayLayout.h"
#include "tests/desktop/app/RealApplicationTest.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>

// The keyboard shortcuts in the real application on a display of its own: a real Ctrl+S
// reaches the player and saves the never-saved project through the name question.

using namespace qo::test;

using RealApplicationShortcuts = RealApplicationTest;

TEST_F (RealApplicationShortcuts, CtrlSAsksForANameAndSavesTheProject)
{
    const auto settled = waitForLowerPaneBackground();
    ASSERT_TRUE (settled.has_value()) << "the lower pane never showed the pads page: " << lastSeen;

    // A click on the lower pane's margin gives the player the keyboard focus.
    const WindowPlaces places{window};
    const auto pane = lowerPaneOnScreen (window);
    const auto margin = juce::Point<int> (pane.getX() + 6, pane.getCentreY()) - window.getPosition();
    ASSERT_TRUE (clickAt (windowId, margin));
    ASSERT_TRUE (pressKeys ({"ctrl+s"}));

    const auto namePanel =
        places.inWindow (qo::desktop::computeNameOverlayLayout (places.player().withZeroOrigin()).panel);
    const auto probe = places.onScreen (namePanel.getPosition() + juce::Point<int> (12, 12));
    const auto asked =
        waitForScreen (window,
                       [&] (const Screenshot& shot)
                       {
                           lastSeen = shot.at (probe.x, probe.y).toString();
                           return shot.at (probe.x, probe.y) == themeColour (qo::ui::ThemeColourRole::modalBackground);
                       });
    ASSERT_TRUE (asked.has_value()) << "Ctrl+S opened no name question: " << lastSeen;

    ASSERT_TRUE (pressKeys ({"ctrl+a"}));
    ASSERT_TRUE (runTool (commandLine ("xdotool", "type", "Key Song")).has_value());
    ASSERT_TRUE (pressKeys ({"Return"}));

    const auto package = application->home.getChildFile ("Documents/QO Studio Projects/Key Song.qostudio");
    EXPECT_TRUE (application->waitForFileContaining (package.getChildFile ("project.json"), "Key Song"))
        << "no package at " << package.getFullPathName();

    // Saved: the termination signal ends the program without a question.
    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    const auto exitCode = application->waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);
}
