/*
 * Checks the numbers computePhoneIconShape returns for a 40 x 40 button, then the colour the
 * button paints when idle, hovered and pressed. The colour test calls paintButton on an off-screen
 * image and reads the pixels back, so it needs no window.
 */
#include "desktop/chrome/PhoneHeaderButton.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

// The header's phone: its outline's arithmetic and the colours of its three states.

using namespace qo::desktop;

TEST (PhoneHeaderButton, TheOutlineFitsTheButtonAsTheHeaderSizesIt)
{
    // The width is the limit here: 24 x 0.56 = 13.44 is more than 19 x 0.62 = 11.78.
    const auto shape = computePhoneIconShape ({0.0f, 0.0f, 40.0f, 40.0f});
    // Width 40 - 21 = 19, height 40 - 16 = 24: the body is min (24 x 0.56, 19 x 0.62) wide.
    EXPECT_NEAR (shape.body.getWidth(), 11.78f, 1.0e-4f);
    // The body is centred in the 19 pixels that start at 10.5, which puts its left edge at 14.11.
    EXPECT_NEAR (shape.body.getX(), 10.5f + (19.0f - 11.78f) / 2.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (shape.body.getY(), 8.0f);
    EXPECT_FLOAT_EQ (shape.body.getHeight(), 24.0f);
    EXPECT_NEAR (shape.speaker.getWidth(), 11.78f * 0.34f, 1.0e-4f);
    EXPECT_FLOAT_EQ (shape.speaker.getY(), 11.0f);
    EXPECT_FLOAT_EQ (shape.speaker.getHeight(), 1.2f);
    EXPECT_NEAR (shape.homeBar.getWidth(), 11.78f * 0.2f, 1.0e-4f);
    // The body ends at 8 + 24 = 32, and the home bar starts 4.2 above that.
    EXPECT_NEAR (shape.homeBar.getY(), 32.0f - 4.2f, 1.0e-4f);
    EXPECT_FLOAT_EQ (shape.speaker.getCentreX(), shape.body.getCentreX());

    // 12 - 21 and 12 - 16 are both negative, so no room is left for a body.
    EXPECT_TRUE (computePhoneIconShape ({0.0f, 0.0f, 12.0f, 12.0f}).body.isEmpty()) << "too small: nothing drawn";
}

TEST (PhoneHeaderButton, ItIsDrawnInTheIconColourAndInAccentWhilePressed)
{
    qo::ui::ThemeSettings theme;
    PhoneHeaderButton button (theme);
    button.setBounds (0, 0, 40, 40);
    EXPECT_EQ (button.getTooltip(), "Import From App");

    const auto drawn = [&] (bool over, bool down)
    {
        // The image starts fully transparent, so any alpha found later comes from the button's
        // drawing.
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        button.paintButton (g, over, down);
        return image;
    };
    // Antialiased edges have partial alpha, so the most opaque pixel is the best sample of the
    // colour used. Its alpha is then set to 1, which leaves only the colour to compare. An image
    // with nothing drawn gives opaque black.
    const auto strongest = [] (const juce::Image& image)
    {
        juce::Colour best;
        float alpha = 0.0f;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getFloatAlpha() > alpha)
                {
                    alpha = image.getPixelAt (x, y).getFloatAlpha();
                    best = image.getPixelAt (x, y);
                }

        return best.withAlpha (1.0f);
    };

    const auto idle = theme.getColour (qo::ui::ThemeColourRole::navigationInactiveIcon);
    const auto accent = theme.getColour (qo::ui::ThemeColourRole::accent);
    EXPECT_EQ (strongest (drawn (false, false)).toString(), idle.withAlpha (1.0f).toString());
    // Over and down are both true here, so pressed must win over hovered.
    EXPECT_EQ (strongest (drawn (true, true)).toString(), accent.withAlpha (1.0f).toString());
    // Hovering alone gives the colour halfway between idle and accent.
    EXPECT_EQ (strongest (drawn (true, false)).toString(),
               idle.interpolatedWith (accent, 0.5f).withAlpha (1.0f).toString());
}
