/*
 * Paints a flat button from the theme's colours and a few flags kept here. The setters return
 * early when nothing changes and otherwise store the value and ask for a repaint; paintButton
 * looks up every colour anew, so a theme change needs no more than a repaint. The button is
 * registered with the theme from constructor to destructor, so the theme must outlive it.
 */
#include "ui/pads/PadsWorkspaceSelectorButton.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

namespace qo::ui
{

PadsWorkspaceSelectorButton::PadsWorkspaceSelectorButton (ThemeSettings& themeToUse, const juce::String& label,
                                                          int modeToSelect)
    : juce::Button (label)
    , theme (themeToUse)
    , mode (modeToSelect)
{
    setButtonText (label);
    // The title is what accessibility clients announce, so it is set together with the text here
    // and in setLabel.
    setTitle (label);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

PadsWorkspaceSelectorButton::~PadsWorkspaceSelectorButton()
{
    theme.removeListener (this);
}

void PadsWorkspaceSelectorButton::setLabel (const juce::String& label)
{
    if (label == getButtonText())
        return;

    setButtonText (label);
    setTitle (label);
    repaint();
}

void PadsWorkspaceSelectorButton::setSelected (bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;

    selected = shouldBeSelected;
    setDescription (selected ? "Selected" : "");
    repaint();
}

void PadsWorkspaceSelectorButton::setDropHighlighted (bool highlighted)
{
    if (dropHighlighted == highlighted)
        return;

    dropHighlighted = highlighted;
    repaint();
}

void PadsWorkspaceSelectorButton::mouseDown (const juce::MouseEvent& event)
{
    if (onPress)
        onPress();

    juce::Button::mouseDown (event);
}

void PadsWorkspaceSelectorButton::mouseUp (const juce::MouseEvent& event)
{
    if (onRelease)
        onRelease();

    juce::Button::mouseUp (event);
}

void PadsWorkspaceSelectorButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto enabled = isEnabled();
    const auto textColour = theme.getColour (ThemeColourRole::groupSelectorSelectedText);
    auto fill = theme.getColour (ThemeColourRole::groupSelectorBackground);

    if (highlighted && enabled)
        fill = fill.interpolatedWith (textColour, 0.08f);

    if (dropHighlighted && ! selected && enabled)
        fill = fill.interpolatedWith (textColour, 0.14f);

    // The tints stack, as each blends the fill left by the one before: hovered and pressed gives 1
    // - 0.92 x 0.86, about 0.21 of the way to the text colour.
    if (down && enabled)
        fill = fill.interpolatedWith (textColour, 0.14f);

    if (! enabled)
        fill = fill.withAlpha (0.55f);

    g.setColour (fill);
    g.fillRect (getLocalBounds());

    const auto dropShown = dropHighlighted && enabled;
    // Selection wins over a drop highlight, for the height here and for the alpha below.
    const auto barHeight = selected ? 3 : (dropShown ? 2 : 1);
    g.setColour (textColour.withAlpha (selected ? 1.0f : (dropShown ? 0.68f : 0.16f)));
    g.fillRect (getLocalBounds().removeFromBottom (barHeight));

    const auto label = getButtonText();
    // A long label forces 9.5 even on a wide button: 8 characters at width 100 give 9.5, while 5
    // characters give 11.
    const auto size = getWidth() < 72 || label.length() > 7 ? 9.5f : (getWidth() > 87 ? 11.0f : 10.0f);
    g.setColour (
        theme.getColour (selected ? ThemeColourRole::groupSelectorSelectedText : ThemeColourRole::groupSelectorText)
            .withAlpha (enabled ? 1.0f : 0.45f));
    drawSpacedText (g, label, getLocalBounds().reduced (2, 0), makeUiFont (size, juce::Font::bold), 1.0f);
}

} // namespace qo::ui
