#include "tests/desktop/app/ApplicationWindowPlaces.h"
#include "tests/desktop/app/RealApplicationTest.h"
#include "tests/desktop/app/RunningApplication.h"

#include <gtest/gtest.h>

#include <csignal>

// The two mixer strips beside the pads page in the real application: the pad strip's
// highlighted name plate and the group strip's plain one stand where the host's layout puts
// them, right of the pad grid.

using namespace qo::test;

using RealApplicationPadsStrips = RealApplicationTest;

TEST_F (RealApplicationPadsStrips, TheGroupAndPadStripsStandBesideThePadsPage)
{
    const auto highlighted = themeColour (qo::ui::ThemeColourRole::selectedControlBackground);
    WindowPlaces places;
    const auto plateColour = [&places] (const Screenshot& shot, bool padStrip)
    {
        const auto plate = places.padsStripNamePlate (padStrip) + places.window.getPosition();
        return shot.at (plate.getX() + 3, plate.getCentreY());
    };

    const auto shown = waitForWindowShowing (
        [&] (juce::Rectangle<int> shownWindow, const Screenshot& shot) -> juce::String
        {
            places.window = shownWindow;

            if (plateColour (shot, true) == highlighted && plateColour (shot, false) != highlighted)
                return {};

            return "pad plate " + plateColour (shot, true).toString() + " group plate " +
                   plateColour (shot, false).toString();
        });

    ASSERT_TRUE (shown.has_value()) << "the pads strips are not where the layout puts them: " << lastSeen;
    EXPECT_GT (places.padsStrip (false).getX(), places.padsPage().padGridArea.getRight());
    EXPECT_EQ (places.padsStrip (false).getRight(), places.padsStrip (true).getX());

    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    const auto exitCode = application->waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);
}
