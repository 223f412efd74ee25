/*
 * Checks the overlay that shows a dropdown list, a submenu or a foreign component against an
 * anchor and closes it again. The fixture's callbacks write each provider request, selection,
 * dismissal and highlight into one shared log, so comparing the log proves the order of the calls
 * as well as their number. Tests show a menu, send clicks or hovers to its item buttons, and read
 * the log and the lists' bounds. Moves of the anchor are picked up by calling followAnchor
 * directly, so no test has to wait for them.
 */
#include "ui/widgets/DropdownMenuOverlay.h"

#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace qo::ui;
using namespace qo::test;

namespace
{

DropdownMenuItem dropdownMenuOverlayMakeItem (int id, const char* text, bool hasSubmenu = false, bool enabled = true)
{
    DropdownMenuItem item;
    item.id = id;
    item.text = text;
    item.hasSubmenu = hasSubmenu;
    item.enabled = enabled;
    return item;
}

// A window on the (virtual) desktop holding an anchor button and the overlay
// over its whole area, as the controller lays out its main window.
struct DropdownMenuOverlayTest : ::testing::Test
{
    DropdownMenuOverlayTest()
    {
        window.setBounds (0, 0, 800, 600);
        window.addAndMakeVisible (*anchor);
        anchor->setBounds (500, 100, 80, 24);
        // Added without being made visible, so the overlay starts hidden and showing a menu is
        // what makes it appear.
        window.addChildComponent (overlay);
        overlay.setBounds (window.getLocalBounds());
        // JUCE counts a component as showing only when its top-level parent is on the desktop, so
        // the anchor and the overlay need this to be really on screen.
        window.addToDesktop (0);
        window.setVisible (true);
    }

    // A test may end with its menu open. Dismissing here runs the dismiss callback while the log
    // it writes to still exists, as members are destroyed only after this body.
    ~DropdownMenuOverlayTest() override
    {
        overlay.dismiss();
        window.removeFromDesktop();
    }

    // One item of each kind the tests need: a plain one, one whose submenu has items, a disabled
    // one, and one that announces a submenu but gets an empty list from the provider.
    void showMainMenu (DropdownPlacementOptions options = {})
    {
        showMenuWith ({dropdownMenuOverlayMakeItem (1, "COPY"), dropdownMenuOverlayMakeItem (2, "MORE", true),
                       dropdownMenuOverlayMakeItem (3, "LOCKED", false, false),
                       dropdownMenuOverlayMakeItem (4, "EMPTY", true)},
                      options);
    }

    // The provider logs each request, which lets tests count how often it is asked. Only id 2
    // yields items, and one of them, 22, claims a submenu of its own so that the limit of one
    // level can be tested.
    void showMenuWith (std::vector<DropdownMenuItem> items, DropdownPlacementOptions options = {})
    {
        overlay.showMenu (
            *anchor, std::move (items),
            [this] (int id)
            {
                log.push_back ("provide " + std::to_string (id));

                if (id == 2)
                    return std::vector<DropdownMenuItem>{dropdownMenuOverlayMakeItem (21, "LEFT"),
                                                         dropdownMenuOverlayMakeItem (22, "RIGHT", true)};

                return std::vector<DropdownMenuItem>();
            },
            [this] (int id) { log.push_back ("select " + std::to_string (id)); }, options,
            [this] { log.push_back ("dismiss"); },
            [this] (int id) { log.push_back ("highlight " + std::to_string (id)); });
    }

    // The index must name an existing item, because getItemButton returns null outside the range
    // and the result is dereferenced.
    juce::Component& mainButton (int index) { return *overlay.getMainList().getItemButton (index); }
    juce::Component& subButton (int index) { return *overlay.getSubmenuList().getItemButton (index); }

