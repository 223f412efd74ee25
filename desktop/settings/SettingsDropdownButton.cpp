/*
 * Keeps a dropdown field's label, value, detail and open mark, and paints them. The setters store
 * their text, rebuild the accessible title where it is affected and ask for a repaint; painting
 * reads the stored state and the theme's colours. The open mark is set by the owner before the
 * menu shows and cleared by the callback made here, which may run after the button is gone.
 */
#include "desktop/settings/SettingsDropdownButton.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/GroupSelectorButtonFill.h"

#include <algorithm>

namespace qo::desktop
{

SettingsDropdownButton::SettingsDropdownButton (ui::ThemeSettings& themeToUse, const juce::String& label)
    : juce::Button (label)
    , theme (themeToUse)
    , labelText (label)
{
    // `valueText` already holds its default from the class here, so the title reads "<label>: NOT
    // SET" until the first `setValue`.
    setTitle (labelText + ": " + valueText);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

SettingsDropdownButton::~SettingsDropdownButton()
{
    theme.removeListener (this);
}

void SettingsDropdownButton::setValue (const juce::String& value, const juce::String& detail)
{
    // The replacement text is stored, so `getValueText` and the title also give "NOT SET" for an
    // empty value.
    valueText = value.isEmpty() ? juce::String (notSetText) : value;
    detailText = detail;
    setTitle (labelText + ": " + valueText);
    repaint();
}

void SettingsDropdownButton::setLabel (const juce::String& label)
{
    const auto trimmed = label.trim();

    // A blank caption keeps the old label, so the field never loses its caption through this
    // method.
    if (trimmed.isEmpty() || trimmed == labelText)
        return;

    labelText = trimmed;
    setName (labelText);
    setTitle (labelText + ": " + valueText);
    repaint();
}

void SettingsDropdownButton::setTracking (float trackingToUse)
{
    tracking = trackingToUse;
    repaint();
}

void SettingsDropdownButton::menuOpened()
{
    menuOpen = true;
    repaint();
}

std::function<void()> SettingsDropdownButton::makeMenuDismissCallback (SettingsDropdownButton& button)
{
    return [safe = juce::Component::SafePointer<SettingsDropdownButton> (&button)]
    {
        // The safe pointer turns null when the button is deleted, so it has to be tested before
        // the mark. With the mark already clear, a second call repaints nothing.
        if (safe != nullptr && safe->menuOpen)
        {
            safe->menuOpen = false;
            safe->repaint();
        }
    };
}

int SettingsDropdownButton::arrowColumnWidth (int width, int height) noexcept
{
    // At 60 px height, a width of 400 wants 80 but is held to 60, a square; a width of 150 gives
    // 38; a width of 30 gives 30, so the column never exceeds the button.
    return std::max (0, std::min ({std::max (38, width / 5), height, width}));
}

void SettingsDropdownButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    using Role = ui::ThemeColourRole;
    const auto selectedText = theme.getColour (Role::groupSelectorSelectedText);
    const auto w = getWidth();
    const auto h = getHeight();
    g.setColour (ui::groupSelectorButtonFill (theme, highlighted, down));
    g.fillRect (getLocalBounds());

    const auto arrowWidth = arrowColumnWidth (w, h);
    const auto dividerX = w - arrowWidth;
    g.setColour (selectedText.withMultipliedAlpha (highlighted || down ? 0.45f : 0.18f));
    // The line is 2 px under the mouse or while pressed, else 1, and never taller than the button.
    const auto bottomLine = std::min (highlighted || down ? 2 : 1, h);
    g.fillRect (0, h - bottomLine, w, bottomLine);

    if (arrowWidth > 0)
        g.fillRect (dividerX, 0, 1, h);

    const auto arrowArea = juce::Rectangle<int> (dividerX + 1, 0, std::max (0, arrowWidth - 1), h);
    // The text starts at x 14 and ends 24 px before the divider. At a height of 60 it is 46 high:
    // 20 for the label row and 26 for the value.
    const auto textArea = juce::Rectangle<int> (14, 7, std::max (0, dividerX - 28 - 10), std::max (0, h - 14));
    const auto labelRow = textArea.withHeight (std::min (textArea.getHeight(), 20));
    const auto valueRow = textArea.withTrimmedTop (labelRow.getHeight());
    const auto spacing = tracking > 0.0f ? tracking : 1.0f;

    g.setColour (theme.getColour (Role::groupSelectorText));
    ui::drawSpacedTextLeft (g, labelText, labelRow, ui::makeUiFont (10.5f, juce::Font::bold), spacing);

    if (detailText.isNotEmpty())
        ui::drawSpacedTextRight (g, detailText, labelRow, ui::makeUiFont (10.5f), spacing);

    const auto valueFont = ui::makeUiFont (13.0f, juce::Font::bold);
    g.setColour (selectedText);
    ui::drawSpacedTextLeft (g, valueText, valueRow, valueFont, spacing);
    ui::drawSpacedText (g, menuOpen ? "v" : "^", arrowArea, valueFont, spacing);
}

} // namespace qo::desktop
