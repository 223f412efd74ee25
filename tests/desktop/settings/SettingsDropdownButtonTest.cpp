/*
 * Drives one dropdown button through its texts, its arrow column and its menu mark, without the
 * settings modal around it. Texts and widths are read straight from the button, and the painting
 * is checked on a snapshot. The last test puts button and overlay in one window, because the mark
 * is set by the caller and cleared by a callback that the overlay runs, and the overlay can
 * outlive the button.
 */
#include "desktop/settings/SettingsDropdownButton.h"

#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

#include <memory>

using qo::desktop::SettingsDropdownButton;

TEST (SettingsDropdownButton, AnEmptyValueShowsNotSetWithoutDetailAndTheTitleReadsLabelAndValue)
{
    qo::ui::ThemeSettings theme;
    SettingsDropdownButton dropdown (theme, "OUTPUT DEVICE");
    EXPECT_EQ (dropdown.getName(), "OUTPUT DEVICE");
    EXPECT_EQ (dropdown.getValueText(), "NOT SET");

    dropdown.setValue ("system", "2 OUTPUTS");
    EXPECT_EQ (dropdown.getTitle(), "OUTPUT DEVICE: system");
    EXPECT_EQ (dropdown.getDetailText(), "2 OUTPUTS");

    dropdown.setValue ({}, {});
    EXPECT_EQ (dropdown.getValueText(), "NOT SET");
    EXPECT_EQ (dropdown.getDetailText(), "");
    EXPECT_EQ (dropdown.getTitle(), "OUTPUT DEVICE: NOT SET");
    EXPECT_EQ (dropdown.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (SettingsDropdownButton, TheArrowColumnIsAFifthAtLeast38NeverHigherThanTheButtonNorWiderThanIt)
{
    struct Case
    {
        int width, height, expected;
    };

    // A fifth of the width, raised to 38, then capped by height and width: 300 x 56 gives 60,
    // capped to 56, and 100 x 60 gives 20, raised to 38. The caps come last, so 30 x 20 ends at 20
    // and not 38.
    for (const auto& c :
         {Case{30, 20, 20}, Case{30, 40, 30}, Case{300, 56, 56}, Case{300, 80, 60}, Case{100, 60, 38}, Case{0, 20, 0}})
        EXPECT_EQ (SettingsDropdownButton::arrowColumnWidth (c.width, c.height), c.expected)
            << c.width << " x " << c.height;

    // Painted: the divider stands at the arrow column's left edge, full height.
    qo::ui::ThemeSettings theme;
    SettingsDropdownButton dropdown (theme, "BIT RATE");
    dropdown.setBounds (0, 0, 30, 20);
    const auto image = dropdown.createComponentSnapshot ({0, 0, 30, 20});
    const auto fill = theme.getColour (qo::ui::ThemeColourRole::groupSelectorBackground);

    for (const auto y : {0, 10, 17})
    {
        // At 30 x 20 the arrow column is 20 wide, so its left edge is x = 10 and x = 9 still shows
        // the fill.
        EXPECT_NE (image.getPixelAt (10, y), fill) << y;
        EXPECT_EQ (image.getPixelAt (9, y), fill) << y;
    }
}

TEST (SettingsDropdownButton, ItsMenuMarkIsClearedOnDismissalAndAMenuDismissedAfterItDiedTouchesNothing)
{
    qo::ui::ThemeSettings theme;
    qo::ui::DropdownMenuOverlay overlay (theme);
    juce::Component window;
    window.setBounds (0, 0, 600, 400);
    overlay.setBounds (window.getLocalBounds());
    window.addAndMakeVisible (overlay);

    auto dropdown = std::make_unique<SettingsDropdownButton> (theme, "SAMPLE RATE");
    dropdown->setBounds (10, 10, 300, 56);
    window.addAndMakeVisible (*dropdown, 0);
    window.addToDesktop (0);
    window.setVisible (true);

    qo::ui::DropdownMenuItem rate;
    rate.id = 1;
    rate.text = "44100 HZ";

    const auto show = [&]
    {
        dropdown->menuOpened();
        overlay.showSimpleMenu (
            *dropdown, {rate}, [] (int) {}, {}, SettingsDropdownButton::makeMenuDismissCallback (*dropdown));
    };

    show();
    EXPECT_TRUE (dropdown->isMenuOpen());
    overlay.dismiss();
    EXPECT_FALSE (dropdown->isMenuOpen());

    show();
    // The button dies while its menu is still shown, so the dismiss callback must cope with a
    // missing button when dismiss() follows.
    dropdown.reset();
    overlay.dismiss();
    EXPECT_FALSE (overlay.isShowingMenu());
    window.removeFromDesktop();
}
