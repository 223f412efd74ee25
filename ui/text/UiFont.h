#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::ui
{

/**
    The one font of the interface: the default sans-serif face (DejaVu Sans
    on Linux) at the given height with the given style flags
    (`juce::Font::bold` 1, `juce::Font::italic` 2, `juce::Font::underlined` 4).
    Every label, caption and value of the interface is drawn in a font made
    here, so a change of face is made in one place. JUCE keeps the height
    within 0.1..10000. Message thread.
*/
juce::Font makeUiFont (float height, int styleFlags = juce::Font::plain);

} // namespace qo::ui
