/*
 * Drives the two-pane workspace with synthetic mouse events and checks both its layout and what it
 * reports to its owner. Splitter drags and footer clicks come back through two callbacks, which
 * the fixture collects in lists, while applyWindowState works in the other direction and sets
 * pages and ratio from stored state. The last test hands the component to its window and follows
 * the window's bounds and close reports up to its destruction.
 */
#include "desktop/workspace/DesktopDetachedWorkspaceComponent.h"

#include "desktop/workspace/DesktopDetachedWorkspaceWindow.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace qo::desktop;

namespace desktop_detached_workspace_component_test
{
// Holds a 1000 by 700 component and a record of its callbacks. The footer takes 58 px and the
// splitter 8, which leaves 634 px for the two panes; the numbers in the splitter tests come from
// that height.
struct DetachedContentFixture : ::testing::Test
{
    DetachedContentFixture() { content->setBounds (0, 0, 1000, 700); }

    /** Drags the splitter's middle by `distance` px and lets go. */
    void dragSplitterBy (int distance)
    {
        auto& splitter = content->getSplitter();
        const auto from = qo::test::centreOf (splitter);
        qo::test::dragFromTo (splitter, from, from + juce::Point<float> (0.0f, static_cast<float> (distance)));
    }

    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    std::vector<std::pair<DesktopWorkspacePane, Page>> selections;
    std::vector<std::pair<float, float>> splits;
    // Declared last because it is given the theme and the session and its callbacks write to the
    // lists above. Members are destroyed in reverse order, so the component goes before what it
    // uses.
    std::unique_ptr<DesktopDetachedWorkspaceComponent> content = std::make_unique<DesktopDetachedWorkspaceComponent> (
        theme, session, [this] (DesktopWorkspacePane pane, Page page) { selections.emplace_back (pane, page); },
        [this] (float start, float end) { splits.emplace_back (start, end); });
};
} // namespace desktop_detached_workspace_component_test

using namespace desktop_detached_workspace_component_test;

TEST_F (DetachedContentFixture, OneSplitterDragReportsOneChangeFromItsStartToItsEnd)
{
    // The starting ratio is 0.5, and half of 634 is 317.
    ASSERT_EQ (content->getSplitter().getY(), 317);

    // 317 - 97 = 220, so the new ratio is 220 / 634, about 0.347. The whole gesture must give one
    // report, however many mouse moves it has.
    dragSplitterBy (-97);

    ASSERT_EQ (splits.size(), 1u);
    EXPECT_FLOAT_EQ (splits[0].first, 0.5f);
    EXPECT_FLOAT_EQ (splits[0].second, 220.0f / 634.0f);
    EXPECT_EQ (content->getTopHost().getHeight(), 220);
    EXPECT_EQ (content->getSplitter().getY(), 220);
}

TEST_F (DetachedContentFixture, ADragBackToItsStartReportsNothingAndDragsPastTheLimitsPinTheRatio)
{
    // Down and back up within one gesture, and a click without movement: no change.
    auto& splitter = content->getSplitter();
    const auto middle = qo::test::centreOf (splitter);
    // The gesture is sent step by step so that the layout can be checked in the middle of it. The
    // splitter follows the mouse at once, 317 - 80 = 237, while a report is due just when the
    // button is released at a different ratio.
    qo::test::pressAt (splitter, middle);
    splitter.mouseDrag (qo::test::makeMouseEvent (splitter, middle + juce::Point<float> (0, -80),
                                                  juce::ModifierKeys::leftButtonModifier, middle));
    EXPECT_EQ (content->getSplitter().getY(), 237);
    splitter.mouseDrag (qo::test::makeMouseEvent (splitter, middle, juce::ModifierKeys::leftButtonModifier, middle));
    qo::test::releaseAt (splitter, middle, juce::ModifierKeys::leftButtonModifier, middle);
    qo::test::clickAt (splitter, middle);
    EXPECT_TRUE (splits.empty());
    EXPECT_FLOAT_EQ (content->getSplitRatio(), 0.5f);

    // The mouse asks for 317 - 300 = 17 px, and the ratio stops at 0.25. That would be about 158
    // px, but a pane keeps at least 220, so the stored ratio and the laid-out height differ here.
    dragSplitterBy (-300);
    ASSERT_EQ (splits.size(), 1u);
    EXPECT_FLOAT_EQ (splits[0].second, 0.25f);
    EXPECT_EQ (content->getTopHost().getHeight(), 220);

    // Starting at 220, the mouse asks for 620 px and the ratio stops at 0.75. The lower pane keeps
    // its 220 px, which leaves 634 - 220 = 414 for the upper one. The reported start is the stored
    // 0.25, not the 220 / 634 that was on screen.
    dragSplitterBy (400);
    ASSERT_EQ (splits.size(), 2u);
    EXPECT_FLOAT_EQ (splits[1].first, 0.25f);
    EXPECT_FLOAT_EQ (splits[1].second, 0.75f);
    EXPECT_EQ (content->getTopHost().getHeight(), 414);
}

