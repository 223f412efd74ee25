#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::ui
{

/** The number of pad groups, each with its fixed colour. */
inline constexpr int groupPaletteSize = 8;

/**
    The fixed colour of a pad group, the one colour set the theme does not
    own (the song timeline paints group lanes with it, the pads page marks
    groups with it). The index is limited to 0..7 first: negative values give
    group 0, values above 7 give group 7. Allocates nothing.
*/
juce::Colour groupColour (int index) noexcept;

} // namespace qo::ui