    ThemeSettings theme;
    juce::Component window;
    // Held by pointer so that a test can delete the anchor while a menu is open on it.
    std::unique_ptr<juce::TextButton> anchor = std::make_unique<juce::TextButton> ("anchor");
    DropdownMenuOverlay overlay{theme};
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F (DropdownMenuOverlayTest, ShowingPlacesTheListAgainstTheAnchorAndWatchesIt)
{
    EXPECT_FALSE (overlay.isVisible());
    showMainMenu();

    EXPECT_TRUE (overlay.isShowingMenu());
    EXPECT_TRUE (overlay.getMainList().isVisible());
    EXPECT_FALSE (overlay.getSubmenuList().isVisible());
    EXPECT_TRUE (overlay.isFollowingAnchor());
    EXPECT_EQ (overlay.getMainList().getNumItems(), 4);

    // The anchor spans x 500 to 580 and ends at y 124, so the list ends at x 580 and starts at y
    // 130. Four regular rows make it 168 high.
    const auto list = overlay.getMainList().getBounds();
    EXPECT_EQ (list.getRight(), anchor->getRight()) << "right edges aligned by default";
    EXPECT_EQ (list.getY(), anchor->getBottom() + 6);
    EXPECT_EQ (list.getHeight(), 4 * 40 + 8);
    EXPECT_TRUE (log.empty());
}

TEST_F (DropdownMenuOverlayTest, ChoosingAnItemDismissesFirstThenSelectsOnce)
{
    showMainMenu();
    click (mainButton (0));

    // The order matters: with the menu closed first, a select callback is free to open another
    // one.
    EXPECT_EQ (log, (Log{"dismiss", "select 1"}));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.isFollowingAnchor());

