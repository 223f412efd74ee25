/*
 * Turns tracking into a horizontal font scale and measures text at that scale, which replaces any
 * scale the passed font already had.
 */
#include "ui/text/SpacedTextMetrics.h"

#include <algorithm>

namespace qo::ui
{

float spacedTextHorizontalScale (float tracking) noexcept
{
    return 1.0f + std::min (std::max (0.06f * tracking, 0.0f), 0.24f);
}

float spacedTextWidth (const juce::Font& font, const juce::String& text, float tracking)
{
    return font.withHorizontalScale (spacedTextHorizontalScale (tracking)).getStringWidthFloat (text);
}

} // namespace qo::ui
