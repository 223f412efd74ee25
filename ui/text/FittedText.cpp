#include "ui/text/FittedText.h"

#include "ui/text/UiText.h"

namespace qo::ui
{
namespace
{
    constexpr float labelTracking = 1.0f; // horizontal scale 1.06

    /** Whether cutting before `index` would split a number: a digit on both sides, or a
        decimal point or comma between digits on one side. */
    bool cutSplitsNumber (const juce::String& text, int index)
    {
        const auto digitAt = [&text] (int i)
        { return i >= 0 && i < text.length() && juce::CharacterFunctions::isDigit (text[i]); };
        const auto separatorAt = [&text] (int i)
        { return i >= 0 && i < text.length() && (text[i] == '.' || text[i] == ','); };

        if (digitAt (index - 1) && digitAt (index))
            return true;

        // "1|.5" and "1.|5" both cut the number 1.5.
        return (digitAt (index - 1) && separatorAt (index) && digitAt (index + 1)) ||
               (separatorAt (index - 1) && digitAt (index - 2) && digitAt (index));
    }
} // namespace

juce::Font fitFontToWidth (const juce::Font& font, const juce::String& text, float targetWidth, float smallestFraction)
{
    const auto smallest = font.getHeight() * smallestFraction;
    auto fitted = font;

    while (spacedTextWidth (fitted, text, labelTracking) >= targetWidth && fitted.getHeight() > smallest)
        fitted = fitted.withHeight (fitted.getHeight() - 0.5f);

    return fitted;
}

void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                     float smallestFraction, juce::Justification justification)
{
    const auto fitted = fitFontToWidth (font, text, static_cast<float> (area.getWidth()), smallestFraction);
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    g.setFont (fitted.withHorizontalScale (spacedTextHorizontalScale (labelTracking)));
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

FittedLine fitTextToWidth (const juce::Font& font, const juce::String& text, float targetWidth, float smallestFraction)
{
    FittedLine line{fitFontToWidth (font, text, targetWidth, smallestFraction), text, false};

    // Shrinking stops at a text as wide as the target; drawn, that text still fits whole.
    if (spacedTextWidth (line.font, text, labelTracking) <= targetWidth)
        return line;

    line.shortened = true;

    for (auto keep = text.length() - 1; keep > 0; --keep)
    {
        if (cutSplitsNumber (text, keep))
            continue;

        const auto candidate = text.substring (0, keep).trimEnd() + fittedTextEllipsis;

        if (spacedTextWidth (line.font, candidate, labelTracking) <= targetWidth)
        {
            line.text = candidate;
            return line;
        }
    }

    line.text = spacedTextWidth (line.font, fittedTextEllipsis, labelTracking) <= targetWidth ? fittedTextEllipsis
                                                                                              : juce::String();
    return line;
}

void drawFittedLine (juce::Graphics& g, const FittedLine& line, juce::Rectangle<int> area,
                     juce::Justification justification)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    g.setFont (line.font.withHorizontalScale (spacedTextHorizontalScale (labelTracking)));
    g.drawText (line.text, area, justification, false);
}

void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                     float smallestFraction, juce::Justification justification)
{
    drawFittedLine (g, fitTextToWidth (font, text, static_cast<float> (area.getWidth()), smallestFraction), area,
                    justification);
}

} // namespace qo::ui
