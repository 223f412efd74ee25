#include "desktop/live/LivePageLayout.h"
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
    const auto padFill = themeColour (qo::ui::ThemeColourRole::elevatedPanelBackground);
    const auto fieldFill = themeColour (qo::ui::ThemeColourRole::appBackground).interpolatedWith (padFill, 0.35f);
    const auto buttonFill = themeColour (qo::ui::ThemeColourRole::groupSelectorBackground);

    struct Probes
    {
        juce::Point<int> field, frame, latch;
    };

    const auto probesFor = [this] (juce::Rectangle<int> shownWindow)
    {
        const auto pane = lowerPaneOnScreen (shownWindow);
        const auto page = qo::desktop::computeLivePageLayout (pane.withZeroOrigin());
        const auto pad = page.pads[0];
        const auto field = qo::desktop::computeLivePadLayout (pad).xyArea;
        const auto offset = pane.getPosition();
        // Away from the field's outline, centre guides and handle, and from the pad's rounded
        // corners and outline.
        return Probes{field.getTopLeft() + juce::Point<int> (8, 8) + offset,
                      juce::Point<int> (pad.getX() + 4, pad.getCentreY()) + offset,
                      page.latchButton.getTopLeft() + juce::Point<int> (3, 3) + offset};
    };

    const auto looksLive = [&] (const Screenshot& shot, juce::Rectangle<int> shownWindow)
    {
        const auto probes = probesFor (shownWindow);
        const auto field = shot.at (probes.field.x, probes.field.y);
        const auto frame = shot.at (probes.frame.x, probes.frame.y);
        const auto latch = shot.at (probes.latch.x, probes.latch.y);
        lastSeen = "field " + field.toString() + " frame " + frame.toString() + " latch " + latch.toString();
        return nearColour (field, fieldFill) && nearColour (frame, padFill) && nearColour (latch, buttonFill);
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
                                    << lastSeen << " (expected " << fieldFill.toString() << ", " << padFill.toString()
                                    << " and " << buttonFill.toString() << ")";

    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    const auto exitCode = application->waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);
}
