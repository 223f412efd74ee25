/*
 * Paints one clickable row per theme colour role and decides which roles get a row. The role list
 * is built once, and a separate layout function splits a row into strip, name, hex text and
 * swatch. Each row listens to the theme from construction to destruction and reads its colours at
 * every paint, so a repaint is enough to show a change.
 */
#include "desktop/settings/ColorRow.h"

#include "desktop/settings/SettingsText.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

const std::vector<ui::ThemeColourRole>& editableThemeColourRoles()
{
    using Role = ui::ThemeColourRole;
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<Role> roles = []
    {
        // This is a list of exclusions: any other role that allThemeColourRoles returns gets a row
        // by itself, in the order returned there.
        const Role withoutRow[] = {Role::footerBackground,
                                   Role::footerBorder,
                                   Role::navigationSelectedBackground,
                                   Role::navigationSelectedBorder,
                                   Role::accentText,
                                   Role::inactiveControlText,
                                   Role::iconPrimary,
                                   Role::iconSecondary,
                                   Role::padText,
                                   Role::padIndexText,
                                   Role::padSelectedBorder,
                                   Role::settingsButtonBackground,
                                   Role::settingsButtonBorder,
                                   Role::settingsButtonIcon,
                                   Role::playbackTargetMenuSectionText,
                                   Role::workspaceModeBarBackground,
                                   Role::workspaceModeBarBorder};
        std::vector<Role> editable;

        for (const auto role : ui::allThemeColourRoles())
            if (std::find (std::begin (withoutRow), std::end (withoutRow), role) == std::end (withoutRow))
                editable.push_back (role);

        return editable;
    }();
    return roles;
}

// For 300 x 40 the inner area is 276 x 26 at (12, 7). The fixed parts take 180 px and leave 96 for
// the name, which gives the strip at x 12, the name at 28, the hex text at 138 and the swatch at
// 244, ending at 288.
ColourRowLayout computeColourRowLayout (int width, int height)
{
    const juce::Rectangle<int> inner (12, 7, std::max (0, width - 24), std::max (0, height - 14));
    auto left = inner.getWidth();
    // Hands out at most what is left, so widths never go negative and the parts never add up to
    // more than the inner width. The calls must keep their order, because it sets the priority: at
    // a row width of 100, 76 px are inside, the hex text gets 2 and the name nothing.
    const auto take = [&left] (int wanted)
    {
        const auto taken = std::min (wanted, left);
        left -= taken;
        return taken;
    };

    // What a short row keeps first: strip, gap, swatch, gap, hex, gap; the name gets the rest.
    const auto strip = take (4);
    const auto stripGap = take (12);
    const auto swatch = take (44);
    const auto swatchGap = take (14);
    const auto hex = take (92);
    const auto hexGap = take (14);
    const auto name = left;

    ColourRowLayout layout;
    // Placement runs from left to right, unlike the order in which the widths were taken.
    auto x = inner.getX();
    layout.strip = inner.withX (x).withWidth (strip);
    x += strip + stripGap;
    layout.name = inner.withX (x).withWidth (name);
    x += name + hexGap;
    layout.hex = inner.withX (x).withWidth (hex);
    x += hex + swatchGap;
    layout.swatch = juce::Rectangle<int> (x, inner.getY() + 4, swatch, std::max (0, inner.getHeight() - 8));
    return layout;
}

//==============================================================================
ColorRow::ColorRow (ui::ThemeSettings& themeToUse, ui::ThemeColourRole roleToShow)
    : juce::Button (ui::themeColourRoleDisplayName (roleToShow))
    , theme (themeToUse)
    , role (roleToShow)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The theme calls the row on changes from here on, so the destructor has to remove it again.
    theme.addListener (this);
}

ColorRow::~ColorRow()
{
    theme.removeListener (this);
}

void ColorRow::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    using Role = ui::ThemeColourRole;
    const auto accent = theme.getColour (Role::accent);
    auto base = theme.getColour (Role::modalBackground)
                    .interpolatedWith (theme.getColour (Role::groupSelectorBackground), 0.42f);

    // The two tints add up: a row both hovered and pressed is mixed 8 percent towards the accent
    // and then 14 percent more, about 21 percent in total.
    if (highlighted)
        base = base.interpolatedWith (accent, 0.08f);

    if (down)
        base = base.interpolatedWith (accent, 0.14f);

    const auto body = getLocalBounds().reduced (3, 0);
    g.setColour (base);
    g.fillRect (body);

    g.setColour (theme.getColour (Role::panelBorder).withAlpha (highlighted ? 0.9f : 0.54f));
    g.fillRect (body.getX(), body.getBottom() - 1, body.getWidth(), 1);

    // The top edge reuses the border colour set for the bottom line, including its alpha.
    if (highlighted || down)
        g.fillRect (body.getX(), body.getY(), body.getWidth(), 1);

    // The layout takes the full row size, not the body that is inset by 3 px at each side.
    const auto layout = computeColourRowLayout (getWidth(), getHeight());
    const auto colour = theme.getColour (role);
    g.setColour (colour);
    g.fillRect (layout.strip);
    g.fillRect (layout.swatch);
    // The outline keeps the swatch visible when its colour is close to the row's background.
    g.setColour (theme.getColour (Role::inactiveControlBorder));
    g.drawRect (layout.swatch, 1);

    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawSpacedTextRight (g, ui::colourToHexText (colour), layout.hex, ui::makeUiFont (10.5f), 1.0f);

    g.setColour (theme.getColour (Role::primaryText));
    // The label is the button's name, which the constructor set to the role's display name.
    drawSettingsTextLeft (g, getName(), layout.name, ui::makeUiFont (12.0f, juce::Font::bold));
}

} // namespace qo::desktop
