#include "tests/desktop/app/RealApplicationTest.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>

// The LIVE page in the real application on a display of its own: View > Live, chosen with the
// keyboard, shows it in the lower pane, its first pad's X/Y field, the pad's frame and the LATCH
// button where its layout puts them.

using namespace qo::test;

using RealApplicationLivePage = RealApplicationTest;

TEST_F (RealApplicationLivePage, ViewLiveShowsTheLivePageInTheLowerPane)
{
    const auto looksLive = [&] (const Screenshot& shot, juce::Rectangle<int> shownWindow)
    {
        lastSeen = whatTheLivePageLacks (shot, shownWindow);
        return lastSeen.isEmpty();
    };

    // Wait until the pads page's background fills the lower pane's margin before choosing the
    // page.
    const auto settled = waitForLowerPaneBackground();
    ASSERT_TRUE (settled.has_value()) << "the lower pane never showed the pads page: " << lastSeen;
    EXPECT_FALSE (looksLive (*settled, window)) << "the pads page does not look like the live page";

    // View > Live with the keyboard.
    const auto walked = walkMenuBar (windowId, window, menuBarHeight, keysChoosingViewItem ("Live"));
    ASSERT_TRUE (walked.isEmpty()) << walked;

    const auto shown = waitForScreen (window, [&] (const Screenshot& shot) { return looksLive (shot, window); });
    EXPECT_TRUE (shown.has_value()) << "the live page's pad and LATCH button are not where its layout puts them: "
                                    << lastSeen;

    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    const auto exitCode = application->waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);
}
