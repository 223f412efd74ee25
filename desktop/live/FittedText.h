#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/*
    Single-line labels that shrink to fit: the font loses 0.5 px of height at
    a time while the text, measured at horizontal scale 1.06, is at least as
    wide as the target and the font is still above the given share of its
    starting height. The text is then drawn at that scale, clipped to its
    area, never shortened with an ellipsis. Message thread (or any thread
    drawing into its own image).
*/

juce::Font fitFontToWidth (const juce::Font& font, const juce::String& text, float targetWidth, float smallestFraction);

/** Fitted to the area's width, drawn with the given justification. */
void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                     float smallestFraction, juce::Justification justification);

/** Centred in the area. */
void drawFittedTextCentred (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                            const juce::Font& font, float smallestFraction);

/** Left-aligned and vertically centred in the area. */
void drawFittedTextLeft (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                         float smallestFraction);

} // namespace qo::desktop
