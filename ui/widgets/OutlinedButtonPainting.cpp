/*
 * Fills the body and strokes its outline on top; with opaque colours, hover and press together
 * move the fill 1 - 0.88 x 0.78, about 0.31, towards the accent.
 */
#include "ui/widgets/OutlinedButtonPainting.h"

namespace qo::ui
{

void paintOutlinedButtonBody (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour fill, juce::Colour accent,
                              juce::Colour outline, bool highlighted, bool down)
{
    if (highlighted)
        fill = fill.interpolatedWith (accent, 0.12f);

    if (down)
        fill = fill.interpolatedWith (accent, 0.22f);

    // The inset keeps the centred 1 px stroke within the bounds.
    const auto area = bounds.toFloat().reduced (0.5f);
    g.setColour (fill);
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (area, 6.0f, 1.0f);
}

} // namespace qo::ui
