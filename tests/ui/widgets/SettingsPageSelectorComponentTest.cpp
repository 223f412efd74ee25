/*
 * Checks how a row of tabs is split and how the selector handles its selection. The split is
 * tested as a plain function of width, height and tab count, without a component. The selector
 * tests then press tabs and read back the index, the button states, the reported pages and painted
 * pixels. A click changes the selection and reports it, while an owner that writes selectedIndex
 * has to call updateButtonStates() itself and gets no report.
 */
#include "ui/widgets/SettingsPageSelectorComponent.h"

#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

using qo::ui::computeSettingsPageTabs;
using qo::ui::SettingsPageSelectorComponent;

namespace
{
std::vector<int> widthsOf (const std::vector<juce::Rectangle<int>>& tabs)
{
    std::vector<int> widths;

    for (const auto& tab : tabs)
        widths.push_back (tab.getWidth());

    return widths;
}
} // namespace

TEST (SettingsPageSelector, TabsShareTheRowWith4PxGapsBelow360AndTheFirstTakeTheRemainder)
{
    // Seven gaps of 4 take 28 of the 300 px, and the other 272 divide evenly into 8 tabs of 34.
    EXPECT_EQ (widthsOf (computeSettingsPageTabs (300, 32, 8)), std::vector<int> (8, 34));

    const auto wider = computeSettingsPageTabs (301, 32, 8);
    // One pixel more leaves 273 = 8 * 34 + 1, and the first tab gets the odd one. The second then
    // starts at 35 + 4 = 39, and the last still ends exactly at 301.
    EXPECT_EQ (widthsOf (wider), (std::vector<int>{35, 34, 34, 34, 34, 34, 34, 34}));
    EXPECT_EQ (wider[1].getX(), 39);
    EXPECT_EQ (wider[7].getRight(), 301);

    // The modal of a 400 px window: a 332 px selector, 4 px gaps, tabs of 38.
    EXPECT_EQ (widthsOf (computeSettingsPageTabs (332, 32, 8)), std::vector<int> (8, 38));
    EXPECT_EQ (computeSettingsPageTabs (332, 32, 8)[1].getX(), 42);

    // From 360 px the gaps are 8.
    const auto eightGaps = computeSettingsPageTabs (360, 32, 8);
    EXPECT_EQ (eightGaps[1].getX() - eightGaps[0].getRight(), 8);
    EXPECT_EQ (computeSettingsPageTabs (359, 32, 8)[1].getX() - computeSettingsPageTabs (359, 32, 8)[0].getRight(), 4);

    EXPECT_TRUE (computeSettingsPageTabs (300, 32, 0).empty());
    // The gaps alone would need 28 px, so nothing is left for the last tab and its width stops at
    // 0 instead of going negative.
    EXPECT_EQ (computeSettingsPageTabs (10, 32, 8).back().getWidth(), 0) << "never wider than what is left";
}

TEST (SettingsPageSelector, AClickSelectsTheTabThenReportsItWhileTheOwnersMarkCallsNothing)
{
    qo::ui::ThemeSettings theme;
    SettingsPageSelectorComponent selector (theme, {"PROJECT", "AUDIO", "STEMS"});
    selector.setBounds (0, 0, 300, 32);
    std::vector<int> reported;
    selector.onPageSelected = [&] (int tab) { reported.push_back (tab); };

    ASSERT_EQ (selector.getNumButtons(), 3);
    EXPECT_TRUE (selector.getButton (0).isSelectedTab());
    EXPECT_EQ (selector.getButton (0).getDescription(), "Selected");
    EXPECT_EQ (selector.getButton (1).getDescription(), "AUDIO");

    qo::test::click (selector.getButton (2));
    EXPECT_EQ (reported, std::vector<int>{2});
    EXPECT_EQ (selector.selectedIndex, 2);
    EXPECT_TRUE (selector.getButton (2).isSelectedTab());
    EXPECT_FALSE (selector.getButton (0).isSelectedTab());
    EXPECT_EQ (selector.getButton (0).getDescription(), "PROJECT");

    selector.selectedIndex = 1;
    selector.updateButtonStates();
    EXPECT_TRUE (selector.getButton (1).isSelectedTab());
    EXPECT_EQ (reported.size(), 1u);
    // Three tabs share 300 - 2 * 4 = 292 px as 98, 97 and 97, so the second starts at 98 + 4 =
    // 102.
    EXPECT_EQ (selector.getButton (1).getBounds(), juce::Rectangle<int> (102, 0, 97, 32));
}

TEST (SettingsPageSelector, TheSelectedTabCarriesAThreePixelOpaqueBar)
{
    qo::ui::ThemeSettings theme;
    SettingsPageSelectorComponent selector (theme, {"UI", "VST"});
    selector.setBounds (0, 0, 200, 32);
    const auto image = selector.createComponentSnapshot (selector.getLocalBounds());
    const auto bar = theme.getColour (qo::ui::ThemeColourRole::groupSelectorSelectedText);

    // In a row 32 px high the bar fills rows 29 to 31, so row 28 is the first one above it.
    EXPECT_EQ (image.getPixelAt (5, 31), bar);
    EXPECT_EQ (image.getPixelAt (5, 29), bar);
    EXPECT_NE (image.getPixelAt (5, 28), bar);
    EXPECT_NE (image.getPixelAt (150, 31), bar) << "the other tab: a faint 1 px bar";
}
