#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/** A gear outline in the current colour, fitted into the rectangle less 3 px on every side:
    a 16-point star (alternating radii 0.48 and 0.36 of the inner width, first point straight up)
    around a small ring. Draws nothing visible in a rectangle 6 px wide or less. */
void drawGearIcon (juce::Graphics& g, juce::Rectangle<float> area);

} // namespace qo::desktop
