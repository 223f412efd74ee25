#include "tests/desktop/support/WindowsOnScreen.h"
#include "tests/desktop/app/XDisplayTools.h"
#include "tests/desktop/support/PlainXWindows.h"

#include <gtest/gtest.h>

// The tests find the application's window by its name and read where it is from the X server,
// as xdotool's search and getwindowgeometry answer: a top-level window by its exact name before
// a window nested deeper of the same name, its place in root coordinates (a nested window's
// too), and nothing for a name nobody has or a window that is gone. A window shows only while it
// and every window it lies in are mapped: a window made and not yet shown is found by its name
// all the same.

namespace qo::test
{

TEST (WindowsOnScreen, AWindowIsFoundByItsExactNameAndPlacedInRootCoordinatesUntilItIsGone)
{
    PrivateDisplay display;

    if (display.name.isEmpty())
        GTEST_SKIP() << "no private X server (Xvfb) could start";

    PlainXWindows windows (display.name);
    ASSERT_TRUE (windows.connected());

    const auto frame = windows.add ({200, 150, 300, 200}, 0x202020u, "QO Studio frame");
    const auto nested = windows.add ({30, 40, 50, 60}, 0x303030u, "QO Studio", frame);
    const auto main = windows.add ({10, 20, 640, 480}, 0x404040u, "QO Studio");

    EXPECT_EQ (findWindowNamed (display.name, "QO Studio"), juce::String (main));
    EXPECT_EQ (findWindowNamed (display.name, "QO Studio frame"), juce::String (frame));
    EXPECT_EQ (findWindowNamed (display.name, "QO"), juce::String());

    EXPECT_EQ (readWindowPlace (display.name, juce::String (main)), juce::Rectangle<int> (10, 20, 640, 480));
    EXPECT_EQ (readWindowPlace (display.name, juce::String (nested)), juce::Rectangle<int> (230, 190, 50, 60));

    windows.remove (main);
    EXPECT_EQ (findWindowNamed (display.name, "QO Studio"), juce::String (nested));
    EXPECT_TRUE (readWindowPlace (display.name, juce::String (main)).isEmpty());
    EXPECT_TRUE (readWindowPlace (display.name, "not a window").isEmpty());
}

TEST (WindowsOnScreen, AWindowShowsOnlyWhileItAndTheWindowsItLiesInAreMapped)
{
    PrivateDisplay display;

    if (display.name.isEmpty())
        GTEST_SKIP() << "no private X server (Xvfb) could start";

    PlainXWindows windows (display.name);
    ASSERT_TRUE (windows.connected());

    const auto frame = windows.add ({200, 150, 300, 200}, 0x202020u, "QO Studio frame");
    const auto main = windows.add ({30, 40, 50, 60}, 0x303030u, "QO Studio", frame);
    const auto id = juce::String (main);

    EXPECT_TRUE (isWindowShowing (display.name, id));

    // Found by its name all the same while it does not show.
    windows.hide (main);
    EXPECT_EQ (findWindowNamed (display.name, "QO Studio"), id);
    EXPECT_FALSE (isWindowShowing (display.name, id));

    windows.show (main);
    windows.hide (frame);
    EXPECT_FALSE (isWindowShowing (display.name, id)) << "mapped inside a window that is not";

    windows.show (frame);
    EXPECT_TRUE (isWindowShowing (display.name, id));

    windows.remove (frame);
    EXPECT_FALSE (isWindowShowing (display.name, id));
    EXPECT_FALSE (isWindowShowing (display.name, "not a window"));
}

} // namespace qo::test
