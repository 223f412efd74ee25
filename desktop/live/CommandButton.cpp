/*
 * Paints a flat button with theme colours fetched at each paint, so a repaint is enough to follow
 * a theme change. The lit state is separate from clicking: a click does not alter it, and the
 * owner sets it through setActive.
 */
#include "desktop/live/CommandButton.h"

#include "ui/text/FittedText.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

using ui::ThemeColourRole;

DesktopLiveWorkspace::CommandButton::CommandButton (const juce::String& label, ui::ThemeSettings& themeToUse)
    : juce::Button (label)
    , theme (themeToUse)
{
    setButtonText (label);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
    // Without this a click could still move the focus to a parent that accepts it.
    setMouseClickGrabsKeyboardFocus (false);
}

void DesktopLiveWorkspace::CommandButton::setActive (bool shouldBeActive)
{
    if (active == shouldBeActive)
        return;

    active = shouldBeActive;
    repaint();
}

void DesktopLiveWorkspace::CommandButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds();
    const auto selectedText = theme.getColour (ThemeColourRole::groupSelectorSelectedText);
    auto background = theme.getColour (ThemeColourRole::groupSelectorBackground);

    if (isEnabled())
    {
        if (highlighted)
            background = background.interpolatedWith (selectedText, 0.08f);

        // The tints stack: hovered and pressed together give 1 - 0.92 * 0.86, about 21 % of the
        // text colour.
        if (down)
            background = background.interpolatedWith (selectedText, 0.14f);
    }

    g.setColour (background);
    g.fillRect (bounds);

    // Limited to the height, so the bar cannot reach above a button less than 3 pixels high.
    const auto bar = std::min (getHeight(), active ? 3 : 1);
    g.setColour (selectedText.withAlpha (active ? 1.0f : 0.16f));
    g.fillRect (bounds.withTop (bounds.getBottom() - bar));

    g.setColour (active ? selectedText : theme.getColour (ThemeColourRole::groupSelectorText));
    ui::drawFittedTextCentred (
        g, getButtonText(), {bounds.getX() + 2, bounds.getY(), std::max (0, bounds.getWidth() - 4), bounds.getHeight()},
        ui::makeUiFont (getWidth() > 45 ? 9.8f : 8.8f, juce::Font::bold), 0.76f);
}

} // namespace qo::desktop
