/*
 * Paints the button into an off-screen image and reads single pixels, so colours and inset are
 * checked without a window. The last test builds a whole header instead and checks the button's
 * place, its texts and that a click reaches the callback. The sampled positions depend on the
 * fixed 100 x 100 size, so a change to the icon's geometry means choosing them again.
 */
#include "desktop/mcp/McpHeaderButton.h"

#include "desktop/chrome/DesktopHeader.h"
#include "tests/support/ColourMatch.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace qo::desktop::test
{

namespace
{
    using Role = ui::ThemeColourRole;

    /** The button painted 100 x 100 in one state: the icon square is 82 px from (9, 9), its hub
        (27.7 px across) centred at (50, 54.9). */
    juce::Image paintedButton (McpHeaderButton& button, bool over, bool down)
    {
        button.setBounds (0, 0, 100, 100);
        // The image starts out fully transparent, so a pixel with alpha 0 is one the button did
        // not paint.
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        button.paintButton (g, over, down);
        return image;
    }
} // namespace

TEST (McpHeaderButton, TheIconTakesTheColourOfEachStateInsideItsInset)
{
    ui::ThemeSettings theme;
    theme.setColour (Role::navigationInactiveIcon, juce::Colour (0xff3060a0));
    theme.setColour (Role::accent, juce::Colour (0xffffc000));
    McpHeaderButton button{theme};

    // Being pressed wins over hovering, so both rows with down set expect the accent. The hover
    // colour is the midpoint per channel: 151.5, 144 and 80 give 0xff979050, and the tolerance of
    // 2 absorbs rounding.
    struct Case
    {
        bool over, down;
        juce::Colour expected;
    };

    // Under the mouse: halfway from (48, 96, 160) to (255, 192, 0).
    const Case cases[] = {
        {false, false, juce::Colour (0xff3060a0)},
        {true, false, juce::Colour (0xff979050)},
        {true, true, juce::Colour (0xffffc000)},
        {false, true, juce::Colour (0xffffc000)},
    };

    for (const auto& c : cases)
    {
        const auto image = paintedButton (button, c.over, c.down);
        // On the hub, clear of the plus sign's two lines.
        EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (55, 60), c.expected, 2))
            << image.getPixelAt (55, 60).toString() << " over " << c.over << " down " << c.down;
        // The top node, 0.14 of the square down.
        EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (50, 20), c.expected, 2));

        // These points lie outside the square from 9 to 91, with (8, 8) just beyond its corner.
        for (const auto clear : {juce::Point<int> (4, 50), {50, 4}, {95, 50}, {50, 95}, {8, 8}})
            EXPECT_EQ (image.getPixelAt (clear.x, clear.y).getAlpha(), 0) << clear.toString();
    }
}

TEST (McpHeaderButton, ThePlusOnTheHubContrastsWithTheIconColour)
{
    ui::ThemeSettings theme;
    McpHeaderButton button{theme};

    // One light and one dark icon, with brightness about 0.91 and 0.13, fall on either side of the
    // 0.5 threshold. The button is reused, so each paint must pick up the theme's current colour.
    for (const auto iconColour : {juce::Colour (0xffe8e8e8), juce::Colour (0xff202020)})
    {
        theme.setColour (Role::navigationInactiveIcon, iconColour);
        const auto image = paintedButton (button, false, false);
        // The vertical stroke is 1 px at x = 50 and runs 9 px each way from the hub's centre.
        const auto onPlus = image.getPixelAt (49, 50);
        // The sampled pixel is partly covered by the stroke and may blend with the hub, so
        // brightness is compared instead of an exact colour.
        const auto plusIsDarker = onPlus.getPerceivedBrightness() < iconColour.getPerceivedBrightness();
        EXPECT_EQ (plusIsDarker, iconColour.getPerceivedBrightness() > 0.5f) << onPlus.toString();
    }
}

TEST (McpHeaderButton, TheHeaderShowsItWhenItCanOpenTheModalAndAClickAsksForIt)
{
    ui::ThemeSettings theme;
    int mcpClicks = 0;
    DesktopHeader header{theme, {}, {}, nullptr, [&mcpClicks] { ++mcpClicks; }, nullptr};
    header.setBounds (0, 0, 1280, 64);

    auto& button = header.getMcpButton();
    ASSERT_TRUE (button.isVisible());
    EXPECT_EQ (button.getName(), "MCP AI Server");
    EXPECT_EQ (button.getTooltip(), "MCP AI Server");
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // In a header 64 px high, a 40 px button is centred at y = 12.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (1174, 12, 40, 40));

    qo::test::click (button);
    EXPECT_EQ (mcpClicks, 1);
}

} // namespace qo::desktop::test
