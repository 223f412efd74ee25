#include "desktop/controller/DragPointerOverWindows.h"

#include <gtest/gtest.h>

// A drag's pointer over the program's own window, with the drag's image (a window in front
// that takes no clicks) under it as JUCE shows it, under Xvfb.

namespace drag_pointer_over_windows_test
{
struct WindowAndDragImage : ::testing::Test
{
    WindowAndDragImage()
    {
        window.setBounds (100, 100, 400, 300);
        window.addToDesktop (0);
        window.setVisible (true);

        // As JUCE makes a drag's image: clicks go through it, and it follows the pointer.
        dragImage.setInterceptsMouseClicks (false, false);
        dragImage.setBounds (250, 200, 80, 40);
        dragImage.addToDesktop (juce::ComponentPeer::windowIgnoresMouseClicks | juce::ComponentPeer::windowIsTemporary);
        dragImage.setVisible (true);
        dragImage.toFront (false);
    }

    juce::Component window;
    juce::Component dragImage;
};
} // namespace drag_pointer_over_windows_test

using drag_pointer_over_windows_test::WindowAndDragImage;

TEST_F (WindowAndDragImage, APointerUnderTheDragsImageIsStillOverTheWindowAndOneBesideItIsOutside)
{
    // JUCE's own look finds nothing there: the image in front hides the window from it.
    ASSERT_EQ (juce::Desktop::getInstance().findComponentAt ({260, 210}), nullptr);

    struct Case
    {
        juce::Point<int> pointer;
        bool overWindow;
    };

    for (const auto& [pointer, overWindow] : {Case{{260, 210}, true}, Case{{150, 150}, true}, Case{{499, 399}, true},
                                              Case{{500, 399}, false}, Case{{99, 150}, false}, Case{{320, 235}, true}})
        EXPECT_EQ (qo::desktop::dragPointerIsOverOwnWindow (pointer), overWindow) << pointer.toString();

    // The image alone, the window gone: the pointer is outside.
    window.setVisible (false);
    EXPECT_FALSE (qo::desktop::dragPointerIsOverOwnWindow ({260, 210}));
}
