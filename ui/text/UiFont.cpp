#include "ui/text/UiFont.h"

namespace qo::ui
{

juce::Font makeUiFont (float height, int styleFlags)
{
    // JUCE 7 has no font options; a plain font with the default sans-serif
    // name picks the same face.
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, styleFlags);
}

} // namespace qo::ui
