#include "desktop/settings/ShortcutKeyButton.h"

#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

// A key button's text: "NONE" for no shortcut, and a larger font once the button is wider than
// 115 px (seen as the width of the ink the text leaves).

using namespace qo::desktop;

namespace
{
int inkWidth (ShortcutKeyButton& button, int width)
{
    button.setSize (width, 30);
    juce::Image image (juce::Image::RGB, width, 30, true);
    {
        juce::Graphics g (image);
        button.paintButton (g, false, false);
    }

    int left = width, right = -1;

    for (int x = 0; x < width; ++x)
        for (int y = 0; y < 30; ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.2f)
            {
                left = std::min (left, x);
                right = std::max (right, x);
            }

    return right >= left ? right - left + 1 : 0;
}
} // namespace

TEST (ShortcutKeyButton, ShowsNoneForNoShortcutAndATwelvePointTextOnlyWhenWiderThan115)
{
    qo::ui::ThemeSettings theme;
    ShortcutKeyButton button (theme);
    button.setShortcutText ("F5");
    EXPECT_EQ (button.getTitle(), "F5");

    const auto large = inkWidth (button, 116);
    const auto small = inkWidth (button, 115);
    EXPECT_GT (large, small);
    EXPECT_GT (small, 0);

    button.setShortcutText ({});
    EXPECT_GT (inkWidth (button, 116), large) << "NONE is wider than F5";
}