TEST_F (DetachedContentFixture, FooterRowsChooseTheirPanesPagesAndTheWindowStateMarksThem)
{
    // The footer's left row stands for the top pane and its right row for the bottom pane.
    qo::test::click (content->getWorkspaceFooter().getLeftButton (Page::live));
    qo::test::click (content->getWorkspaceFooter().getRightButton (Page::pads));
    EXPECT_EQ (selections, (std::vector<std::pair<DesktopWorkspacePane, Page>>{
                               {DesktopWorkspacePane::top, Page::live}, {DesktopWorkspacePane::bottom, Page::pads}}));

    DesktopWorkspaceWindowState state;
    state.leftPage = Page::pool;
    state.rightPage = Page::sequence;
    // Beyond the upper limit on purpose: a stored ratio is held to the same range as a dragged one
    // and becomes 0.75.
    state.splitRatio = 0.9f;
    content->applyWindowState (state);
    EXPECT_FLOAT_EQ (content->getSplitRatio(), 0.75f);
    EXPECT_EQ (content->getWorkspaceFooter().getSelectedLeft(), Page::pool);
    EXPECT_EQ (content->getWorkspaceFooter().getSelectedRight(), Page::sequence);

    // Comparisons with NaN are false, so an ordinary clamp can let it through. It needs its own
    // fallback, which is the even split.
    state.splitRatio = std::numeric_limits<float>::quiet_NaN();
    content->applyWindowState (state);
    EXPECT_FLOAT_EQ (content->getSplitRatio(), 0.5f);
}

TEST_F (DetachedContentFixture, TheTransportFooterSitsInTheFootersGap)
{
    // The transport footer is 520 px wide and centred: (2000 - 520) / 2 = 740, and it ends at
    // 1260. The workspace footer spans the full width beneath it, so its buttons must stay outside
    // that range.
    content->setSize (2000, 700);
    EXPECT_EQ (content->getTransportFooter().getBounds(), juce::Rectangle<int> (740, 642, 520, 58));
    EXPECT_EQ (content->getWorkspaceFooter().getBounds(), juce::Rectangle<int> (0, 642, 2000, 58));
    EXPECT_LT (content->getWorkspaceFooter().getLeftButton (Page::live).getRight(), 740);
    EXPECT_GT (content->getWorkspaceFooter().getRightButton (Page::pads).getX(), 1260);
}

TEST_F (DetachedContentFixture, TheWindowPostsItsCloseAndReportsItsBoundsUntilItGoes)
{
    int closeRequests = 0;
    // Declared before the window, because the window calls back into it once more while it is
    // being destroyed.
    std::vector<juce::Rectangle<int>> reported;
    auto window = std::make_unique<DesktopDetachedWorkspaceWindow> (
        std::move (content), juce::Rectangle<int> (100, 120, 1000, 640), [&closeRequests] { ++closeRequests; },
        [&reported] (juce::Rectangle<int> bounds) { reported.push_back (bounds); });

    EXPECT_EQ (window->getName(), "QO Studio Workspace");
    EXPECT_TRUE (window->isVisible());
    ASSERT_FALSE (reported.empty());
    EXPECT_EQ (reported.back(), juce::Rectangle<int> (100, 120, 1000, 640));

    // The close request is posted, not called directly, so an owner can delete the window in the
    // callback without destroying it while its own button handler is still running. The window
    // does not hide itself; that is left to the owner.
    window->closeButtonPressed();
    EXPECT_EQ (closeRequests, 0);
    EXPECT_TRUE (window->isVisible());
    qo::test::drainPostedMessages();
    EXPECT_EQ (closeRequests, 1);

    window->setBounds (50, 60, 1100, 700);
    EXPECT_EQ (reported.back(), juce::Rectangle<int> (50, 60, 1100, 700));

    // Clearing the list isolates the report made during destruction, which gives the owner the
    // final bounds to keep.
    reported.clear();
    window.reset();
    EXPECT_EQ (reported, (std::vector<juce::Rectangle<int>>{{50, 60, 1100, 700}}));
}
