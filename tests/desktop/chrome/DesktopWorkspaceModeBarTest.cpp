/*
 * Checks the workspace mode bar and the two-row workspace footer, mostly by clicking and comparing
 * bounds. The bar has page buttons, utility buttons addressed by index and a toggle with a
 * right-click menu; they report through callbacks, which the fixture collects in counters and
 * vectors. Clicks report even when the page is already selected, while the owner can mark a page
 * without being called back. Buttons hidden for lack of a target or an available page keep their
 * place, but detaching empties the bounds of the page buttons.
 */
#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "desktop/chrome/DesktopWorkspaceFooter.h"

#include "tests/support/UiEvents.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

namespace qo::desktop::test
{

namespace desktop_workspace_mode_bar_test
{

    /** A mode bar with every callback counted, in a window-sized parent with a menu overlay. */
    struct ModeBarTest : ::testing::Test
    {
        ModeBarTest()
        {
            window.setSize (1000, 400);
            window.addAndMakeVisible (bar);
            window.addChildComponent (overlay);
            overlay.setBounds (window.getLocalBounds());
            // The bar takes the bottom 48 px of the window, 352 + 48 = 400, which leaves room for
            // the menu to open above it.
            bar.setBounds (0, 352, 1000, 48);
            // The menu takes the keyboard focus: it must be on screen.
            window.addToDesktop (0);
            window.setVisible (true);
        }

        ~ModeBarTest() override
        {
            // This body runs before any member is destroyed, so the menu is closed while its
            // window and the bar still exist.
            overlay.dismiss();
            window.removeFromDesktop();
        }

        ui::ThemeSettings theme;
        // The records have to be declared before the bar. It announces the pads page while it is
        // being constructed, and a vector declared after it would not exist yet when the callback
        // pushes into it.
        std::vector<Page> pages;
        int toggles = 0, histories = 0, menuToggles = 0, detaches = 0, attaches = 0;
        std::vector<bool> keyboard, midi;
        // Declared before the overlay and the bar, so it is destroyed after them. Each child
        // removes itself from its parent when it is destroyed.
        juce::Component window;
        ui::DropdownMenuOverlay overlay{theme};
        DesktopWorkspaceModeBar bar{theme,
                                    [this] (Page page) { pages.push_back (page); },
                                    [this] { ++toggles; },
                                    [this] (bool on) { keyboard.push_back (on); },
                                    nullptr,
                                    [this] { ++histories; },
                                    [this] (bool on) { midi.push_back (on); }};
    };

} // namespace desktop_workspace_mode_bar_test

using namespace desktop_workspace_mode_bar_test;

TEST_F (ModeBarTest, PadsIsAnnouncedOnceAtConstructionAndPageClicksAlwaysAnnounce)
{
    EXPECT_EQ (pages, std::vector<Page> ({Page::pads}));

    qo::test::click (bar.getPageButton (Page::mixer));
    // The second click on the same page is reported as well, so the callback must cope with a page
    // that is already active.
    qo::test::click (bar.getPageButton (Page::mixer));
    EXPECT_EQ (pages, std::vector<Page> ({Page::pads, Page::mixer, Page::mixer}));
    EXPECT_TRUE (bar.getPageButton (Page::mixer).isSelected());
    EXPECT_FALSE (bar.getPageButton (Page::pads).isSelected());

    // The owner marks a page without being called back.
    bar.setActivePage (Page::steps, false);
    EXPECT_TRUE (bar.getPageButton (Page::steps).isSelected());
    EXPECT_EQ (pages.size(), 3u);
}

TEST_F (ModeBarTest, TogglesFlipTheirStateAndControlsWithoutATargetHideInPlace)
{
    // Index 0 is the keyboard, 1 the metronome, 2 the history and 3 the MIDI toggle. A toggle
    // passes its state after the flip, so two clicks on index 0 report true and then false.
    qo::test::click (bar.getUtilityButton (0));
    qo::test::click (bar.getUtilityButton (0));
    qo::test::click (bar.getUtilityButton (3));
    qo::test::click (bar.getUtilityButton (2));
    EXPECT_EQ (keyboard, std::vector<bool> ({true, false}));
    EXPECT_EQ (midi, std::vector<bool> ({true}));
    EXPECT_TRUE (bar.getUtilityButton (3).isActive());
    EXPECT_EQ (histories, 1);

    // No metronome window: hidden, its place kept.
    EXPECT_FALSE (bar.getUtilityButton (1).isVisible());
    // The first button covers x 12 to 93, and a gap of 4 px puts this one at 97 even while it is
    // hidden.
    EXPECT_EQ (bar.getUtilityButton (1).getBounds(), juce::Rectangle<int> (97, 6, 81, 36));

    bar.setPageAvailability ([] (Page page) { return page == Page::pads || page == Page::sequence; });
    EXPECT_TRUE (bar.getPageButton (Page::sequence).isVisible());
    EXPECT_FALSE (bar.getPageButton (Page::piano).isVisible());
    // The page buttons start at 348 and are 74 px wide without gaps. Piano is the third, at 348 +
    // 148 = 496, and hiding it does not move its neighbours.
    EXPECT_EQ (bar.getPageButton (Page::piano).getBounds(), juce::Rectangle<int> (348 + 2 * 74, 6, 74, 36));
}

TEST_F (ModeBarTest, TheToggleClicksLeftAndOpensItsMenuRight)
{
    auto& toggle = bar.getToggleButton();
    // Centred in the height, (48 - 34) / 2 = 7, and ending 13 px before the right edge of the bar.
    EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (953, 7, 34, 34));
    qo::test::click (toggle);
    EXPECT_EQ (toggles, 1);

