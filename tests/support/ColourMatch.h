#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace qo::test
{

/** Colours equal within `tolerance` in each of red, green and blue (alpha ignored): blends and
    the software renderer round differently by a step or two. */
inline bool nearColour (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

} // namespace qo::test
