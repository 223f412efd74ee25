/*
 * Checks how fitSettingsFont shrinks a font in half-pixel steps until the text fits or the lower
 * limit is reached.
 */
#include "desktop/settings/SettingsText.h"

#include "ui/text/UiFont.h"

#include <gtest/gtest.h>

using qo::desktop::fitSettingsFont;

TEST (SettingsText, ATextThatNeverFitsEndsAtTheFirstHalfPixelStepNotAbove82PercentOfItsHeight)
{
    struct Case
    {
        float height;
        float expected;
    };

    // 10.5 x 0.82 = 8.61: 10.5, 10, 9.5, 9 are above it and shrink on, 8.5 is where it ends.
    for (const auto& c : {Case{10.5f, 8.5f}, Case{12.0f, 9.5f}, Case{13.0f, 10.5f}})
    {
        // Ten wide letters can never fit in 1 px, so only the lower limit can end the shrinking.
        const auto fitted = fitSettingsFont (qo::ui::makeUiFont (c.height, juce::Font::bold), "WWWWWWWWWW", 1.0f);
        EXPECT_FLOAT_EQ (fitted.getHeight(), c.expected) << c.height;
        EXPECT_TRUE (fitted.isBold());
    }
}

TEST (SettingsText, AFittingTextKeepsItsFontAndATightOneStopsAtTheFirstHeightThatFits)
{
    const auto font = qo::ui::makeUiFont (12.0f);
    EXPECT_FLOAT_EQ (fitSettingsFont (font, "AUDIO", 500.0f).getHeight(), 12.0f);

    // A width between the text's width at 11 px and at 11.5 px: it stops at 11.
    const auto widthAt = [] (float height)
    {
        juce::GlyphArrangement line;
        // Measured with a 1.06 stretch. A fit that ignored the stretch would find 11.5 px narrow
        // enough, since 11.5 is less than 11.25 x 1.06, about 11.9.
        line.addLineOfText (qo::ui::makeUiFont (height).withHorizontalScale (1.06f), "SUPPORT BUNDLE", 0.0f, 0.0f);
        return line.getBoundingBox (0, -1, true).getWidth();
    };
    const auto between = (widthAt (11.0f) + widthAt (11.5f)) / 2.0f;
    ASSERT_LT (widthAt (11.0f), widthAt (11.5f));
    EXPECT_FLOAT_EQ (fitSettingsFont (font, "SUPPORT BUNDLE", between).getHeight(), 11.0f);
}
