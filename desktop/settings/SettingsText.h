#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::ui
{
class ThemeSettings;
}

/*
    How the settings modal, its overlays and its widgets draw their texts:
    one line, widened by 1.06, clipped to its rectangle and never shortened
    with an ellipsis; a text too wide for its rectangle is first drawn
    smaller, in steps of 0.5 px, down to a minimum share of its height (every
    caller passes 0.82). Message thread, or any thread drawing into its own
    image.
*/
namespace qo::desktop
{

/** The minimum scale every settings text is fitted with. */
inline constexpr float settingsTextMinimumScale = 0.82f;

/** The font, 0.5 px lower at a time while the text (widened by 1.06) is wider than
    `maximumWidth` and the height stays above `font height x minimumScale`: a text that never
    fits ends at the first step not above that minimum (10.5 px ends at 8.5 px). */
juce::Font fitSettingsFont (const juce::Font& font, const juce::String& text, float maximumWidth,
                            float minimumScale = settingsTextMinimumScale);

/** Fitted to the rectangle's width, then drawn centred (`Left`: centred-left, `Right`:
    centred-right) in the current colour. */
void drawSettingsText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                       float minimumScale = settingsTextMinimumScale);
void drawSettingsTextLeft (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                           const juce::Font& font, float minimumScale = settingsTextMinimumScale);
void drawSettingsTextRight (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                            const juce::Font& font, float minimumScale = settingsTextMinimumScale);

/** A section title: `secondaryText`, 10.5 bold, in the rectangle less its bottom 5 px, left
    (alignment 0 and anything else), centred (1) or right (2); then a 1 px `panelBorder` line
    at alpha 0.54 along the rectangle's bottom. */
void drawSettingsSectionTitle (juce::Graphics& g, const ui::ThemeSettings& theme, const juce::String& text,
                               juce::Rectangle<int> area, int alignment = 0);

} // namespace qo::desktop
