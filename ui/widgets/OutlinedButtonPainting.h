#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::ui
{

/** The body of the modal panels' text buttons: the fill moved 0.12 towards `accent` under the
    mouse and 0.22 further while pressed, a rounded rectangle of radius 6 inset by half a pixel,
    outlined 1 px. Message thread. */
void paintOutlinedButtonBody (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour fill, juce::Colour accent,
                              juce::Colour outline, bool highlighted, bool down);

} // namespace qo::ui
