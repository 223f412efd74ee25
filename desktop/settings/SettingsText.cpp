/*
 * Fits single lines of text into a rectangle and draws them, section titles included. The three
 * aligned functions differ in their justification and share drawFitted: it lowers the font until
 * the widened text fits, then draws it clipped or, if it is still too wide, hands it to
 * ui::drawFittedLine. The colour has to be set before the call.
 */
#include "desktop/settings/SettingsText.h"

#include "ui/text/FittedText.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

namespace
{
    constexpr float widening = 1.06f;
    constexpr float heightStep = 0.5f;

    float widenedLineWidth (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement line;
        // Measured with the same horizontal scale as the drawing; without it a text could pass as
        // fitting and still overrun its area. The range 0, -1 takes in all glyphs, and true counts
        // whitespace.
        line.addLineOfText (font.withHorizontalScale (widening), text, 0.0f, 0.0f);
        return line.getBoundingBox (0, -1, true).getWidth();
    }

    void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                     float minimumScale, juce::Justification justification)
    {
        const auto fitted = fitSettingsFont (font, text, static_cast<float> (area.getWidth()), minimumScale);

        // Still too wide at the smallest type: shortened with an ellipsis, never cut.
        if (ui::isTextLineCut (fitted.withHorizontalScale (widening).getStringWidthFloat (text),
                               static_cast<float> (area.getWidth())))
        {
            // The minimum scale relates to the original font, so that font is passed on, not the
            // reduced one.
            ui::drawFittedLine (g, text, area, font, minimumScale, justification);
            return;
        }

        // Gives the caller back its clip region and font at the end of the function.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.setFont (fitted.withHorizontalScale (widening));
        ui::drawTextLine (g, text, area, justification, false);
    }
} // namespace

juce::Font fitSettingsFont (const juce::Font& font, const juce::String& text, float maximumWidth, float minimumScale)
{
    const auto minimumHeight = font.getHeight() * minimumScale;
    auto fitted = font;

    // The height is tested before the width, so the last step goes unmeasured and may land below
    // the minimum: 12 px at 0.82 has a limit of 9.84 and can run 11.5, 11, 10.5, 10, 9.5. At a
    // scale of 1 the loop doesn't start.
    while (fitted.getHeight() > minimumHeight)
    {
        if (widenedLineWidth (fitted, text) <= maximumWidth)
            break;

        fitted = fitted.withHeight (fitted.getHeight() - heightStep);
    }

    // The font comes back without the widening, which the caller has to add when drawing.
    return fitted;
}

void drawSettingsText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                       float minimumScale)
{
    drawFitted (g, text, area, font, minimumScale, juce::Justification::centred);
}

void drawSettingsTextLeft (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                           const juce::Font& font, float minimumScale)
{
    drawFitted (g, text, area, font, minimumScale, juce::Justification::centredLeft);
}

void drawSettingsTextRight (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                            const juce::Font& font, float minimumScale)
{
    drawFitted (g, text, area, font, minimumScale, juce::Justification::centredRight);
}

void drawSettingsSectionTitle (juce::Graphics& g, const ui::ThemeSettings& theme, const juce::String& text,
                               juce::Rectangle<int> area, int alignment)
{
    g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText));
    const auto font = ui::makeUiFont (10.5f, juce::Font::bold);
    const auto textArea = area.withHeight (std::max (0, area.getHeight() - 5));

    if (alignment == 1)
        drawSettingsText (g, text, textArea, font);
    else if (alignment == 2)
        drawSettingsTextRight (g, text, textArea, font);
    else
        drawSettingsTextLeft (g, text, textArea, font);

    g.setColour (theme.getColour (ui::ThemeColourRole::panelBorder).withMultipliedAlpha (0.54f));
    // An area without height gets no line.
    g.fillRect (area.getX(), area.getBottom() - 1, area.getWidth(), std::min (1, area.getHeight()));
}

} // namespace qo::desktop
