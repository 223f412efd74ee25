/*
 * Checks the colour rows at three levels: the list of roles, the pure layout arithmetic, and the
 * pixels of a real row. The layout test needs neither a theme nor a component. The painting test
 * renders the button into an image, and its sample points rely on the rectangles that the layout
 * test fixes for a 400 by 46 row.
 */
#include "desktop/settings/ColorRow.h"

#include "tests/support/ColourMatch.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <algorithm>

// The UI page's colour rows: which roles get one, how a row splits its width, and what it paints.

using namespace qo::desktop;
using Rect = juce::Rectangle<int>;
using Role = qo::ui::ThemeColourRole;

TEST (ColorRow, EightySixRolesFromAppBackgroundToModifierButtonActiveTextGetARow)
{
    const auto& roles = editableThemeColourRoles();
    // Stops the test on a wrong count, so front and back are not called on an empty list. Giving
    // another role a row means changing this number.
    ASSERT_EQ (roles.size(), 86u);
    EXPECT_EQ (roles.front(), Role::appBackground);
    EXPECT_EQ (roles.back(), Role::modifierButtonActiveText);
    // Compares the enum's underlying values, so the rows must follow the order in which the roles
    // are numbered.
    EXPECT_TRUE (std::is_sorted (roles.begin(), roles.end()));

    const auto has = [&roles] (Role role) { return std::find (roles.begin(), roles.end(), role) != roles.end(); };
    EXPECT_TRUE (has (Role::primaryText));
    EXPECT_FALSE (has (Role::accentText));
    EXPECT_FALSE (has (Role::workspaceModeBarBorder));
    EXPECT_FALSE (has (Role::footerBackground));
    EXPECT_TRUE (has (Role::desktopLowerWorkspaceBackground));
}

TEST (ColorRow, ARowGivesItsNameWhatTheStripHexAndSwatchLeave)
{
    struct Case
    {
        int width;
        Rect strip, name, hex, swatch;
    };

    // Widths are taken from both ends. At 400 the swatch ends at 388, 12 px from the edge, and
    // gaps of 14 px separate swatch, hex and name, leaving the name 224 - 28 = 196. At 150 the hex
    // column gets only 94 - 14 - 28 = 52. Widths stop at 0 and do not go negative.
    const Case cases[] = {
        {400, {12, 7, 4, 32}, {28, 7, 196, 32}, {238, 7, 92, 32}, {344, 11, 44, 24}},
        {672, {12, 7, 4, 32}, {28, 7, 468, 32}, {510, 7, 92, 32}, {616, 11, 44, 24}},
        // Short: strip, gaps, swatch and hex first; the hex column shrinks, the name is gone.
        {150, {12, 7, 4, 32}, {28, 7, 0, 32}, {28, 7, 52, 32}, {94, 11, 44, 24}},
        {40, {12, 7, 4, 32}, {28, 7, 0, 32}, {28, 7, 0, 32}, {28, 11, 0, 24}},
    };

    for (const auto& c : cases)
    {
        const auto layout = computeColourRowLayout (c.width, 46);
        EXPECT_EQ (layout.strip, c.strip) << c.width;
        EXPECT_EQ (layout.name, c.name) << c.width;
        EXPECT_EQ (layout.hex, c.hex) << c.width;
        EXPECT_EQ (layout.swatch, c.swatch) << c.width;
    }
}

TEST (ColorRow, PaintsItsRolesColourInStripAndSwatchAndFollowsTheTheme)
{
    qo::ui::ThemeSettings theme;
    ColorRow row (theme, Role::desktopLowerWorkspaceBackground);
    row.setBounds (0, 0, 400, 46);
    EXPECT_EQ (row.getName(), "Desktop Lower Workspace Background");
    EXPECT_EQ (row.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // Passes the hover state as an argument, so no mouse event is needed. The image starts out
    // black, which makes unpainted pixels recognisable.
    const auto paint = [&row] (bool highlighted)
    {
        juce::Image image (juce::Image::RGB, 400, 46, true);
        juce::Graphics g (image);
        row.paintButton (g, highlighted, false);
        return image;
    };

    // The colour changes after the row was built, so a row that kept a copy from its construction
    // would fail here.
    theme.setColour (Role::desktopLowerWorkspaceBackground, juce::Colour (0xff20c040));
    const auto image = paint (false);
    EXPECT_EQ (image.getPixelAt (14, 20), juce::Colour (0xff20c040)) << "strip";
    EXPECT_EQ (image.getPixelAt (366, 22), juce::Colour (0xff20c040)) << "swatch";
    EXPECT_EQ (image.getPixelAt (344, 11), theme.getColour (Role::inactiveControlBorder)) << "swatch outline";

    const auto base = theme.getColour (Role::modalBackground)
                          .interpolatedWith (theme.getColour (Role::groupSelectorBackground), 0.42f);
    // Pixel (5, 3) lies inside the painted background but left of the strip, which starts at x =
    // 12. The tolerance of 1 absorbs rounding in the colour mix.
    EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (5, 3), base, 1));
    EXPECT_EQ (image.getPixelAt (1, 3), juce::Colours::black) << "3 px left free at each side";

    const auto hovered = paint (true);
    EXPECT_TRUE (qo::test::nearColour (hovered.getPixelAt (5, 3),
                                       base.interpolatedWith (theme.getColour (Role::accent), 0.08f), 1));
}
