/*
 * Gives the overlays a common look and a common way to appear. paintTitledOverlay draws the
 * backdrop through paintOverlayBackdrop and then the title, so a caller draws its own texts
 * afterwards, or the fills would cover them.
 */
#include "desktop/overlays/OverlayPanel.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

void paintOverlayBackdrop (juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> area,
                           juce::Rectangle<int> panel, float dimAlpha, ui::ThemeColourRole dimRole)
{
    using Role = ui::ThemeColourRole;

    g.setColour (theme.getColour (dimRole).withAlpha (dimAlpha));
    g.fillRect (area);

    const auto shape = panel.toFloat();
    g.setColour (theme.getColour (Role::modalBackground));
    g.fillRoundedRectangle (shape, 8.0f);
    g.setColour (theme.getColour (Role::modalBorder));
    // The stroke is centred on its path, so half a pixel inwards keeps it inside the panel: a left
    // edge at 10 gets a line from 10 to 11.
    g.drawRoundedRectangle (shape.reduced (0.5f), 8.0f, 1.0f);
}

void paintTitledOverlay (juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> area,
                         juce::Rectangle<int> panel, float dimAlpha, const juce::String& title,
                         juce::Rectangle<int> titleArea, ui::ThemeColourRole dimRole)
{
    paintOverlayBackdrop (g, theme, area, panel, dimAlpha, dimRole);
    g.setColour (theme.getColour (ui::ThemeColourRole::primaryText));
    ui::drawSpacedTextLeft (g, title, titleArea, ui::makeUiFont (18.0f, juce::Font::bold), overlayTextTracking);
}

void showOverlayInFront (juce::Component& overlay)
{
    overlay.setVisible (true);
    overlay.toFront (true);
    // JUCE calls resized only when the size changes, so showing again at the same size needs this
    // explicit layout.
    overlay.resized();

    // A visible overlay is still not showing while an ancestor is hidden or it is in no window,
    // and it cannot take the focus then.
    if (overlay.isShowing())
        overlay.grabKeyboardFocus();

    overlay.repaint();
}

} // namespace qo::desktop
