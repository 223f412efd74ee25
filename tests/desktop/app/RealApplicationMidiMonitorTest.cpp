#include "desktop/chrome/DesktopMidiFooterMonitor.h"
#include "tests/desktop/app/RealApplicationTest.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>

// The footer's MIDI monitor in the real application on a display of its own: it is blank
// until the mode bar's MIDI toggle is clicked, then reads "NO SIGNAL" in its text area (this
// machine has no MIDI input to send it anything else).

using namespace qo::test;

using RealApplicationMidiMonitor = RealApplicationTest;

TEST_F (RealApplicationMidiMonitor, ClickingMidiShowsNoSignalInTheFooter)
{
    const auto settled = waitForLowerPaneBackground();
    ASSERT_TRUE (settled.has_value()) << "the application never settled: " << lastSeen;

    const WindowPlaces places{window};
    const auto layout = places.playerLayout();
    const auto textArea = qo::desktop::midiFooterMonitorTextArea (layout.midiMonitorArea);
    ASSERT_TRUE (textArea.has_value());
    const auto onScreen = places.inWindow (*textArea) + window.getPosition();
    const auto textColour = themeColour (qo::ui::ThemeColourRole::secondaryText);

    // Text-coloured pixels in the monitor's line.
    const auto textPixels = [&] (const Screenshot& shot)
    {
        int count = 0;

        for (int y = onScreen.getY(); y < onScreen.getBottom(); ++y)
            for (int x = onScreen.getX(); x < onScreen.getRight(); ++x)
                count += nearColour (shot.at (x, y), textColour, 24) ? 1 : 0;

        return count;
    };

    const auto before = textPixels (*settled);

    const auto midi = places.inWindow (layout.footerUtilityButtonAreas[3]).getCentre();
    ASSERT_TRUE (runTool (commandLine ("xdotool", "mousemove", "--window", windowId, midi.x, midi.y, "click", "1")));

    const auto shown = waitForScreen (window,
                                      [&] (const Screenshot& shot)
                                      {
                                          lastSeen = juce::String (textPixels (shot)) + " text pixels";
                                          return textPixels (shot) > before + 40;
                                      });
    EXPECT_TRUE (shown.has_value()) << "no \"NO SIGNAL\" appeared in the monitor's line " << onScreen.toString() << ": "
                                    << lastSeen << " (before the click " << before << ")";

    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    const auto exitCode = application->waitForExit();
    ASSERT_TRUE (exitCode.has_value());
    EXPECT_EQ (*exitCode, 0);
}
