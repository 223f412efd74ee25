/*
 * Looks up a pad group's colour in a fixed table that is built on the first call.
 */
#include "ui/theme/GroupPalette.h"

#include <array>

namespace qo::ui
{

juce::Colour groupColour (int index) noexcept
{
    static const std::array<juce::Colour, groupPaletteSize> colours{
        juce::Colour (0xff2acfbeu), juce::Colour (0xff619ddeu), juce::Colour (0xff9d84d8u), juce::Colour (0xffd67697u),
        juce::Colour (0xffd6a656u), juce::Colour (0xff94b266u), juce::Colour (0xff7e9eabu), juce::Colour (0xffbe8068u)};

    // Limited before the cast, since a negative index would become a huge unsigned one.
    return colours[static_cast<size_t> (juce::jlimit (0, groupPaletteSize - 1, index))];
}

} // namespace qo::ui
