#pragma once

#include "ui/theme/ThemeColourRole.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/** The roles the UI page offers to edit, in enum order: every role but the 17 that follow
    others or that nothing on screen paints alone (footer, navigation selection, accent text,
    icons, pad texts, settings button, workspace mode bar ...): 86 roles, `appBackground` to
    `modifierButtonActiveText`. */
const std::vector<ui::ThemeColourRole>& editableThemeColourRoles();

/** Inside a colour row of W x H: the inner area (12, 7, W - 24, H - 14) split left to right
    into the 4 px strip, 12 px, the name, 14 px, the 92 px hex column, 14 px and the 44 px
    swatch at the right end (4 px lower than the inner area and 8 px shorter). A short row gives
    the strip, the gaps, the swatch and the hex column their widths first (in that order, each
    no more than what is left) and the name what remains. Pure. */
struct ColourRowLayout
{
    juce::Rectangle<int> strip, name, hex, swatch;
};

ColourRowLayout computeColourRowLayout (int width, int height);

/**
    One colour role on the UI page: its strip and swatch in the role's colour,
    its "#RRGGBB" and its display name; a click opens the colour editor for
    the role (the modal wires `onClick`). Repaints on every theme change.
    Message thread only; the theme outlives it.
*/
class ColorRow final : public juce::Button, private ui::ThemeListener
{
public:
    ColorRow (ui::ThemeSettings& theme, ui::ThemeColourRole role);
    ~ColorRow() override;

    ui::ThemeColourRole getRole() const noexcept { return role; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    ui::ThemeColourRole role;

    JUCE_DECLARE_NON_COPYABLE (ColorRow)
};

} // namespace qo::desktop
