#include "tests/desktop/app/ApplicationWindowPlaces.h"
#include "tests/desktop/app/RealApplicationTest.h"
#include "tests/desktop/app/RunningApplication.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>

// The pads page in the real application on a display of its own: it fills the lower pane with
// its five mode buttons where its layout puts them, PADS selected, and a real click on NOTES
// selects NOTES.

using namespace qo::test;

using RealApplicationPadsPage = RealApplicationTest;

TEST_F (RealApplicationPadsPage, TheLowerPaneShowsThePadsPageAndItsModeButtonsWork)
{
    const auto selectedBar = themeColour (qo::ui::ThemeColourRole::groupSelectorSelectedText);
    const auto barOf = [] (const Screenshot& shot, juce::Rectangle<int> button)
    { return shot.at (button.getX() + 3, button.getBottom() - 1); };

    // The PADS button shows selected and NOTES not.
    WindowPlaces places;
    std::vector<juce::Rectangle<int>> buttons;
    const auto shown = waitForWindowShowing (
        [&] (juce::Rectangle<int> shownWindow, const Screenshot& shot) -> juce::String
        {
            places.window = shownWindow;
            buttons.clear();
            for (int index = 0; index < 5; ++index)
                buttons.push_back (places.modeButton (index) + places.window.getPosition());

            if (barOf (shot, buttons[0]) == selectedBar && barOf (shot, buttons[1]) != selectedBar &&
                shot.at (buttons[1].getX() + 3, buttons[1].getY() + 3) ==
                    themeColour (qo::ui::ThemeColourRole::groupSelectorBackground))
                return {};

            return "PADS bar " + barOf (shot, buttons[0]).toString() + " NOTES bar " +
                   barOf (shot, buttons[1]).toString();
        });

    ASSERT_TRUE (shown.has_value()) << "the pads page's mode row is not where its layout puts it: " << lastSeen;

    const auto notes = places.modeButton (1).getCentre();
    ASSERT_TRUE (runTool (commandLine ("xdotool", "mousemove", "--window", windowId, notes.x, notes.y, "click", "1")));

    const auto switched =
        waitForScreen (places.window, [&] (const Screenshot& shot)
                       { return barOf (shot, buttons[1]) == selectedBar && barOf (shot, buttons[0]) != selectedBar; });
    EXPECT_TRUE (switched.has_value()) << "a click on NOTES did not select it";

    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    const auto exitCode = application->waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);
}
