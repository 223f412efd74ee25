#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/pool/PoolPageLayout.h"
#include "tests/desktop/app/RealApplicationTest.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <cstdlib>

// The POOL page in the real application on a display of its own: View > Pool, chosen with the
// keyboard, shows it in the lower pane, with its pattern pool and the GROUP A column where its
// layout puts them.

using namespace qo::test;

using RealApplicationPoolPage = RealApplicationTest;

TEST_F (RealApplicationPoolPage, ViewPoolShowsThePoolPageInTheLowerPane)
{
    const auto background = themeColour (qo::ui::ThemeColourRole::desktopLowerWorkspaceBackground);

    // Two points only the pool page paints so: in the pattern pool's header, right of its title
    // (panel background at 0.34 over the page's background), and in the GROUP A column right of
    // its label (panel background at 0.42 over that).
    const auto panel = theme.getColour (qo::ui::ThemeColourRole::panelBackground);
    const auto poolFill = background.overlaidWith (panel.withAlpha (0.34f));
    const auto columnFill = poolFill.overlaidWith (panel.withAlpha (0.42f));

    struct Probes
    {
        juce::Point<int> pool, column;
    };

    const auto probesFor = [this] (juce::Rectangle<int> shownWindow)
    {
        const auto player = shownWindow.withTrimmedTop (menuBarHeight);
        const auto pane =
            qo::desktop::computeDesktopPlayerLayout (player.withZeroOrigin(), 0.5f, false, false).window.lowerPaneArea;
        const auto layout = qo::desktop::computePoolPageLayout (pane.withZeroOrigin());
        const auto column = layout.groupColumns[0];
        const auto offset = player.getPosition() + pane.getPosition();
        return Probes{juce::Point<int> (layout.patternPool.getRight() - 20, layout.patternPool.getY() + 16) + offset,
                      juce::Point<int> (column.getRight() - 12, column.getY() + 12) + offset};
    };

    // Wait until the pads page's background fills the lower pane's margin before choosing the
    // page.
    const auto settled = waitForLowerPaneBackground();
    ASSERT_TRUE (settled.has_value()) << "the lower pane never showed the pads page: " << lastSeen;

    const auto before = probesFor (window);
    EXPECT_FALSE (nearColour (settled->at (before.pool.x, before.pool.y), poolFill) &&
                  nearColour (settled->at (before.column.x, before.column.y), columnFill))
        << "the pads page does not look like the pool page";

    // View > Pool with the keyboard.
    const auto walked = walkMenuBar (windowId, window, menuBarHeight, keysChoosingViewItem ("Pool"));
    ASSERT_TRUE (walked.isEmpty()) << walked;

    const auto shown = waitForScreen (window,
                                      [&] (const Screenshot& shot)
                                      {
                                          const auto probes = probesFor (window);
                                          const auto pool = shot.at (probes.pool.x, probes.pool.y);
                                          const auto column = shot.at (probes.column.x, probes.column.y);
                                          lastSeen = "pool " + pool.toString() + " column " + column.toString();
                                          return nearColour (pool, poolFill) && nearColour (column, columnFill);
                                      });
    EXPECT_TRUE (shown.has_value()) << "the pool page's panel and column are not where its layout puts them: "
                                    << lastSeen << " (expected " << poolFill.toString() << " and "
                                    << columnFill.toString() << ")";

    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    const auto exitCode = application->waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);
}
