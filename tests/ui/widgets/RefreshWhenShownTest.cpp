/*
 * Checks when a requested refresh runs. While the panel and its page are both visible, a request
 * runs the callback at once; otherwise it is owed and runs once, as soon as the panel shows again.
 * The fixture counts the callback's runs in refreshes, which the tests compare around each hiding
 * and showing.
 */
#include "ui/widgets/RefreshWhenShown.h"

#include <gtest/gtest.h>

#include <utility>

using qo::ui::RefreshWhenShown;

namespace refresh_when_shown_test
{

// A page holding a panel, neither on the desktop.
struct RefreshWhenShownTest : ::testing::Test
{
    RefreshWhenShownTest()
    {
        page.addAndMakeVisible (panel);
        page.setVisible (true);
    }

    juce::Component page;
    juce::Component panel;
    int refreshes = 0;
    // Built from panel and counting into refreshes, so it stands after both: members are built in
    // this order and destroyed in reverse.
    RefreshWhenShown refresh{panel, [this] { ++refreshes; }};
};

} // namespace refresh_when_shown_test

using refresh_when_shown_test::RefreshWhenShownTest;

TEST_F (RefreshWhenShownTest, AShownPanelRefreshesAtOnceAndAHiddenOneOnceWhenShownAgain)
{
    refresh.request();
    EXPECT_EQ (refreshes, 1) << "visible up to its top, without a window";

    const std::pair<const char*, juce::Component*> hidings[]{{"the panel", &panel}, {"its page", &page}};

    for (const auto& [name, hidden] : hidings)
    {
        refreshes = 0;
        hidden->setVisible (false);
        refresh.request();
        refresh.request();
        EXPECT_EQ (refreshes, 0) << name;
        EXPECT_TRUE (refresh.isOwed()) << name;

        hidden->setVisible (true);
        EXPECT_EQ (refreshes, 1) << name << ": one refresh for every change it missed";
        EXPECT_FALSE (refresh.isOwed()) << name;

        hidden->setVisible (false);
        hidden->setVisible (true);
        EXPECT_EQ (refreshes, 1) << name << ": nothing owed, nothing run";
    }
}

TEST_F (RefreshWhenShownTest, APanelMovedFromAHiddenPageToAShownOneCatchesUp)
{
    page.setVisible (false);
    refresh.request();
    ASSERT_EQ (refreshes, 0);
    juce::Component shownPage;
    shownPage.setVisible (true);

    // The panel's own visible flag stays true throughout, so here the refresh can come only from
    // the change of parent.
    shownPage.addAndMakeVisible (panel);

    EXPECT_EQ (refreshes, 1);
    shownPage.removeChildComponent (&panel);
}
