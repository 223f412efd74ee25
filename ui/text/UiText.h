#pragma once

#include "ui/text/SpacedTextMetrics.h"

#include <juce_graphics/juce_graphics.h>

namespace qo::ui
{

/**
    Letter-spaced text, as every label of the interface is drawn. Text is
    widened horizontally by 1 + min(max(0.06 x tracking, 0), 0.24) (tracking
    1.0 gives 1.06, 4 or more gives 1.24, negative gives 1.0); one too wide
    is fitted as `drawFittedLine` fits it (down to 0.76, then an ellipsis),
    never cut. Stateless; message thread (or any thread into its own image).
*/

/** One line, centred in the area, clipped to it. */
void drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                     float tracking);

/** One line, left-aligned and vertically centred in the area, clipped to it. */
void drawSpacedTextLeft (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                         float tracking);

/** One line, right-aligned and vertically centred in the area, clipped to it. */
void drawSpacedTextRight (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                          const juce::Font& font, float tracking);

/**
    Word-wrapped text for the message overlays. Words are split at spaces,
    tabs and line breaks (line breaks in the text are not kept); each line is
    drawn left-aligned with `drawSpacedTextLeft` in a band of
    round(font height x lineHeightFactor) pixels (at least 1). Lines that
    would start at or below the area's bottom are dropped; a word wider than
    the area gets a line of its own and is fitted.
*/
void drawWrappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                      float tracking, float lineHeightFactor);

/** A count of bars as the cards and blocks show it: "1 BAR", "2 BARS". */
juce::String barCountText (int bars);

} // namespace qo::ui
