/*
 * Checks the window's geometry twice: on a running controller, where components must take the
 * computed rectangles, and on the plain layout functions, with exact pixels. The split ratio is
 * the shared state: a splitter drag turns a y position into a ratio, and the layout turns that
 * into pane heights within its limits. Most numbers follow from a 1280 x 720 window with 51 px
 * rows at top and bottom and an 8 px splitter, which leaves 610 px for the two panes.
 */
#include "desktop/chrome/DesktopMidiMonitorSwitch.h"
#include "tests/desktop/controller/ControllerTestFixture.h"

#include "desktop/controller/DesktopPlayerLayout.h"

using qo::desktop::DesktopPlayerComponent;
using qo::desktop::test::ControllerFixture;
using Rect = juce::Rectangle<int>;

using ControllerLayout = ControllerFixture;

TEST_F (ControllerLayout, ChromeAndTheLowerWorkspaceTakeTheirRectanglesAndOverlaysTheWholeWindow)
{
    open();
    auto& c = controller();
    using Slot = DesktopPlayerComponent::Impl::ChromeSlot;

    // The mode bar stays: its MIDI toggle says whether the monitor shows.
    for (const auto slot :
         {Slot::header, Slot::timelineWorkspace, Slot::splitter, Slot::midiFooterMonitor, Slot::transportFooter})
        c.setChromeComponent (slot, std::make_unique<juce::Component>());

    c.getMidiMonitor().setMidiMonitorShown (true);

    EXPECT_EQ (c.getChromeComponent (Slot::header)->getBounds(), Rect (0, 0, 1280, 51));
    // Half of 610 is 305: the upper pane runs from 51 to 356, the splitter to 364 and the lower
    // pane to 669, where the mode bar begins.
    EXPECT_EQ (c.getChromeComponent (Slot::timelineWorkspace)->getBounds(), Rect (0, 51, 1280, 305));
    EXPECT_EQ (c.getChromeComponent (Slot::splitter)->getBounds(), Rect (0, 356, 1280, 8));
    EXPECT_EQ (c.getChromeComponent (Slot::modeBar)->getBounds(), Rect (0, 669, 1280, 51));
    EXPECT_EQ (c.getChromeComponent (Slot::midiFooterMonitor)->getBounds(), Rect (206, 669, 213, 51));
    EXPECT_TRUE (c.getChromeComponent (Slot::midiFooterMonitor)->isVisible());
    EXPECT_EQ (c.getChromeComponent (Slot::transportFooter)->getBounds(), Rect (429, 669, 372, 51));
    EXPECT_EQ (c.getLowerWorkspaceHost().getBounds(), Rect (0, 364, 1280, 305));
    EXPECT_EQ (c.getUndoHistoryModal().getBounds(), c.getLocalBounds());
    EXPECT_EQ (c.getDropdownOverlay().getBounds(), c.getLocalBounds());

    // A lower child index lies further back. The header was swapped in after opening, so a
    // replacement must also go beneath the modals.
    EXPECT_LT (c.getIndexOfChildComponent (c.getChromeComponent (Slot::header)),
               c.getIndexOfChildComponent (&c.getUndoHistoryModal()))
        << "chrome lies below the modals";

    player->setSize (1600, 900);
    EXPECT_EQ (c.getUndoHistoryModal().getBounds(), Rect (0, 0, 1600, 900)) << "after any resize";
}