    // Without an overlay a right click toggles at once.
    qo::test::rightClickAt (toggle, qo::test::centreOf (toggle));
    EXPECT_EQ (toggles, 2);

    // Once the overlay is set, a right click opens the menu and no longer toggles.
    bar.setMenuOverlay (&overlay);
    bar.setToggleMenuCallbacks ([this] { ++menuToggles; }, [this] { ++detaches; }, [this] { ++attaches; });
    qo::test::rightClickAt (toggle, qo::test::centreOf (toggle));
    EXPECT_EQ (toggles, 2) << "a right click never clicks";
    ASSERT_TRUE (overlay.isShowingMenu());

    auto& list = overlay.getMainList();
    ASSERT_EQ (list.getNumItems(), 2);
    EXPECT_EQ (list.getItemButton (0)->getItem().text, "TOGGLE");
    EXPECT_EQ (list.getItemButton (1)->getItem().text, "DETACH");
    EXPECT_EQ (list.getWidth(), 150);
    // The toggle's bounds are relative to the bar, so the bar's y is added to compare them with
    // the list: 352 + 7 = 359. The right edges below need no such shift, because the bar starts at
    // x 0.
    EXPECT_LT (list.getBottom(), bar.getY() + toggle.getY()) << "opens above the toggle";
    EXPECT_EQ (list.getRight(), toggle.getRight()) << "right edges aligned";

    qo::test::click (*list.getItemButton (1));
    EXPECT_EQ (detaches, 1);

    // Detached, the second entry reads ATTACH and runs the attach callback. The first entry runs
    // the menu's own toggle callback, so the click count stays at 2 to the end.
    bar.setDetached (true);
    qo::test::rightClickAt (toggle, qo::test::centreOf (toggle));
    ASSERT_EQ (overlay.getMainList().getItemButton (1)->getItem().text, "ATTACH");
    qo::test::click (*overlay.getMainList().getItemButton (1));
    qo::test::rightClickAt (toggle, qo::test::centreOf (toggle));
    qo::test::click (*overlay.getMainList().getItemButton (0));
    EXPECT_EQ (attaches, 1);
    EXPECT_EQ (menuToggles, 1);
    EXPECT_EQ (toggles, 2);
}

