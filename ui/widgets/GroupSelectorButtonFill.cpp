/*
 * Applies the hover and press tints one after the other, so with opaque colours both together move
 * the background 1 - 0.92 x 0.86, about 0.21, towards the text colour.
 */
#include "ui/widgets/GroupSelectorButtonFill.h"

#include "ui/theme/ThemeSettings.h"

namespace qo::ui
{

juce::Colour groupSelectorButtonFill (const ThemeSettings& theme, bool highlighted, bool down)
{
    const auto selectedText = theme.getColour (ThemeColourRole::groupSelectorSelectedText);
    auto fill = theme.getColour (ThemeColourRole::groupSelectorBackground);

    if (highlighted)
        fill = fill.interpolatedWith (selectedText, 0.08f);

    if (down)
        fill = fill.interpolatedWith (selectedText, 0.14f);

    return fill;
}

} // namespace qo::ui