    overlay.dismiss();
    EXPECT_EQ (log.size(), 2u) << "the callbacks of a closed menu are gone";
}

TEST_F (DropdownMenuOverlayTest, ADisabledItemChoosesNothingAndTheMenuStays)
{
    showMainMenu();
    click (mainButton (2));

    EXPECT_TRUE (log.empty());
    EXPECT_TRUE (overlay.isVisible());
}

TEST_F (DropdownMenuOverlayTest, ClickingASubmenuItemOpensItsSubmenuWithoutSelecting)
{
    showMainMenu();
    click (mainButton (1));

    // The click asks the provider and opens the submenu, but neither selects the parent nor
    // dismisses the menu.
    EXPECT_EQ (log, (Log{"provide 2"}));
    EXPECT_TRUE (overlay.isSubmenuOpen());
    EXPECT_EQ (overlay.getOpenSubmenuItemId(), 2);
    EXPECT_TRUE (overlay.getSubmenuList().isVisible());
    EXPECT_EQ (overlay.getSubmenuList().getNumItems(), 2);

    click (mainButton (1));
    EXPECT_EQ (log, (Log{"provide 2"})) << "a second click on the open parent asks nothing";
}

TEST_F (DropdownMenuOverlayTest, HoveringOpensOneSubmenuLevelAndAsksTheProviderOnce)
{
    showMainMenu();

    hover (mainButton (1));
    hover (mainButton (1));
    // A hover reports the highlight before it asks for the submenu. The second hover finds that
    // submenu open, so it only highlights.
    EXPECT_EQ (log, (Log{"highlight 2", "provide 2", "highlight 2"}));

    hover (subButton (1));
    EXPECT_EQ (log.back(), "highlight 22");
    EXPECT_EQ (overlay.getOpenSubmenuItemId(), 2) << "a submenu item with a submenu opens nothing further";
    EXPECT_EQ (log.size(), 4u);

    // Moving to an item without a submenu closes the one that is open.
    hover (mainButton (0));
    EXPECT_EQ (log.back(), "highlight 1");
    EXPECT_FALSE (overlay.isSubmenuOpen());
    EXPECT_FALSE (overlay.getSubmenuList().isVisible());
}

TEST_F (DropdownMenuOverlayTest, ChoosingASubmenuItemDismissesThenSelectsIt)
{
    showMainMenu();
    hover (mainButton (1));
    // Drops the highlight and provider entries of the hover, leaving only what the click causes.
    log.clear();

    click (subButton (0));

    EXPECT_EQ (log, (Log{"dismiss", "select 21"}));
    EXPECT_FALSE (overlay.getSubmenuList().isVisible());
    EXPECT_FALSE (overlay.isSubmenuOpen());
}

TEST_F (DropdownMenuOverlayTest, AnEmptySubmenuOrAMissingProviderOpensNothing)
{
    showMainMenu();
    click (mainButton (3));
    EXPECT_EQ (log, (Log{"provide 4"}));
    EXPECT_FALSE (overlay.isSubmenuOpen());
    EXPECT_FALSE (overlay.getSubmenuList().isVisible());

    log.clear();
    // This menu is given no provider. Clicking its parent item then opens nothing, but does not
    // fall back to selecting it either, and the menu stays up.
    overlay.showSimpleMenu (*anchor, {dropdownMenuOverlayMakeItem (2, "MORE", true)},
                            [this] (int id) { log.push_back ("select " + std::to_string (id)); });
    click (mainButton (0));

    EXPECT_TRUE (log.empty());
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_FALSE (overlay.isSubmenuOpen());
}

TEST_F (DropdownMenuOverlayTest, SubmenuOpensBesideTheParentItem)
{
    DropdownPlacementOptions options;
    // 0 lines the left edges up, so the list starts at x 100 and has free space on its right.
    options.horizontalAlignment = 0;
    anchor->setBounds (100, 100, 80, 24);
    showMainMenu (options);
    hover (mainButton (1));

    const auto list = overlay.getMainList().getBounds();
    const auto submenu = overlay.getSubmenuList().getBounds();
    EXPECT_EQ (submenu.getX(), list.getRight() + 6);
    // The second item starts 4 + 40 = 44 below the list's top, and the submenu's top is level with
    // it.
    EXPECT_EQ (submenu.getY(), list.getY() + 44);
    EXPECT_EQ (submenu.getHeight(), 2 * 40 + 8);
}

TEST_F (DropdownMenuOverlayTest, ASubmenuWithNoRoomOnEitherSideOpensOnTheRight)
{
    DropdownPlacementOptions options;
    // Equals the default maximum, so the list is exactly 280 wide and, right-aligned to the
    // anchor's edge at 300, starts at x 20.
    options.minWidth = 280;
    options.gap = 20;
    window.setSize (500, 600);
    // A plain component does not resize its children, so the overlay has to be given the new size
    // itself.
    overlay.setBounds (window.getLocalBounds());
    anchor->setBounds (100, 100, 200, 24);
    showMainMenu (options);
    hover (mainButton (1));

    const auto list = overlay.getMainList().getBounds();
    ASSERT_EQ (list.getX(), 20);
    // On the left, nothing remains once the gap of 20 is taken off. On the right, a submenu of 280
    // would span 320 to 600 in an overlay 500 wide. With no room on either side it still goes
    // right, and its x is not pulled back in.
    EXPECT_EQ (overlay.getSubmenuList().getX(), list.getRight() + 20);
}

TEST_F (DropdownMenuOverlayTest, EscapeAndOutsideClicksDismissOtherKeysPassOn)
{
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        bool pressMouse;
        bool expectDismissed;
    };

    const Case cases[] = {
        {"Escape", juce::KeyPress (juce::KeyPress::escapeKey), false, true},
        {"Return", juce::KeyPress (juce::KeyPress::returnKey), false, false},
        {"arrow down", juce::KeyPress (juce::KeyPress::downKey), false, false},
        {"a letter", juce::KeyPress ('a'), false, false},
        {"click on the overlay", {}, true, true},
    };

    for (const auto& c : cases)
    {
        // Also drops the "dismiss" logged by the cleanup at the end of the previous case.
        log.clear();
        showMainMenu();

        // The point is far left of the list and below it, so it hits the bare overlay.
        if (c.pressMouse)
            overlay.mouseDown (makeMouseEvent (overlay, {10.0f, 500.0f}));
        else
            EXPECT_EQ (overlay.keyPressed (c.key), c.expectDismissed) << c.name;

        EXPECT_EQ (overlay.isVisible(), ! c.expectDismissed) << c.name;
        EXPECT_EQ (log, c.expectDismissed ? Log{"dismiss"} : Log{}) << c.name;
        // Closes the menu that an ignored key left open; after a case that already dismissed it,
        // this does nothing.
        overlay.dismiss();
    }
}

