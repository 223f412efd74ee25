#include "desktop/sequencer/StepGridLayout.h"
#include "tests/desktop/app/RealApplicationTest.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <cstdlib>

// The STEPS page in the real application on a display of its own: View > Steps, chosen with
// the keyboard, shows it in the lower pane, with its step grid where its layout puts it.

using namespace qo::test;

using RealApplicationStepsPage = RealApplicationTest;

TEST_F (RealApplicationStepsPage, ViewStepsShowsTheStepGridInTheLowerPane)
{
    const auto background = themeColour (qo::ui::ThemeColourRole::desktopLowerWorkspaceBackground);

    // Two points only the steps page paints so: the middle of the first empty step cell of the
    // second row (the pad background; the first row shows the selected pad and is tinted) and the
    // separator after the fourth column (the pad border at 0.55 over the page's background).
    const auto cellFill = theme.getColour (qo::ui::ThemeColourRole::padBackground);
    const auto separatorFill =
        background.overlaidWith (theme.getColour (qo::ui::ThemeColourRole::padBorder).withAlpha (0.55f));

    struct Probes
    {
        juce::Point<int> cell, separator;
    };

    const auto probesFor = [this] (juce::Rectangle<int> shownWindow)
    {
        const auto pane = lowerPaneOnScreen (shownWindow);
        const auto grid = qo::desktop::layoutStepGrid (
            qo::desktop::computePatternEditorRegions (pane.withZeroOrigin()).gridArea + pane.getPosition());
        const auto separator = grid.separators[0];
        return Probes{grid.cell (1, 0).getCentre(), {separator.getX(), separator.getCentreY()}};
    };

    // Wait until the pads page's background fills the lower pane's margin before choosing the
    // page.
    const auto settled = waitForLowerPaneBackground();
    ASSERT_TRUE (settled.has_value()) << "the lower pane never showed the pads page: " << lastSeen;

    const auto before = probesFor (window);
    EXPECT_FALSE (nearColour (settled->at (before.cell.x, before.cell.y), cellFill) &&
                  nearColour (settled->at (before.separator.x, before.separator.y), separatorFill))
        << "the pads page does not look like the steps page";

    // View > Steps with the keyboard.
    const auto walked = walkMenuBar (windowId, window, menuBarHeight, keysChoosingViewItem ("Steps"));
    ASSERT_TRUE (walked.isEmpty()) << walked;

    const auto shown = waitForScreen (window,
                                      [&] (const Screenshot& shot)
                                      {
                                          const auto probes = probesFor (window);
                                          const auto cell = shot.at (probes.cell.x, probes.cell.y);
                                          const auto separator = shot.at (probes.separator.x, probes.separator.y);
                                          lastSeen = "cell " + cell.toString() + " separator " + separator.toString();
                                          return nearColour (cell, cellFill) && nearColour (separator, separatorFill);
                                      });
    EXPECT_TRUE (shown.has_value()) << "the steps page's grid is not where its layout puts it: " << lastSeen
                                    << " (expected " << cellFill.toString() << " and " << separatorFill.toString()
                                    << ")";

    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    const auto exitCode = application->waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);
}
