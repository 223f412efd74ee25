#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::ui
{

class ThemeSettings;

/** The face of a flat button in the group selector's colours (settings tabs, dropdowns,
    underline buttons): `groupSelectorBackground`, moved 0.08 towards
    `groupSelectorSelectedText` under the mouse and a further 0.14 while pressed. Message
    thread. */
juce::Colour groupSelectorButtonFill (const ThemeSettings& theme, bool highlighted, bool down);

} // namespace qo::ui