TEST_F (DropdownMenuOverlayTest, DismissingWhenNothingIsShownCallsNothing)
{
    overlay.dismiss();
    EXPECT_TRUE (log.empty());

    showMainMenu();
    overlay.dismiss();
    overlay.dismiss();
    EXPECT_EQ (log, (Log{"dismiss"}));
}

TEST_F (DropdownMenuOverlayTest, ANewMenuReplacesTheOpenOneWithoutItsDismissCallback)
{
    showMainMenu();

    // Captured by reference in callbacks the overlay keeps. The click below closes the menu and so
    // drops them before this local goes away and the fixture's destructor dismisses again.
    Log second;
    overlay.showSimpleMenu (
        *anchor, {dropdownMenuOverlayMakeItem (9, "OTHER")},
        [&] (int id) { second.push_back ("select " + std::to_string (id)); }, {},
        [&] { second.push_back ("dismiss"); });

    EXPECT_EQ (overlay.getMainList().getNumItems(), 1);
    click (mainButton (0));

    EXPECT_TRUE (log.empty());
    EXPECT_EQ (second, (Log{"dismiss", "select 9"}));
}

TEST_F (DropdownMenuOverlayTest, ASelectCallbackMayOpenTheNextMenu)
{
    Log second;
    overlay.showSimpleMenu (*anchor, {dropdownMenuOverlayMakeItem (1, "NEXT")},
                            [&] (int)
                            {
                                // Reached only after the first menu has been dismissed. The new
                                // menu must survive the rest of the click that opened it, so the
                                // closing has to be finished before this call.
                                overlay.showSimpleMenu (
                                    *anchor,
                                    {dropdownMenuOverlayMakeItem (5, "A"), dropdownMenuOverlayMakeItem (6, "B")},
                                    [&] (int id) { second.push_back ("select " + std::to_string (id)); }, {},
                                    [&] { second.push_back ("dismiss"); });
                            });

    click (mainButton (0));

    ASSERT_TRUE (overlay.isVisible());
    ASSERT_EQ (overlay.getMainList().getNumItems(), 2);
    click (mainButton (1));
    EXPECT_EQ (second, (Log{"dismiss", "select 6"}));
}

