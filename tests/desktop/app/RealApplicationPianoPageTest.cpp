#include "desktop/sequencer/StepGridLayout.h"
#include "tests/desktop/app/RealApplicationTest.h"
#include "ui/sequencer/PianoRollToolbarLayout.h"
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
    const auto background = themeColour (qo::ui::ThemeColourRole::desktopLowerWorkspaceBackground);
    const auto buttonFace = theme.getColour (qo::ui::ThemeColourRole::groupSelectorBackground);

    // Two points only the piano page paints so: inside the first toolbar button ("DRAW", away
    // from its caption and its bar) and the gap after it, where the page's background shows. The
    // steps page's function row has eight narrower buttons, so its second button covers that gap.
    struct Probes
    {
        juce::Point<int> button, gap;
    };

    const auto probesFor = [this] (juce::Rectangle<int> shownWindow)
    {
        const auto pane = lowerPaneOnScreen (shownWindow);
        const auto row =
            qo::desktop::computePatternEditorRegions (pane.withZeroOrigin()).functionRow + pane.getPosition();
        const auto toolbar = qo::ui::sequencer::computePianoRollToolbarLayout (
            row, qo::ui::sequencer::PianoRollToolbarVariant::pianoPage, 7);
        const auto first = toolbar.buttons[0];
        return Probes{first.getTopLeft() + juce::Point<int> (4, 4), {first.getRight() + 3, first.getCentreY()}};
    };

    const auto settled = waitForLowerPaneBackground();
    ASSERT_TRUE (settled.has_value()) << "the lower pane never showed the pads page: " << lastSeen;

    const auto before = probesFor (window);
    EXPECT_FALSE (nearColour (settled->at (before.button.x, before.button.y), buttonFace) &&
                  nearColour (settled->at (before.gap.x, before.gap.y), background))
        << "the pads page does not look like the piano page";

    // View > Piano with the keyboard.
    const auto walked = walkMenuBar (windowId, window, menuBarHeight, keysChoosingViewItem ("Piano"));
    ASSERT_TRUE (walked.isEmpty()) << walked;

    const auto shown = waitForScreen (window,
                                      [&] (const Screenshot& shot)
                                      {
                                          const auto probes = probesFor (window);
                                          const auto button = shot.at (probes.button.x, probes.button.y);
                                          const auto gap = shot.at (probes.gap.x, probes.gap.y);
                                          lastSeen = "button " + button.toString() + " gap " + gap.toString();
                                          return nearColour (button, buttonFace) && nearColour (gap, background);
                                      });
    EXPECT_TRUE (shown.has_value()) << "the piano page's toolbar is not where its layout puts it: " << lastSeen
                                    << " (expected " << buttonFace.toString() << " and " << background.toString()
                                    << ")";

    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    const auto exitCode = application->waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);
}
