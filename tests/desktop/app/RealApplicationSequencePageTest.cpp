#include "desktop/sequencer/SequencePageLayout.h"
#include "tests/desktop/app/RealApplicationTest.h"
#include "ui/theme/GroupPalette.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>

// The SEQUENCE page in the real application on a display of its own: View > Sequence, chosen
// with the keyboard, shows it in the lower pane, with its lane area and the GROUP A column of
// its palette where its layout puts them.

using namespace qo::test;

using RealApplicationSequencePage = RealApplicationTest;

TEST_F (RealApplicationSequencePage, ViewSequenceShowsTheSequencePageInTheLowerPane)
{
    const auto background = themeColour (qo::ui::ThemeColourRole::desktopLowerWorkspaceBackground);

    // Two points only the sequence page paints so: inside its lane area's frame, above the first
    // row (panel background at 0.46), and inside the GROUP A palette column, right of its label
    // (panel background at 0.38), both over the page's background.
    const auto lanesFill =
        background.overlaidWith (theme.getColour (qo::ui::ThemeColourRole::panelBackground).withAlpha (0.46f));
    const auto columnFill =
        background.overlaidWith (theme.getColour (qo::ui::ThemeColourRole::panelBackground).withAlpha (0.38f));

    struct Probes
    {
        juce::Point<int> lanes, column;
    };

    const auto probesFor = [this] (juce::Rectangle<int> shownWindow)
    {
        const auto pane = lowerPaneOnScreen (shownWindow);
        const auto regions = qo::desktop::computeSequencePageRegions (pane.withZeroOrigin());
        const auto header = qo::desktop::computeSequenceHeaderLayout (regions.headerAndPalette);
        const auto column = qo::desktop::paletteColumnBounds (header.palette, 0, 0);
        return Probes{regions.laneArea.getTopLeft() + juce::Point<int> (30, 3) + pane.getPosition(),
                      juce::Point<int> (column.getRight() - 12, column.getY() + 12) + pane.getPosition()};
    };

    // Wait until the pads page's background fills the lower pane's margin before choosing the
    // page.
    const auto settled = waitForLowerPaneBackground();
    ASSERT_TRUE (settled.has_value()) << "the lower pane never showed the pads page: " << lastSeen;

    const auto before = probesFor (window);
    EXPECT_FALSE (nearColour (settled->at (before.lanes.x, before.lanes.y), lanesFill) &&
                  nearColour (settled->at (before.column.x, before.column.y), columnFill))
        << "the pads page does not look like the sequence page";

    // View > Sequence with the keyboard.
    const auto walked = walkMenuBar (windowId, window, menuBarHeight, keysChoosingViewItem ("Sequence"));
    ASSERT_TRUE (walked.isEmpty()) << walked;

    const auto shown = waitForScreen (window,
                                      [&] (const Screenshot& shot)
                                      {
                                          const auto probes = probesFor (window);
                                          const auto lanes = shot.at (probes.lanes.x, probes.lanes.y);
                                          const auto column = shot.at (probes.column.x, probes.column.y);
                                          lastSeen = "lanes " + lanes.toString() + " column " + column.toString();
                                          return nearColour (lanes, lanesFill) && nearColour (column, columnFill);
                                      });
    EXPECT_TRUE (shown.has_value()) << "the sequence page's lanes and palette are not where its layout puts them: "
                                    << lastSeen << " (expected " << lanesFill.toString() << " and "
                                    << columnFill.toString() << ")";

    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    const auto exitCode = application->waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);
}
