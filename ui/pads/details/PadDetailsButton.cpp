/*
 * Draws a flat button whose label is sized to the room it has. Each paint takes its fill from
 * padDetailsButtonFill and its font size from fittedFontSize, both worked out from the current
 * state, so nothing has to be recomputed on a resize or theme change. The theme must outlive the
 * button, which stays registered with it until destroyed.
 */
#include "ui/pads/details/PadDetailsButton.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <algorithm>

namespace qo::ui
{

PadDetailsButton::PadDetailsButton (ThemeSettings& themeToUse, const juce::String& buttonText, Look lookToUse)
    : juce::Button (buttonText)
    , theme (themeToUse)
    , look (lookToUse)
{
    setButtonText (buttonText);
    setTooltip (buttonText);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

PadDetailsButton::~PadDetailsButton()
{
    theme.removeListener (this);
}

juce::String PadDetailsButton::shownText() const
{
    // The ellipsis changes what is measured and drawn; the button's text and tooltip keep the real
    // name.
    return look == Look::ellipsis ? juce::String ("...") : getButtonText();
}

float PadDetailsButton::fittedFontSize() const
{
    // The 8 pixels are the 4 that paintButton trims from each side of the text, so the two must
    // change together.
    const auto available = static_cast<float> (std::max (0, getWidth() - 8));
    auto size = getWidth() < 96 ? 10.0f : 11.0f;

    // Measures with the weight and letter spacing paintButton draws with. At 7 the loop ends even
    // if the text is still too wide.
    while (size > 7.0f && spacedTextWidth (makeUiFont (size, juce::Font::bold), shownText(), 1.0f) > available)
        size -= 0.5f;

    return size;
}

juce::Colour padDetailsButtonFill (const ThemeSettings& theme, bool enabled, bool highlighted, bool down)
{
    const auto towards = theme.getColour (ThemeColourRole::groupSelectorSelectedText);
    auto fill = theme.getColour (ThemeColourRole::groupSelectorBackground);

    if (enabled && highlighted)
        fill = fill.interpolatedWith (towards, 0.08f);

    if (enabled && down)
        fill = fill.interpolatedWith (towards, 0.14f);

    return fill;
}

void PadDetailsButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto enabled = isEnabled();
    const auto bounds = getLocalBounds();

    g.fillAll (padDetailsButtonFill (theme, enabled, highlighted, down));

    // At height 0 the line vanishes too, instead of being drawn above the button.
    const auto lineHeight = std::min (1, bounds.getHeight());
    g.setColour (theme.getColour (ThemeColourRole::groupSelectorSelectedText).withAlpha (enabled ? 0.16f : 0.08f));
    g.fillRect (bounds.withTop (bounds.getBottom() - lineHeight));

    g.setColour (theme.getColour (enabled ? ThemeColourRole::groupSelectorText : ThemeColourRole::secondaryText));
    drawSpacedText (g, shownText(), bounds.reduced (4, 0), makeUiFont (fittedFontSize(), juce::Font::bold), 1.0f);
}

void PadDetailsButton::themeChanged()
{
    repaint();
}

} // namespace qo::ui
