#pragma once

#include "ui/theme/ThemeColourRole.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/** The shared look of the full-window overlays: the whole area dimmed with `dimRole`
    (`appBackground` for window overlays, the page's background for page overlays) at
    `dimAlpha`, then the panel filled with `modalBackground` and outlined with `modalBorder`
    (corner radius 8, line width 1). Message thread, while painting. */
void paintOverlayBackdrop (juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> area,
                           juce::Rectangle<int> panel, float dimAlpha,
                           ui::ThemeColourRole dimRole = ui::ThemeColourRole::appBackground);

/** The backdrop above, then `title` in `primaryText`, UI font 18 bold, left-aligned and
    vertically centred in `titleArea`. */
void paintTitledOverlay (juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> area,
                         juce::Rectangle<int> panel, float dimAlpha, const juce::String& title,
                         juce::Rectangle<int> titleArea,
                         ui::ThemeColourRole dimRole = ui::ThemeColourRole::appBackground);

/** Shows a full-window overlay in front of its siblings, lays it out and gives it the keys
    (Escape answers it) while it shows. */
void showOverlayInFront (juce::Component& overlay);

/** Letter spacing of the overlays' texts: the UI font stretched horizontally by 1.06. */
inline constexpr float overlayTextTracking = 1.0f;

} // namespace qo::desktop
