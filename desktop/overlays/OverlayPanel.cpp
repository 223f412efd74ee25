#include "desktop/overlays/OverlayPanel.h"

#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

void paintOverlayBackdrop (juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> area,
                           juce::Rectangle<int> panel, float dimAlpha)
{
    using Role = ui::ThemeColourRole;

    g.setColour (theme.getColour (Role::appBackground).withAlpha (dimAlpha));
    g.fillRect (area);

    const auto shape = panel.toFloat();
    g.setColour (theme.getColour (Role::modalBackground));
    g.fillRoundedRectangle (shape, 8.0f);
    g.setColour (theme.getColour (Role::modalBorder));
    g.drawRoundedRectangle (shape.reduced (0.5f), 8.0f, 1.0f);
}

} // namespace qo::desktop
