/*
 * Draws one vertical line at fraction times the component's width; fraction and hasFile are plain
 * public fields, so whoever changes them must also ask for a repaint.
 */
#include "desktop/browser/DesktopBrowserSamplePreviewPlayhead.h"

#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

DesktopBrowserSamplePreviewPlayhead::DesktopBrowserSamplePreviewPlayhead (const ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    setInterceptsMouseClicks (false, false);
}

void DesktopBrowserSamplePreviewPlayhead::paint (juce::Graphics& g)
{
    if (! hasFile || getWidth() <= 0)
        return;

    const auto x = static_cast<float> (fraction * getWidth());
    g.setColour (theme.getColour (ui::ThemeColourRole::groupSelectorSelectedText));
    g.drawLine (x, 0.0f, x, static_cast<float> (getHeight()), 1.6f);
}

} // namespace qo::desktop
