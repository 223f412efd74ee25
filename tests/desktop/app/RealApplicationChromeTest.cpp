#include "desktop/chrome/DesktopHeaderLayout.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "tests/desktop/app/RealApplicationTest.h"

#include <gtest/gtest.h>

// The header and the mode bar in the real application on a display of its own: the header's
// background and bottom line across the header row with the TEMPO value drawn in its stepper's
// place, and the mode bar's top line and background at the left of the bottom row.

using namespace qo::test;
using qo::ui::ThemeColourRole;

using RealApplicationChrome = RealApplicationTest;

TEST_F (RealApplicationChrome, TheHeaderAndTheModeBarShowWhereTheLayoutPutsThem)
{
    const auto headerBackground = themeColour (ThemeColourRole::headerBackground);
    const auto headerBorder = themeColour (ThemeColourRole::headerBorder);
    const auto accent = themeColour (ThemeColourRole::accent);
    const auto barBackground = themeColour (ThemeColourRole::desktopTransportFooterBackground);
    const auto barBorder = themeColour (ThemeColourRole::desktopTransportFooterBorder);

    const auto shown = waitForWindowShowing (
        [&] (juce::Rectangle<int> shownWindow, const Screenshot& shot) -> juce::String
        {
            const auto player = shownWindow.withTrimmedTop (menuBarHeight);
            const auto layout =
                qo::desktop::computeDesktopPlayerLayout (player.withZeroOrigin(), 0.5f, false, false).window;
            const auto header = layout.headerArea + player.getPosition();
            const auto bar = layout.footerArea + player.getPosition();

            // Between the title and the TEMPO value, above the text line.
            const auto headerPlaces = qo::desktop::computeDesktopHeaderLayout (layout.headerArea.withZeroOrigin());
            const juce::Point<int> empty (header.getX() + headerPlaces.tempoStepper.getX() - 6, header.getY() + 3);

            if (shot.at (empty.x, empty.y) != headerBackground)
                return "header background " + shot.at (empty.x, empty.y).toString();

            if (shot.at (empty.x, header.getBottom() - 1) != headerBorder)
                return "header line " + shot.at (empty.x, header.getBottom() - 1).toString();

            if (shot.at (bar.getX() + 4, bar.getY()) != barBorder)
                return "mode bar line " + shot.at (bar.getX() + 4, bar.getY()).toString();

            if (shot.at (bar.getX() + 4, bar.getY() + 3) != barBackground)
                return "mode bar background " + shot.at (bar.getX() + 4, bar.getY() + 3).toString();

            // The tempo's "120" in the accent colour within its value button's upper 22 px.
            const auto tempo = headerPlaces.tempoStepper + header.getPosition();
            int accentPixels = 0;

            for (int y = tempo.getY(); y < tempo.getY() + 22; ++y)
                for (int x = tempo.getX(); x < tempo.getRight(); ++x)
                    accentPixels += shot.at (x, y) == accent ? 1 : 0;

            return accentPixels > 5 ? juce::String() : "no tempo value drawn";
        });

    ASSERT_TRUE (shown.has_value()) << "the header never showed: " << lastSeen;
}