TEST_F (ModeBarTest, DetachingHidesOnlyThePageButtonsAndTheTooltipFollowsTheWorkspace)
{
    const auto toggleBefore = bar.getToggleButton().getBounds();
    bar.setDetached (true);
    EXPECT_FALSE (bar.getPageButton (Page::pads).isVisible());
    // Empty bounds set detaching apart from an unavailable page, whose button is hidden but keeps
    // its rectangle. The toggle and the utility buttons do not move.
    EXPECT_TRUE (bar.getPageButton (Page::pads).getBounds().isEmpty());
    EXPECT_EQ (bar.getToggleButton().getBounds(), toggleBefore);
    EXPECT_EQ (bar.getUtilityButton (0).getBounds(), juce::Rectangle<int> (12, 6, 81, 36));

    // The tooltip names what a click will do next, not the present state.
    bar.setLowerWorkspaceCollapsed (true);
    EXPECT_EQ (bar.getToggleButton().getTooltip(), "Show lower workspace");
    bar.setLowerWorkspaceCollapsed (false);
    EXPECT_EQ (bar.getToggleButton().getTooltip(), "Hide lower workspace");
}

TEST_F (ModeBarTest, SuppliedRectanglesAreUsedOnlyWhenEveryPageHasOne)
{
    WorkspaceModeBarLayout supplied;

    // Eight rectangles, 48 px wide and 50 px apart, run from x 500 to 850.
    for (size_t i = 0; i < 8; ++i)
        supplied.pageButtons[i] = {500 + 50 * static_cast<int> (i), 0, 48, 48};

    supplied.toggleButton = {10, 10, 34, 34};
    // One empty page rectangle makes the bar refuse the whole supplied layout. The toggle's
    // rectangle is valid, yet the toggle stays at its own computed place.
    supplied.pageButtons[3] = {};
    bar.setSuppliedLayout (supplied);
    EXPECT_EQ (bar.getToggleButton().getBounds(), juce::Rectangle<int> (953, 7, 34, 34));

    // Fills the gap with the value the loop had given, 500 + 3 * 50 = 650. Index 3 belongs to the
    // sequence page, as the last check shows.
    supplied.pageButtons[3] = {650, 0, 48, 48};
    bar.setSuppliedLayout (supplied);
    EXPECT_EQ (bar.getToggleButton().getBounds(), juce::Rectangle<int> (10, 10, 34, 34));
    EXPECT_EQ (bar.getPageButton (Page::sequence).getBounds(), juce::Rectangle<int> (650, 0, 48, 48));
}

TEST (DesktopWorkspaceFooter, EachRowReportsItsChoiceAgainForTheSamePage)
{
    ui::ThemeSettings theme;
    std::vector<Page> left, right;
    DesktopWorkspaceFooter footer{theme, [&left] (Page page) { left.push_back (page); },
                                  [&right] (Page page) { right.push_back (page); }};
    footer.setBounds (0, 0, 1200, 60);

    // Mixer on the left and steps on the right are selected from the start, before any click.
    EXPECT_TRUE (footer.getLeftButton (Page::mixer).isSelected());
    EXPECT_TRUE (footer.getRightButton (Page::steps).isSelected());
    EXPECT_EQ (footer.getLeftButton (Page::pads).getBounds(), juce::Rectangle<int> (12, 5, 46, 50));
    // The right row ends at 1200 - 12 = 1188, the same 12 px margin the left row starts with.
    EXPECT_EQ (footer.getRightButton (Page::browser).getRight(), 1188);

    qo::test::click (footer.getLeftButton (Page::pool));
    // A repeated click on the selected page is reported again, and neither row reports to the
    // callback of the other.
    qo::test::click (footer.getLeftButton (Page::pool));
    qo::test::click (footer.getRightButton (Page::live));
    EXPECT_EQ (left, std::vector<Page> ({Page::pool, Page::pool}));
    EXPECT_EQ (right, std::vector<Page> ({Page::live}));
    EXPECT_TRUE (footer.getLeftButton (Page::pool).isSelected());
    EXPECT_FALSE (footer.getLeftButton (Page::mixer).isSelected());

    // Marks both rows without calling back, so the left record keeps its two entries.
    footer.setSelectedPages (Page::browser, Page::pads);
    EXPECT_TRUE (footer.getRightButton (Page::pads).isSelected());
    EXPECT_EQ (left.size(), 2u);

    // The gap covers x 300 to 800, and the right row then starts 10 px after it, at 810.
    footer.setTransportGap ({300, 0, 500, 60});
    EXPECT_EQ (footer.getRightButton (Page::pads).getX(), 810);
}

} // namespace qo::desktop::test
