/*
 * Paints a flat caption button whose bottom bar shows whether it is highlighted. The flag changes
 * only through setHighlighted, so a click does not alter it by itself. Colours are read from the
 * theme at each paint, and the theme listener stays registered from constructor to destructor.
 */
#include "desktop/sequencer/DesktopStepsFunctionButton.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <algorithm>

namespace qo::desktop
{

DesktopStepsFunctionButton::DesktopStepsFunctionButton (ui::ThemeSettings& themeToUse, const juce::String& caption)
    : juce::Button (caption)
    , theme (themeToUse)
{
    setButtonText (caption);
    theme.addListener (this);
}

DesktopStepsFunctionButton::~DesktopStepsFunctionButton()
{
    theme.removeListener (this);
}

void DesktopStepsFunctionButton::setHighlighted (bool shouldBeHighlighted)
{
    if (highlighted == shouldBeHighlighted)
        return;

    highlighted = shouldBeHighlighted;
    repaint();
}

void DesktopStepsFunctionButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    using Role = ui::ThemeColourRole;
    const auto selectedText = theme.getColour (Role::groupSelectorSelectedText);
    auto face = theme.getColour (Role::groupSelectorBackground);

    if (isMouseOver || isButtonDown)
        face = face.interpolatedWith (selectedText, 0.08f);
    // Comes on top of the first blend: a pressed button ends about 0.21 of the way to the text
    // colour, since 1 - 0.92 * 0.86 is 0.209.
    if (isButtonDown)
        face = face.interpolatedWith (selectedText, 0.14f);

    g.setColour (face);
    g.fillRect (getLocalBounds());

    // Capped by the height, so a highlighted button 2 px high gets a 2 px bar.
    const auto barHeight = std::min (highlighted ? 3 : 1, getHeight());
    g.setColour (selectedText.withAlpha (highlighted ? 1.0f : 0.16f));
    g.fillRect (0, getHeight() - barHeight, getWidth(), barHeight);

    g.setColour (highlighted ? selectedText : theme.getColour (Role::groupSelectorText));
    ui::drawSpacedText (g, getButtonText(), getLocalBounds().withTrimmedLeft (2).withTrimmedRight (2),
                        ui::makeUiFont (10.0f, juce::Font::bold), 1.0f);
}

} // namespace qo::desktop
