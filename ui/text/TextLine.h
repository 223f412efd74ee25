#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::ui
{

/**
    The one place the interface hands a line of text to JUCE. `drawTextLine` draws it exactly
    as `juce::Graphics::drawText` does: one line, justified in the area, in the context's font;
    a text too wide is cut at the area's edge, or ends in JUCE's ellipsis with `useEllipsis`.
    Every label routine of ui/text ends here, and so do the pages' own short texts, so a check
    of the running program sees every line the interface draws.

    That check installs an observer: a function told of each non-empty line drawn where the
    context's clip region meets its area (JUCE draws nothing elsewhere), with the width the
    line takes in the context's font and the area it was given. It is installed before the
    first paint and cleared after the last (the tests' hook of the application); it is called
    on whichever thread paints (the message thread, or a worker drawing into its own image),
    so it must be safe to call from several threads. Without an observer nothing is measured.
*/
struct DrawnTextLine
{
    const juce::String& text;
    /** The line's width in the context's font, horizontal scale and kerning included. */
    float width = 0.0f;
    juce::Rectangle<float> area;
    bool useEllipsis = false;
};

using DrawnTextObserver = void (*) (const DrawnTextLine&);

/** Installs the observer (null removes it). Any thread. */
void setDrawnTextObserver (DrawnTextObserver observer) noexcept;

/** Whether a line `width` wide loses glyphs in an area `areaWidth` wide: JUCE keeps a glyph
    that ends at most 1 px past the area's edge. */
bool isTextLineCut (float width, float areaWidth) noexcept;

void drawTextLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                   juce::Justification justification, bool useEllipsis = false);

void drawTextLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, bool useEllipsis = false);

} // namespace qo::ui
