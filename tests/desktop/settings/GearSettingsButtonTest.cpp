#include "desktop/settings/GearSettingsButton.h"

#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
/** The most opaque pixel of a column between two rows, as painted on transparency. */
juce::Colour strongestIn (const juce::Image& image, int x, int fromY, int toY)
{
    juce::Colour strongest;

    for (int y = fromY; y <= toY; ++y)
        if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
            strongest = image.getPixelAt (x, y);

    return strongest;
}

juce::Image paintGear (qo::desktop::GearSettingsButton& gear, bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    gear.paintButton (g, highlighted, down);
    return image;
}
} // namespace

TEST (GearSettingsButton, TheGearIsStrokedInsideTheInsetWithAToothStraightUpAndAnEmptyCentre)
{
    qo::ui::ThemeSettings theme;
    qo::desktop::GearSettingsButton gear (theme);
    gear.setBounds (0, 0, 40, 40);
    EXPECT_EQ (gear.getTooltip(), "Settings");
    EXPECT_EQ (gear.getName(), "Settings");

    // The gear fills 19 x 19 px from 10.5: the top tooth's outer edge lies 0.46 x 19 above the
    // centre (about y 11.4), the ring 0.13 x 19 around it, nothing at the centre itself.
    const auto rest = paintGear (gear, false, false);
    const auto icon = theme.getColour (qo::ui::ThemeColourRole::navigationInactiveIcon);
    const auto tooth = strongestIn (rest, 20, 10, 13);
    EXPECT_GT (tooth.getAlpha(), 100);
    EXPECT_EQ (tooth.withAlpha (1.0f), icon.withAlpha (1.0f));
    EXPECT_EQ (rest.getPixelAt (20, 20).getAlpha(), 0);
    EXPECT_EQ (strongestIn (rest, 20, 0, 9).getAlpha(), 0) << "nothing above the inset";
    EXPECT_GT (strongestIn (rest, 20, 16, 19).getAlpha(), 100) << "the ring";

    const auto pressed = strongestIn (paintGear (gear, false, true), 20, 10, 13);
    EXPECT_EQ (pressed.withAlpha (1.0f), theme.getColour (qo::ui::ThemeColourRole::accent).withAlpha (1.0f));
}
