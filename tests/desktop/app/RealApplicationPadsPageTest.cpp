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

    WindowPlaces places;
    std::vector<juce::Rectangle<int>> buttons;
    juce::String lastSeen;

    // The window takes its final size after it first appears: read the geometry again until the
    // PADS button shows selected and NOTES not.
    auto shown = false;
    const auto start = juce::Time::getMillisecondCounter();

    while (! shown && juce::Time::getMillisecondCounter() - start < 60000)
    {
        places.window = windowGeometry (windowId);
        buttons.clear();
        for (int index = 0; index < 5; ++index)
            buttons.push_back (places.modeButton (index) + places.window.getPosition());

        if (const auto shot = places.window.isEmpty() ? std::nullopt : takeScreenshot (places.window))
        {
            lastSeen = places.window.toString() + " PADS bar " + barOf (*shot, buttons[0]).toString() + " NOTES bar " +
                       barOf (*shot, buttons[1]).toString();
            shown = barOf (*shot, buttons[0]) == selectedBar && barOf (*shot, buttons[1]) != selectedBar &&
                    shot->at (buttons[1].getX() + 3, buttons[1].getY() + 3) ==
                        themeColour (qo::ui::ThemeColourRole::groupSelectorBackground);
        }

        if (! shown)
            juce::Thread::sleep (50);
    }

    ASSERT_TRUE (shown) << "the pads page's mode row is not where its layout puts it: " << lastSeen;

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
