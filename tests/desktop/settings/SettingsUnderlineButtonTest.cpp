/*
 * Checks the underlined button's clicks and its painting. Left and right clicks go to separate
 * callbacks, and neither is called while the button is disabled. The painting is judged from
 * snapshots: single pixels for the underline, whole images for the disabled state.
 */
#include "desktop/settings/SettingsUnderlineButton.h"

#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

using qo::desktop::SettingsUnderlineButton;

TEST (SettingsUnderlineButton, ARightClickNeitherPressesNorClicksAndGoesToItsOwnCallback)
{
    qo::ui::ThemeSettings theme;
    SettingsUnderlineButton button (theme, "GO TO STEP");
    button.setBounds (0, 0, 132, 38);
    button.setVisible (true);
    int clicks = 0;
    int rightClicks = 0;
    button.onClick = [&] { ++clicks; };

    qo::test::rightClickAt (button, qo::test::centreOf (button));
    EXPECT_EQ (clicks, 0) << "without onRightClick a right click does nothing";

    // Until this is set, a right click is dropped and does not fall back to onClick. With both
    // callbacks set, one click of each kind raises each count by exactly one.
    button.onRightClick = [&] (const juce::MouseEvent&) { ++rightClicks; };
    qo::test::rightClickAt (button, qo::test::centreOf (button));
    qo::test::click (button);

    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (button.getTitle(), "GO TO STEP");
    EXPECT_EQ (button.getDescription(), "GO TO STEP");
}

// The text size changes between 95 and 96 px of width. The button is 30 high, so a 3 px underline
// covers rows 27 to 29 and row 26 must already be background.
TEST (SettingsUnderlineButton, TextIs11PixelsAbove95PixelsWideAndTheActiveUnderlineIsThreePixelsOpaque)
{
    EXPECT_FLOAT_EQ (SettingsUnderlineButton::textHeightForWidth (96), 11.0f);
    EXPECT_FLOAT_EQ (SettingsUnderlineButton::textHeightForWidth (95), 10.0f);

    qo::ui::ThemeSettings theme;
    // The empty text leaves the middle column free of letters, so the samples at x = 50 show only
    // background and underline.
    SettingsUnderlineButton button (theme, "");
    button.setBounds (0, 0, 100, 30);
    const auto underline = theme.getColour (qo::ui::ThemeColourRole::groupSelectorSelectedText);

    const auto rowColour = [&button] (int y) {
        return button.createComponentSnapshot ({0, 0, 100, 30}).getPixelAt (50, y);
    };

    button.setActive (true);
    EXPECT_EQ (rowColour (29), underline);
    EXPECT_EQ (rowColour (27), underline);
    EXPECT_NE (rowColour (26), underline);

    button.setActive (false);
    EXPECT_NE (rowColour (29), underline) << "inactive: a faint 1 px line";
    // The inactive line is confined to row 29: row 28 already matches row 20 in the body of the
    // button.
    EXPECT_EQ (rowColour (28), rowColour (20));
}

// A second, enabled button supplies the reference image. It must be taken before that button is
// hovered, because hovering changes its painting.
TEST (SettingsUnderlineButton, ADisabledButtonPaintsAsItsEnabledSelfAtRestAndAnswersNoClickEvenARightOne)
{
    qo::ui::ThemeSettings theme;
    const auto samePixels = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return a.getBounds() == b.getBounds();
    };

    for (const auto active : {false, true})
    {
        SettingsUnderlineButton atRest (theme, "LOAD");
        SettingsUnderlineButton disabled (theme, "LOAD");
        int clicks = 0;
        int rightClicks = 0;

        // Both buttons get the same bounds, state and callbacks, so their snapshots can differ
        // only through hover, press or enablement. They share the counters, but only the disabled
        // one is clicked.
        for (auto* button : {&atRest, &disabled})
        {
            button->setBounds (0, 0, 120, 32);
            button->setVisible (true);
            button->setActive (active);
            button->onClick = [&] { ++clicks; };
            button->onRightClick = [&] (const juce::MouseEvent&) { ++rightClicks; };
        }

        const auto reference = atRest.createComponentSnapshot (atRest.getLocalBounds());
        qo::test::hover (atRest);
        // Without this proof, the equalities below would also hold if the hover event never
        // arrived.
        ASSERT_FALSE (samePixels (atRest.createComponentSnapshot (atRest.getLocalBounds()), reference))
            << "an enabled button shows the hover tint, so the comparison below can tell";

        disabled.setEnabled (false);
        qo::test::hover (disabled);
        EXPECT_TRUE (samePixels (disabled.createComponentSnapshot (disabled.getLocalBounds()), reference))
            << "hovered, active " << active;
        // The snapshot is taken between press and release, while a pressed look would show; the
        // release then completes a click that must not be counted.
        qo::test::pressAt (disabled, qo::test::centreOf (disabled));
        EXPECT_TRUE (samePixels (disabled.createComponentSnapshot (disabled.getLocalBounds()), reference))
            << "pressed, active " << active;
        qo::test::releaseAt (disabled, qo::test::centreOf (disabled));
        qo::test::rightClickAt (disabled, qo::test::centreOf (disabled));

        EXPECT_EQ (clicks, 0);
        EXPECT_EQ (rightClicks, 0) << "the right click of a disabled button reaches nobody";
    }
}
