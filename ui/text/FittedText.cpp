/*
 * Fits labels into a width or a small area and draws them. The fitting functions first shrink the
 * font in half-pixel steps; only when the smallest font is still too wide do they shorten the text
 * or break it in two. The drawing functions then take the fitted font and text, clip to the area
 * and hand each line to `drawTextLine`. Apart from the first test in `drawSpacedLabelFitted`,
 * measuring and drawing share one tracking value, so a width that was measured as fitting is the
 * width that gets drawn.
 */
#include "ui/text/FittedText.h"

#include "ui/text/SpacedTextMetrics.h"
#include "ui/text/TextLine.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace qo::ui
{
namespace
{
    constexpr float labelTracking = 1.0f; // horizontal scale 1.06

    /** Whether cutting before `index` would split a number: a digit on both sides, or a
        decimal point or comma between digits on one side. */
    bool cutSplitsNumber (const juce::String& text, int index)
    {
        // Both lambdas accept indices outside the text and answer false, so the checks below can
        // look two characters back and one ahead without bounds tests of their own.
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

// Shrinks step by step and measures again each time. The height is tested before a step, so the
// last step may land just under the limit: 12 px with a fraction of 0.76 has a limit of 9.12, and
// 9.5 may still drop to 9.0. A text exactly as wide as the target also shrinks.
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

    // This test allows 1 px of overhang, which `fitTextToWidth` does not. At the smallest font, a
    // 50.6 px text in a 50 px area is drawn whole here, while one of 51.2 px is passed on to be
    // shortened.
    if (isTextLineCut (spacedTextWidth (fitted, text, labelTracking), static_cast<float> (area.getWidth())))
    {
        drawFittedLine (g, text, area, font, smallestFraction, justification);
        return;
    }

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    g.setFont (fitted.withHorizontalScale (spacedTextHorizontalScale (labelTracking)));
    drawTextLine (g, text, area, justification, false);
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

    // Tries the longest start first, so the first candidate that fits is the answer. For "VEL
    // 102", cuts at 6 and 5 fall inside the number and are skipped; the cut at 4 leaves "VEL ",
    // which is trimmed before the ellipsis is added.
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

    // Reached when no cut fits or every cut would split a number, as with "102".
    line.text = spacedTextWidth (line.font, fittedTextEllipsis, labelTracking) <= targetWidth ? fittedTextEllipsis
                                                                                              : juce::String();
    return line;
}

void drawFittedLine (juce::Graphics& g, const FittedLine& line, juce::Rectangle<int> area,
                     juce::Justification justification)
{
    // The saved state confines the clip and the font to this call, so the caller's context is
    // unchanged afterwards.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    g.setFont (line.font.withHorizontalScale (spacedTextHorizontalScale (labelTracking)));
    drawTextLine (g, line.text, area, justification, false);
}

void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                     float smallestFraction, juce::Justification justification)
{
    drawFittedLine (g, fitTextToWidth (font, text, static_cast<float> (area.getWidth()), smallestFraction), area,
                    justification);
}

void drawSpacedLabelFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                            const juce::Font& font, float tracking, float smallestFraction,
                            juce::Justification justification)
{
    // Measured with the caller's tracking, but the fallback uses the label tracking, which may be
    // narrower. A text 80 px wide unscaled, with tracking 4 in a 90 px area, measures 99.2 px here
    // and 84.8 px there, so it keeps its full size.
    if (spacedTextWidth (font, text, tracking) > static_cast<float> (area.getWidth()))
    {
        drawFittedLine (g, text, area, font, smallestFraction, justification);
        return;
    }

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    g.setFont (font.withHorizontalScale (spacedTextHorizontalScale (tracking)));
    drawTextLine (g, text, area, justification, false);
}

// Tries one line, then every two-line break, and keeps the shortened line as the last resort. The
// one-line result is accepted on width alone; the area's height counts only for two lines.
FittedLabel fitLabelToArea (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                            float smallestFraction)
{
    const auto oneLine = fitTextToWidth (font, text, area.getWidth(), smallestFraction);

    if (! oneLine.shortened)
        return {oneLine.font, oneLine.text, juce::StringArray (oneLine.text), false};

    const auto smallest = font.getHeight() * smallestFraction;
    const auto fitsTwoLines = [&] (const juce::Font& f, const juce::String& first, const juce::String& second)
    {
        return f.getHeight() * 2.0f <= area.getHeight() &&
               spacedTextWidth (f, first, labelTracking) <= area.getWidth() &&
               spacedTextWidth (f, second, labelTracking) <= area.getWidth();
    };

    // The largest font any break allows; between breaks that allow the same font, the one
    // whose wider line is narrower.
    std::optional<FittedLabel> best;
    auto bestWidth = 0.0f;

    for (auto space = text.indexOfChar (' '); space >= 0; space = text.indexOfChar (space + 1, ' '))
    {
        const auto first = text.substring (0, space).trim();
        const auto second = text.substring (space + 1).trim();

        // A space at the start or end of the text leaves one half empty, which is no real break.
        if (first.isEmpty() || second.isEmpty())
            continue;

        auto fitted = font;

        while (! fitsTwoLines (fitted, first, second) && fitted.getHeight() > smallest)
            fitted = fitted.withHeight (fitted.getHeight() - 0.5f);

        // The loop also ends when the font reaches its limit, so the fit has to be tested again.
        if (! fitsTwoLines (fitted, first, second))
            continue;

        const auto width =
            std::max (spacedTextWidth (fitted, first, labelTracking), spacedTextWidth (fitted, second, labelTracking));

        // Heights can be compared exactly because every break starts from the same font and takes
        // the same steps. In "C MAJ SUS2", if both breaks allow the same height, "C MAJ" over
        // "SUS2" wins over "C" over "MAJ SUS2". On a full tie the earlier break stays.
        if (! best || fitted.getHeight() > best->font.getHeight() ||
            (fitted.getHeight() == best->font.getHeight() && width < bestWidth))
        {
            juce::StringArray lines;
            lines.add (first);
            lines.add (second);
            best = FittedLabel{fitted, text, lines, false};
            bestWidth = width;
        }
    }

    if (best)
        return *best;

    return {oneLine.font, oneLine.text, juce::StringArray (oneLine.text), true};
}

void drawFittedLabel (juce::Graphics& g, const FittedLabel& label, juce::Rectangle<int> area,
                      juce::Justification justification)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    g.setFont (label.font.withHorizontalScale (spacedTextHorizontalScale (labelTracking)));

    if (label.lines.size() <= 1)
    {
        drawTextLine (g, label.text, area, justification, false);
        return;
    }

    // Rounded up so that each band is at least as high as the font: 10.5 px gives bands of 11 and
    // a block of 22.
    const auto lineHeight = juce::roundToInt (std::ceil (label.font.getHeight()));
    const auto block = justification.appliedToRectangle (
        juce::Rectangle<int> (area.getWidth(), lineHeight * label.lines.size()), area);
    // The vertical part of the justification has already placed the block, so within its band each
    // line keeps only the horizontal part.
    const auto lineJustification =
        juce::Justification (justification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred);

    for (int index = 0; index < label.lines.size(); ++index)
        drawTextLine (g, label.lines[index], block.withY (block.getY() + index * lineHeight).withHeight (lineHeight),
                      lineJustification, false);
}

} // namespace qo::ui
