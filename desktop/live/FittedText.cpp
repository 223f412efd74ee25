/*
 * Shrinks a font until one line of text fits, then draws that line clipped to its area. Measuring
 * and drawing share labelTracking, so changing it in one place alone would make the fit wrong.
 */
#include "desktop/live/FittedText.h"

#include "ui/text/UiText.h"

namespace qo::desktop
{
namespace
{
    constexpr float labelTracking = 1.0f; // horizontal scale 1.06
}

juce::Font fitFontToWidth (const juce::Font& font, const juce::String& text, float targetWidth, float smallestFraction)
{
    // The limit is tested before each step, so the result can end just below it: 12 px at 0.76
    // gives 9.12, and 9.5 still steps down to 9.0. Text too wide even then is returned unfitted.
    const auto smallest = font.getHeight() * smallestFraction;
    auto fitted = font;

    while (ui::spacedTextWidth (fitted, text, labelTracking) >= targetWidth && fitted.getHeight() > smallest)
        fitted = fitted.withHeight (fitted.getHeight() - 0.5f);

    return fitted;
}

void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                     float smallestFraction, juce::Justification justification)
{
    const auto fitted = fitFontToWidth (font, text, static_cast<float> (area.getWidth()), smallestFraction);
    // Restores the caller's clip and font on return.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    // The fitted font comes back without the horizontal scale, so it is applied here.
    g.setFont (fitted.withHorizontalScale (ui::spacedTextHorizontalScale (labelTracking)));
    g.drawText (text, area, justification, false);
}

void drawFittedTextCentred (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                            const juce::Font& font, float smallestFraction)
{
    drawFittedText (g, text, area, font, smallestFraction, juce::Justification::centred);
}

void drawFittedTextLeft (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                         float smallestFraction)
{
    drawFittedText (g, text, area, font, smallestFraction, juce::Justification::centredLeft);
}

} // namespace qo::desktop
