/*
 * Checks a settings toggle row in three ways: the callback it raises on a click, the rectangles of
 * layoutSettingsToggleRow, and the pixels of component snapshots. A click flips the state and
 * reports it, while setOn changes the state and the painting without a report. The painting tests
 * compare snapshots with each other or with the theme's accent, so they need no stored reference
 * image.
 */
#include "desktop/settings/SettingsToggleRow.h"

#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

using qo::desktop::SettingsToggleRow;

namespace
{
// An exact comparison. The sizes are compared first, so the loops read both images only within
// their bounds.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace

TEST (SettingsToggleRow, AClickFlipsAndReportsTheStateWhileSetOnShowsItSilently)
{
    qo::ui::ThemeSettings theme;
    SettingsToggleRow row (theme, "INVERT PADS", {});
    row.setBounds (0, 0, 400, 46);
    row.setVisible (true);
    std::vector<bool> reported;
    // The vector keeps the order as well as the number of reports: a new row is off, so the first
    // click gives true and the second false.
    row.onToggle = [&] (bool on) { reported.push_back (on); };

    qo::test::click (row);
    qo::test::click (row);
    EXPECT_EQ (reported, (std::vector<bool>{true, false}));

    row.setOn (true);
    EXPECT_TRUE (row.isOn());
    EXPECT_EQ (reported.size(), 2u) << "setOn never reports";
    EXPECT_EQ (row.getName(), "INVERT PADS");
}

TEST (SettingsToggleRow, ADescriptionOfOnlySpacesLeavesTheTitleTheWholeContentHeight)
{
    const juce::Rectangle<int> bounds (0, 0, 400, 54);
    const auto plain = qo::desktop::layoutSettingsToggleRow (bounds, false);
    // Without a description the title gets the full 42 px. With one, those 42 px are divided into
    // 22 for the title and 20 for the description, and the title still ends at x = 336, where the
    // state begins.
    EXPECT_EQ (plain.title, juce::Rectangle<int> (42, 6, 294, 42));
    EXPECT_TRUE (plain.description.isEmpty());
    EXPECT_EQ (plain.state, juce::Rectangle<int> (336, 6, 52, 42));
    EXPECT_EQ (plain.checkBox, juce::Rectangle<int> (15, 20, 15, 15));

    const auto described = qo::desktop::layoutSettingsToggleRow (bounds, true);
    EXPECT_EQ (described.title, juce::Rectangle<int> (42, 6, 294, 22));
    EXPECT_EQ (described.description, juce::Rectangle<int> (42, 28, 294, 20));

    // Painted: spaces draw exactly as no description.
    qo::ui::ThemeSettings theme;
    SettingsToggleRow spaces (theme, "INCLUDE MCP HISTORY", "   ");
    SettingsToggleRow none (theme, "INCLUDE MCP HISTORY", {});
    SettingsToggleRow text (theme, "INCLUDE MCP HISTORY", "Add recent MCP tool calls to support bundle.");

    for (auto* row : {&spaces, &none, &text})
        row->setBounds (bounds);

    EXPECT_TRUE (samePixels (spaces.createComponentSnapshot (bounds), none.createComponentSnapshot (bounds)));
    EXPECT_FALSE (samePixels (text.createComponentSnapshot (bounds), none.createComponentSnapshot (bounds)));
}

TEST (SettingsToggleRow, TheCheckBoxIsFilledOnlyWhenOn)
{
    qo::ui::ThemeSettings theme;
    SettingsToggleRow row (theme, "LOD ON PLAY", {});
    row.setBounds (0, 0, 400, 46);
    // The row was built without a description, so the layout is asked for the same case; the box's
    // centre lies inside its outline and shows the fill alone.
    const auto box = qo::desktop::layoutSettingsToggleRow (row.getLocalBounds(), false).checkBox;
    const auto centre = box.getCentre();

    const auto off = row.createComponentSnapshot (row.getLocalBounds()).getPixelAt (centre.x, centre.y);
    row.setOn (true);
    const auto on = row.createComponentSnapshot (row.getLocalBounds()).getPixelAt (centre.x, centre.y);

    const auto accent = theme.getColour (qo::ui::ThemeColourRole::accent);
    EXPECT_NE (off, on);
    // getRed returns an 8-bit value that is widened to int before the subtraction, so the
    // difference may be negative and std::abs is needed. The tolerance allows for a fill that is
    // not exactly the accent.
    EXPECT_LT (std::abs (on.getRed() - accent.getRed()), 24) << "a filled box is nearly the accent";
}
