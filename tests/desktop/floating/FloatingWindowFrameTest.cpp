/*
 * Checks the header layout and the keep-inside rule as plain calculations, then a real frame
 * inside an owner component. A small subclass passes its mouse events on to the frame's header
 * drag and counts what comes back. The drag test runs in order, each step starting from the
 * position the one before left: place, press, drag, release, keep inside, close.
 */
#include "desktop/floating/FloatingWindowFrame.h"

#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

// The frame of the windows floating over the player: the header's places, keeping a window
// inside its owner, and moving it by its header (hand-made events under Xvfb).

using namespace qo::desktop;
using Rect = juce::Rectangle<int>;

namespace qo::desktop::test
{
// The least a window has to do to use the frame: pass on its mouse events, lay out the header when
// resized and answer the cross. Closing is only counted, so the window stays usable for the checks
// after it.
struct FloatingWindowUnderTest final : FloatingWindowFrame
{
    explicit FloatingWindowUnderTest (qo::ui::ThemeSettings& themeToUse)
        : FloatingWindowFrame (themeToUse, "FLOATING")
    {
    }

    // beginHeaderDrag() tells whether the press took hold of the header; only those presses count.
    void mouseDown (const juce::MouseEvent& event) override { headerPresses += beginHeaderDrag (event) ? 1 : 0; }
    void mouseDrag (const juce::MouseEvent& event) override { continueHeaderDrag (event); }
    void mouseUp (const juce::MouseEvent&) override { endHeaderDrag(); }
    void resized() override { layOutHeader(); }
    void closeFromHeader() override { ++closes; }
    void placeAt (juce::Point<int> firstSize) { placeInArea (firstSize); }

    int headerPresses = 0;
    int closes = 0;
};
} // namespace qo::desktop::test

TEST (FloatingWindowFrame, TheHeaderPlacesItsCrossAndTitleAndShrinksWithTheWindow)
{
    struct Case
    {
        int width, height;
        FloatingHeaderLayout expected;
    };

    // At full size the title leaves 54 px free on both sides: 498 - 108 = 390. In the 40 x 30
    // window the cross keeps its margins of 10 and 6 and shrinks to 20 x 18, and the title has no
    // width left. Negative sizes count as zero, so no rectangle gets a negative width or height.
    const Case cases[] = {
        {498, 356, {{0, 0, 498, 44}, {10, 6, 28, 32}, {54, 0, 390, 44}}},
        {40, 30, {{0, 0, 40, 30}, {10, 6, 20, 18}, {54, 0, 0, 30}}},
        {-5, -5, {{0, 0, 0, 0}, {10, 6, 0, 0}, {54, 0, 0, 0}}},
    };

    for (const auto& c : cases)
    {
        const auto layout = computeFloatingHeaderLayout (c.width, c.height);
        EXPECT_EQ (layout.header, c.expected.header) << c.width;
        EXPECT_EQ (layout.closeButton, c.expected.closeButton) << c.width;
        EXPECT_EQ (layout.title, c.expected.title) << c.width;
    }
}

TEST (FloatingWindowFrame, AWindowIsKeptInsideItsAreaAndNoLargerThanIt)
{
    struct Case
    {
        Rect bounds, area, expected;
    };

    // A window past the right or bottom edge moves back by its own size: 1280 - 498 = 782 and 720
    // - 356 = 364. One larger than the area takes the area's bounds. The area need not start at
    // zero: 50 + 600 - 498 = 152. An empty area leaves the window as it was.
    const Case cases[] = {
        {{100, 100, 498, 356}, {0, 0, 1280, 720}, {100, 100, 498, 356}},
        {{900, 650, 498, 356}, {0, 0, 1280, 720}, {782, 364, 498, 356}},
        {{-40, -10, 498, 356}, {0, 0, 1280, 720}, {0, 0, 498, 356}},
        {{300, 200, 498, 356}, {0, 0, 400, 300}, {0, 0, 400, 300}},
        {{300, 200, 498, 356}, {50, 60, 600, 500}, {152, 200, 498, 356}},
        {{10, 20, 498, 356}, {50, 60, 600, 500}, {50, 60, 498, 356}},
        {{300, 200, 498, 356}, {}, {300, 200, 498, 356}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (keepWithinArea (c.bounds, c.area), c.expected) << c.bounds.toString() << " in " << c.area.toString();
}

TEST (FloatingWindowFrame, AHeaderDragMovesTheWindowFreelyUntilTheNextKeepWithin)
{
    qo::ui::ThemeSettings theme;
    juce::Component owner;
    owner.setBounds (0, 0, 1000, 700);
    qo::desktop::test::FloatingWindowUnderTest window (theme);
    owner.addAndMakeVisible (window);
    // The area has to be known before the window is placed, since it is centred there: (1000 -
    // 498) / 2 = 251 and (700 - 356) / 2 = 172.
    window.setArea (owner.getLocalBounds());
    window.placeAt ({498, 356});
    EXPECT_EQ (window.getBounds(), Rect (251, 172, 498, 356)) << "centred at its first size";

    // Below the header a press is not the header's.
    qo::test::pressAt (window, {200.0f, 44.0f});
    // The header is 44 px high and covers rows 0 to 43, so y = 44 is the first row below it.
    EXPECT_EQ (window.headerPresses, 0);
    EXPECT_FALSE (window.isDraggingHeader());

    // One move: a hand-made event's position is in the window's coordinates of before the move.
    qo::test::pressAt (window, {200.0f, 20.0f});
    qo::test::dragAt (window, {200.0f, 20.0f}, {600.0f, 420.0f});
    // The window moves as far as the mouse, 400 px each way: 251 + 400 = 651 and 172 + 400 = 572.
    EXPECT_EQ (window.getPosition(), juce::Point<int> (651, 572));
    // The window has followed the mouse, so in its own coordinates the mouse is back where it was
    // pressed.
    qo::test::releaseAt (window, {200.0f, 20.0f});
    EXPECT_EQ (window.headerPresses, 1);
    EXPECT_FALSE (window.isDraggingHeader());
    EXPECT_GT (window.getRight(), 1000) << "not held inside while it is dragged";

    window.keepWithinArea();
    // Pulled back to the owner's far corner: 1000 - 498 = 502 and 700 - 356 = 344.
    EXPECT_EQ (window.getBounds(), Rect (502, 344, 498, 356));

    EXPECT_EQ (window.getCloseButton().getBounds(), Rect (10, 6, 28, 32));
    EXPECT_EQ (window.getCloseButton().getName(), "Close");
    EXPECT_EQ (window.getCloseButton().getTooltip(), "Close");
    qo::test::click (window.getCloseButton());
    // The first click left the window visible, as closeFromHeader() only counts here, so it is
    // hidden by hand before the second.
    window.setVisible (false);
    qo::test::click (window.getCloseButton());
    EXPECT_EQ (window.closes, 1) << "a hidden window's Close does nothing";
}