TEST_F (ControllerLayout, DraggingTheSplitterStopsAtTheLayoutsLimits)
{
    open();
    auto& c = controller();
    const auto upperHeight = [&c] {
        return qo::ui::computeMainWindowLayout (c.getLocalBounds(), c.getSplitRatio(), false).upperPaneArea.getHeight();
    };

    // The argument is the splitter's y in the window, so the header's 51 px are added to the
    // height wanted.
    c.handleSplitterDrag (51 + 250);
    EXPECT_EQ (upperHeight(), 250);
    EXPECT_EQ (c.getLowerWorkspaceHost().getY(), 51 + 250 + 8);

    c.handleSplitterDrag (0);
    EXPECT_EQ (upperHeight(), 220) << "0.36 of the 610 px the panes share, above the 218 minimum";
    EXPECT_GE (c.getSplitRatio(), 0.36f);

    // 0.64 of 610 would be 390 px, but the lower pane's minimum bites first: 610 - 278 = 332.
    c.handleSplitterDrag (5000);
    EXPECT_EQ (upperHeight(), 332) << "the lower pane keeps its 278 px";
    EXPECT_LE (c.getSplitRatio(), 0.64f);
}

TEST (DesktopPlayerLayout, DetachingHidesTheLowerPaneAndTheSplitterAndANarrowMonitorHides)
{
    const auto attached = qo::desktop::computeDesktopPlayerLayout ({0, 0, 1280, 720}, 0.5f, false, true);
    EXPECT_TRUE (attached.lowerPaneVisible);
    EXPECT_TRUE (attached.splitterVisible);
    // Relative to the lower pane, not the window: 24 px off each side leaves 1280 - 48 = 1232, and
    // 18 px off top and bottom leaves 305 - 36 = 269.
    EXPECT_EQ (attached.hostContentArea, Rect (24, 18, 1232, 269));
    EXPECT_TRUE (attached.midiMonitorVisible);

    const auto detached = qo::desktop::computeDesktopPlayerLayout ({0, 0, 1280, 720}, 0.5f, true, true);
    EXPECT_FALSE (detached.lowerPaneVisible);
    EXPECT_FALSE (detached.splitterVisible);
    EXPECT_TRUE (detached.hostContentArea.isEmpty());
    // The upper pane takes the splitter's 8 px as well: 720 - 2 * 51 = 618.
    EXPECT_EQ (detached.window.upperPaneArea.getHeight(), 618);

    const auto narrow = qo::desktop::computeDesktopPlayerLayout ({0, 0, 900, 600}, 0.5f, false, true);
    EXPECT_EQ (narrow.window.midiMonitorArea.getWidth(), 23);
    EXPECT_FALSE (narrow.midiMonitorVisible) << "switched on but narrower than 120 px";

    EXPECT_FALSE (qo::desktop::computeDesktopPlayerLayout ({0, 0, 1280, 720}, 0.5f, false, false).midiMonitorVisible);
}

TEST (DesktopPlayerLayout, AShortWindowsSplitterCannotMoveThePanes)
{
    // 600 high: the panes share 494 px, less than both minimums; the layout keeps the upper
    // pane at 216 and the lower one at 278 whatever the drag.
    for (const int y : {0, 250, 5000})
    {
        const auto ratio = qo::desktop::splitRatioForSplitterDrag ({0, 0, 900, 600}, y);
        const auto layout = qo::ui::computeMainWindowLayout ({0, 0, 900, 600}, ratio, false);

        EXPECT_EQ (layout.upperPaneArea.getHeight(), 216) << y;
        EXPECT_EQ (layout.lowerPaneArea.getHeight(), 278) << y;
    }
}

TEST (DesktopPlayerLayout, FloatingWindowsAreCentredOnceAndThenKeepTheirPlace)
{
    const Rect controller (0, 0, 1280, 720);

    // An empty current rectangle means not yet placed, so the window is centred: (1280 - 620) / 2
    // = 330 and (720 - 218) / 2 = 251.
    EXPECT_EQ (qo::desktop::placeFloatingWindow (controller, {}, {620, 218}), Rect (330, 251, 620, 218));
    EXPECT_EQ (qo::desktop::placeFloatingWindow (controller, {}, {498, 356}), Rect (391, 182, 498, 356));
    // With bounds already set the position is kept, so a window the user moved does not jump back
    // to the centre.
    EXPECT_EQ (qo::desktop::placeFloatingWindow (controller, {10, 20, 620, 218}, {620, 218}), Rect (10, 20, 620, 218));
}
