#include "tests/desktop/app/RealApplicationTest.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <cstdlib>

// The PIANO page in the real application on a display of its own: View > Piano, chosen with
// the keyboard, shows it in the lower pane, with its toolbar where its layout puts it.

using namespace qo::test;

using RealApplicationPianoPage = RealApplicationTest;

TEST_F (RealApplicationPianoPage, ViewPianoShowsTheToolbarInTheLowerPane)
{
    const auto settled = waitForLowerPaneBackground();
    ASSERT_TRUE (settled.has_value()) << "the lower pane never showed the pads page: " << lastSeen;

    EXPECT_TRUE (whatThePianoPageLacks (*settled, window).isNotEmpty())
        << "the pads page does not look like the piano page";

    // View > Piano with the keyboard.
    const auto walked = walkMenuBar (windowId, window, menuBarHeight, keysChoosingViewItem ("Piano"));
    ASSERT_TRUE (walked.isEmpty()) << walked;

    const auto shown = waitForScreen (window,
                                      [&] (const Screenshot& shot)
                                      {
                                          lastSeen = whatThePianoPageLacks (shot, window);
                                          return lastSeen.isEmpty();
                                      });
    EXPECT_TRUE (shown.has_value()) << "the piano page's toolbar is not where its layout puts it: " << lastSeen;

    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    const auto exitCode = application->waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);
}
