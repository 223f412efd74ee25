#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/** The shared look of the full-window overlays: the whole area dimmed with `appBackground` at
    `dimAlpha`, then the panel filled with `modalBackground` and outlined with `modalBorder`
    (corner radius 8, line width 1). Message thread, while painting. */
void paintOverlayBackdrop (juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> area,
                           juce::Rectangle<int> panel, float dimAlpha);

/** Letter spacing of the overlays' texts: the UI font stretched horizontally by 1.06. */
inline constexpr float overlayTextTracking = 1.0f;

} // namespace qo::desktop
