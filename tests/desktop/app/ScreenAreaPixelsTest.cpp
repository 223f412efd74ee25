#include "tests/desktop/support/ScreenAreaPixels.h"
#include "tests/desktop/app/XDisplayTools.h"
#include "tests/desktop/support/PlainXWindows.h"

#include <gtest/gtest.h>

// Screenshots are read straight from the X server: a window of a known colour on a private
// display must come back as its red, green and blue bytes in that order, beside the untouched
// root window, and an area off the screen must be refused with a reason.

namespace qo::test
{

TEST (ScreenAreaPixels, AWindowsColourComesBackAsRedGreenAndBlueBesideTheRootAndAnAreaOffTheScreenIsRefused)
{
    PrivateDisplay display;

    if (display.name.isEmpty())
        GTEST_SKIP() << "no private X server (Xvfb) could start";

    juce::MemoryBlock before;
    juce::String whyNot;
    ASSERT_TRUE (readScreenAreaPixels (display.name, {90, 60, 40, 30}, before, whyNot)) << whyNot;

    PlainXWindows windows (display.name);
    ASSERT_TRUE (windows.connected());
    windows.add ({100, 70, 20, 10}, 0x123456u);

    const auto inside = [] (const juce::MemoryBlock& rgb, int x, int y)
    {
        const auto* bytes = static_cast<const juce::uint8*> (rgb.getData()) + (y * 40 + x) * 3;
        return juce::Colour (bytes[0], bytes[1], bytes[2]);
    };
    juce::MemoryBlock after;

    for (int look = 0; look < 1200; ++look)
    {
        ASSERT_TRUE (readScreenAreaPixels (display.name, {90, 60, 40, 30}, after, whyNot)) << whyNot;

        if (inside (after, 10, 10) == juce::Colour (0x12, 0x34, 0x56))
            break;

        juce::Thread::sleep (50);
    }

    ASSERT_EQ (after.getSize(), static_cast<size_t> (40 * 30 * 3));

    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{29, 19}, std::pair{20, 15}})
        EXPECT_EQ (inside (after, x, y), juce::Colour (0x12, 0x34, 0x56)) << x << "," << y;

    // Around the window the root shows as it did before.
    for (const auto& [x, y] :
         {std::pair{9, 10}, std::pair{30, 19}, std::pair{10, 9}, std::pair{29, 20}, std::pair{0, 0}})
        EXPECT_EQ (inside (after, x, y), inside (before, x, y)) << x << "," << y;

    juce::MemoryBlock offScreen;
    EXPECT_FALSE (readScreenAreaPixels (display.name, {1270, 100, 20, 20}, offScreen, whyNot));
    EXPECT_TRUE (whyNot.contains ("refused")) << whyNot;
}

} // namespace qo::test
