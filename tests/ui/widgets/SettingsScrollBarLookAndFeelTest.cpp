/*
 * Paints the scroll bar into an image and reads back alpha values, so the strengths of thumb and
 * track are checked as numbers. Each reading starts from a fresh transparent image, so it holds
 * nothing but what that one call drew.
 */
#include "ui/widgets/SettingsScrollBarLookAndFeel.h"

#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

TEST (SettingsScrollBarLookAndFeel, TheThumbIsAccentWhoseStrengthFollowsHoverAndPressOverAFaintTrack)
{
    qo::ui::ThemeSettings theme;
    qo::ui::SettingsScrollBarLookAndFeel look (theme);
    juce::ScrollBar bar (true);
    EXPECT_EQ (look.getDefaultScrollbarWidth(), 8);

    const auto alphaAt = [&] (bool over, bool down, int x, int y)
    {
        juce::Image image (juce::Image::ARGB, 8, 100, true);
        juce::Graphics g (image);
        // The thumb starts at 20 and is 30 long, so y = 35 lies on it and y = 80 on bare track.
        look.drawScrollbar (g, bar, 0, 0, 8, 100, true, 20, 30, over, down);
        return static_cast<int> (image.getPixelAt (x, y).getAlpha());
    };

    // The thumb lies over the track: its alpha a covers the track's 0.24 as a + 0.24 (1 - a).
    const auto near = [] (int alpha, float expected)
    { return std::abs (alpha - juce::roundToInt (expected * 255.0f)) <= 2; };
    // At rest 0.62 + 0.24 * 0.38 = 0.7112, an alpha of about 181; near() allows 2 levels either
    // way for rounding.
    const auto overTrack = [] (float thumb) { return thumb + 0.24f * (1.0f - thumb); };
    EXPECT_TRUE (near (alphaAt (false, false, 4, 35), overTrack (0.62f))) << alphaAt (false, false, 4, 35);
    EXPECT_TRUE (near (alphaAt (true, false, 4, 35), overTrack (0.82f))) << alphaAt (true, false, 4, 35);
    EXPECT_TRUE (near (alphaAt (true, true, 4, 35), overTrack (0.96f))) << alphaAt (true, true, 4, 35);
    EXPECT_TRUE (near (alphaAt (false, false, 4, 80), 0.24f)) << "the track";
    EXPECT_EQ (alphaAt (false, false, 0, 80), 0) << "the track keeps 1.5 px clear at the sides";
}