TEST_F (DropdownMenuOverlayTest, TheMenuFollowsItsAnchorAndClosesWhenItGoes)
{
    DropdownPlacementOptions options;
    options.horizontalAlignment = 0;
    showMainMenu (options);
    hover (mainButton (1));

    anchor->setTopLeftPosition (200, 150);
    overlay.followAnchor();
    // The anchor's new bottom is 150 + 24 = 174, and the gap of 6 puts the list at y 180. The open
    // submenu moves along, still 44 below the list's top.
    EXPECT_EQ (overlay.getMainList().getPosition(), juce::Point<int> (200, 180));
    EXPECT_EQ (overlay.getSubmenuList().getY(), 180 + 44);
    EXPECT_TRUE (log.back() != "dismiss");

    log.clear();
    // Deletes the anchor under the open menu. The overlay has to notice that it is gone rather
    // than use the old pointer.
    anchor.reset();
    overlay.followAnchor();
    EXPECT_EQ (log, (Log{"dismiss"}));
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (DropdownMenuOverlayTest, AHiddenAnchorClosesTheMenu)
{
    showMainMenu();
    anchor->setVisible (false);
    overlay.followAnchor();

    EXPECT_EQ (log, (Log{"dismiss"}));
}

TEST_F (DropdownMenuOverlayTest, ResizingTheWindowPlacesTheListAgain)
{
    showMainMenu();
    window.setSize (400, 600);
    // New bounds alone place the list again, without followAnchor. The anchor still ends at x 580,
    // outside the 400 that remain, so the list is held at the right edge.
    overlay.setBounds (window.getLocalBounds());

    EXPECT_EQ (overlay.getMainList().getRight(), 400) << "pushed back inside the smaller overlay";
}

TEST_F (DropdownMenuOverlayTest, PlacementOptionsReachBothLists)
{
    DropdownPlacementOptions options;
    options.rowDensity = 1;
    options.cornerRadius = 0.0f;
    options.preferredWidth = 200;
    showMainMenu (options);
    hover (mainButton (1));

    EXPECT_EQ (overlay.getMainList().getBounds().getWidth(), 200);
    // Compact rows are 28 high, which gives 120 here and 64 for the submenu, so the density
    // reached both.
    EXPECT_EQ (overlay.getMainList().getHeight(), 4 * 28 + 8);
    EXPECT_EQ (overlay.getSubmenuList().getHeight(), 2 * 28 + 8);
    EXPECT_FLOAT_EQ (overlay.getSubmenuList().getCornerRadius(), 0.0f);

    options.preferredWidth = 1000;
    showMainMenu (options);
    EXPECT_EQ (overlay.getMainList().getWidth(), 280) << "a fixed width is kept within the limits";
}

TEST_F (DropdownMenuOverlayTest, AMenuAtAPointOpensOnePixelBelowIt)
{
    DropdownPlacementOptions options;
    options.gap = 0;
    options.horizontalAlignment = 0;
    log.clear();
    overlay.showMenuAt (
        *anchor, {30, 10}, {dropdownMenuOverlayMakeItem (1, "RESET")},
        [this] (int id) { log.push_back ("select " + std::to_string (id)); }, options,
        [this] { log.push_back ("dismiss"); });

    // The point counts from the anchor's top left: 500 + 30 = 530 and 100 + 10 = 110. The
    // one-pixel anchor there ends at y 111, where the list starts with no gap.
    EXPECT_EQ (overlay.getMainList().getPosition(), juce::Point<int> (530, 111));
    EXPECT_TRUE (overlay.getPointAnchor().isVisible());
    // Both start as true, so a false below can only come from the call.
    bool clicksOnAnchor = true, clicksOnChildren = true;
    overlay.getPointAnchor().getInterceptsMouseClicks (clicksOnAnchor, clicksOnChildren);
    EXPECT_FALSE (clicksOnAnchor);

    overlay.followAnchor();
    EXPECT_TRUE (overlay.isVisible()) << "the point anchor never vanishes";

    click (mainButton (0));
    EXPECT_EQ (log, (Log{"dismiss", "select 1"}));
    EXPECT_FALSE (overlay.getPointAnchor().isVisible());
}

TEST_F (DropdownMenuOverlayTest, AShownComponentIsPlacedLikeAListAndHandedBackOnDismiss)
{
    // The test keeps ownership: the overlay only makes the component its child while showing it,
    // and must let go of it on dismissal.
    auto content = std::make_unique<juce::Component>();
    showMainMenu();
    log.clear();

    overlay.showComponent (*anchor, *content, 100, 70, {}, [this] { log.push_back ("dismiss"); });

    EXPECT_FALSE (overlay.getMainList().isVisible());
    EXPECT_EQ (content->getParentComponent(), &overlay);
    EXPECT_TRUE (content->isVisible());
    // The asked width of 100 is raised to the minimum of 150, while the height of 70 is taken as
    // it is.
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (anchor->getRight() - 150, anchor->getBottom() + 6, 150, 70));
    EXPECT_TRUE (log.empty()) << "the replaced menu closes silently";

    overlay.dismiss();
    EXPECT_EQ (log, (Log{"dismiss"}));
    EXPECT_EQ (content->getParentComponent(), nullptr);
    EXPECT_FALSE (content->isVisible());

    overlay.showComponent (*anchor, *content, 100, 70);
    showMainMenu();
    EXPECT_EQ (content->getParentComponent(), nullptr) << "a menu shown over a component takes it out";
    EXPECT_TRUE (overlay.getMainList().isVisible());

    overlay.showComponent (*anchor, *content, 100, 70);
    // Deleting the component takes it out of its parent. Both following the anchor and the later
    // dismissal must then cope without it.
    content.reset();
    overlay.followAnchor();
    EXPECT_TRUE (overlay.isVisible()) << "a deleted component leaves its place alone";
    overlay.dismiss();
}

} // namespace
