/*
 * Draws letter-spaced labels on one line or wrapped over several. The three aligned forms differ
 * only in justification and share one helper, which falls back to fitted text when a line would
 * lose glyphs. Wrapping collects words into a line and draws each finished line through the
 * left-aligned form.
 */
#include "ui/text/UiText.h"

#include "ui/text/FittedText.h"
#include "ui/text/TextLine.h"

#include <algorithm>

namespace qo::ui
{

namespace
{

    // How far a label too wide for its box may shrink before it is shortened.
    constexpr float smallestFittedFraction = 0.76f;

    void drawSpacedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                         float tracking, juce::Justification justification)
    {
        const auto spaced = font.withHorizontalScale (spacedTextHorizontalScale (tracking));

        // Never a silent cut: a label JUCE would lose glyphs of gets smaller type, then an
        // ellipsis.
        if (isTextLineCut (spaced.getStringWidthFloat (text), static_cast<float> (area.getWidth())))
        {
            // Takes the unscaled font, because the fitted line applies a horizontal scale of its
            // own.
            drawFittedLine (g, text, area, font, smallestFittedFraction, justification);
            return;
        }

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.setFont (spaced);
        drawTextLine (g, text, area, justification, false);
    }

} // namespace

void drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                     float tracking)
{
    drawSpacedLine (g, text, area, font, tracking, juce::Justification::centred);
}

void drawSpacedTextLeft (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                         float tracking)
{
    drawSpacedLine (g, text, area, font, tracking, juce::Justification::centredLeft);
}

void drawSpacedTextRight (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                          const juce::Font& font, float tracking)
{
    drawSpacedLine (g, text, area, font, tracking, juce::Justification::centredRight);
}

void drawWrappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                      float tracking, float lineHeightFactor)
{
    juce::Graphics::ScopedSaveState state (g);
    // Bounds a last line that starts inside the area but runs past its bottom.
    g.reduceClipRegion (area);

    juce::StringArray words;
    words.addTokens (text, " \t\r\n", {});
    words.removeEmptyStrings();

    // At least 1, so `y` moves down with every line drawn.
    const auto lineHeight = std::max (1, juce::roundToInt (font.getHeight() * lineHeightFactor));
    auto y = area.getY();
    juce::String line;

    const auto drawLine = [&]
    {
        drawSpacedTextLeft (g, line, {area.getX(), y, area.getWidth(), lineHeight}, font, tracking);
        line.clear();
        y += lineHeight;
    };

    for (const auto& word : words)
    {
        // A line is drawn only when the next word would overflow it, and never while empty, so an
        // overlong word still gets its own line. Once `y` reaches the bottom, the remaining words
        // just collect in `line` and the final test drops them.
        if (line.isNotEmpty() &&
            spacedTextWidth (font, line + " " + word, tracking) > static_cast<float> (area.getWidth()) &&
            y < area.getBottom())
        {
            drawLine();
        }

        line += line.isEmpty() ? word : " " + word;
    }

    if (line.isNotEmpty() && y < area.getBottom())
        drawLine();
}

juce::String barCountText (int bars)
{
    // Only exactly 1 is singular, so 0 gives "0 BARS".
    return juce::String (bars) + (bars == 1 ? " BAR" : " BARS");
}

} // namespace qo::ui
