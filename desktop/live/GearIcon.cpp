/*
 * Strokes a closed zigzag path and a ring around one shared centre, using whatever colour the
 * caller has set.
 */
#include "desktop/live/GearIcon.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

void drawGearIcon (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto width = std::max (0.0f, area.getWidth() - 6.0f);
    const auto height = std::max (0.0f, area.getHeight() - 6.0f);
    const juce::Point<float> centre (area.getX() + 3.0f + width / 2.0f, area.getY() + 3.0f + height / 2.0f);

    juce::Path teeth;

    for (int i = 0; i < 16; ++i)
    {
        // The quarter turn subtracted puts point 0 at the top, as y grows downwards.
        const auto angle =
            static_cast<float> (i) * juce::MathConstants<float>::twoPi / 16.0f - juce::MathConstants<float>::halfPi;
        // Even points are tips and odd ones valleys. Both radii follow the width alone: 14 px
        // inside gives 6.72 and 5.04.
        const auto radius = width * (i % 2 == 0 ? 0.48f : 0.36f);
        const juce::Point<float> point (centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle));

        if (i == 0)
            teeth.startNewSubPath (point);
        else
            teeth.lineTo (point);
    }

    teeth.closeSubPath();
    g.strokePath (teeth, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.drawEllipse (juce::Rectangle<float> (width * 0.34f, height * 0.34f).withCentre (centre), 1.2f);
}

} // namespace qo::desktop
