#pragma once

#include <juce_graphics/juce_graphics.h>

/*
    How far letter spacing widens a label, shared by the spaced and the fitted text routines:
    horizontally by 1 + min(max(0.06 x tracking, 0), 0.24) (tracking 1.0 gives 1.06, 4 or more
    gives 1.24, negative gives 1.0). Stateless; any thread.
*/
namespace qo::ui
{

float spacedTextHorizontalScale (float tracking) noexcept;

/** The width of the text on one line, spaces included, in the font widened as
    `drawSpacedText` widens it. */
float spacedTextWidth (const juce::Font& font, const juce::String& text, float tracking);

} // namespace qo::ui
