/*
 * Draws a bold "X" as a button, picking its colour at each paint from the theme and the mouse
 * state; the LabelFit fixed at construction selects the text routine that fits it into the bounds.
 */
#include "desktop/overlays/OverlayCloseButton.h"

#include "ui/text/FittedText.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"

namespace qo::desktop
{

OverlayCloseButton::OverlayCloseButton (ui::ThemeSettings& themeToUse, const juce::String& name, LabelFit fit)
    : juce::Button (name)
    , theme (themeToUse)
    , labelFit (fit)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

OverlayCloseButton::~OverlayCloseButton()
{
    theme.removeListener (this);
}

void OverlayCloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto accent = theme.getColour (ui::ThemeColourRole::accent);
    auto colour = theme.getColour (ui::ThemeColourRole::primaryText);

    // Pressed is tested first because a button held under the mouse is usually highlighted too.
    // The highlight goes 45 % of the way to the accent: with opaque colours, a channel at 200 and
    // an accent at 100 give about 155.
    if (down)
        colour = accent;
    else if (highlighted)
        colour = colour.interpolatedWith (accent, 0.45f);

    g.setColour (colour);
    const auto font = ui::makeUiFont (18.0f, juce::Font::bold);

    if (labelFit == LabelFit::shrink)
    {
        ui::drawFittedTextCentred (g, "X", getLocalBounds(), font, 0.76f);
        return;
    }

    g.setFont (font);
    ui::drawTextLine (g, "X", getLocalBounds(), juce::Justification::centred, true);
}

} // namespace qo::desktop
