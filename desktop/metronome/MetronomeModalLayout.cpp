/*
 * Turns the metronome window's size into the rectangles and knob shapes that it draws. The window
 * layout is computed first; its choice boxes and knob columns are the input of the two finer
 * layouts, and the angle and point functions place a level on a knob's circle. Nothing is stored,
 * so equal input gives equal output.
 */
#include "desktop/metronome/MetronomeModalLayout.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

namespace
{
    juce::Rectangle<int> metronomeRect (int x, int y, int width, int height)
    {
        return {x, y, std::max (0, width), std::max (0, height)};
    }

    // NaN fails the comparison and becomes 0, like a negative level.
    float clampKnobLevel (float level) noexcept
    {
        return level > 0.0f ? std::min (level, 1.0f) : 0.0f;
    }
} // namespace

MetronomeModalLayout computeMetronomeModalLayout (int width, int height)
{
    const auto w = std::max (0, width);
    const auto h = std::max (0, height);
    MetronomeModalLayout layout;
    layout.header = computeFloatingHeaderLayout (w, h);

    // Height is handed out from the top, so a low window loses its knobs first, then the grid. At
    // 498 x 356, a is 292, b 132 and the boxes 60 high; at height 164, a is 100, which leaves the
    // grid 28 px and the knobs none.
    const auto a = std::max (0, h - 64);
    const auto b = std::min (a, 132);
    const auto boxHeight = std::min (b, 60);
    layout.typeBox = metronomeRect (12, 54, (w - 48) / 2, boxHeight);
    layout.countInBox = metronomeRect (24 + (w - 36) / 2, 54, (w - 36) - (w - 36) / 2, boxHeight);
    layout.gridBox = metronomeRect (12, 54 + std::min (b, 72), w - 24, std::min (b - std::min (b, 72), 60));

    // A width of 498 gives slots of 148 px, so the segments start at x 28, 176 and 324 and are 144
    // px wide.
    const auto slot = (w - 54) / 3;
    const auto g = std::max (0, layout.gridBox.getHeight() - 14);
    const auto segmentTop = layout.gridBox.getY() + std::min (g, 22) + 9;

    for (size_t j = 0; j < layout.gridSegments.size(); ++j)
        layout.gridSegments[j] =
            metronomeRect (28 + static_cast<int> (j) * slot, segmentTop, slot - 4, g - std::min (g, 22) - 4);

    const auto column = (w - 24) / 4;
    const auto knobTop = 54 + std::min (a, 140);

    for (size_t i = 0; i < layout.knobColumns.size(); ++i)
        layout.knobColumns[i] =
            metronomeRect (17 + static_cast<int> (i) * column, knobTop, column - 10, a - std::min (a, 140));

    return layout;
}

MetronomeChoiceBoxLayout computeMetronomeChoiceBoxLayout (juce::Rectangle<int> box)
{
    const auto x = box.getX();
    const auto y = box.getY();
    const auto w = box.getWidth();
    const auto h = box.getHeight();
    // A box of 225 x 60 gets an arrow column of max(38, 45) = 45 px, which leaves 197 - 54 = 143
    // px for the text. The limits h - 1 and w keep the column inside a tiny box.
    const auto f = std::max (0, std::min ({std::max (38, w / 5), h - 1, w}));
    const auto captionHeight = std::max (0, std::min (h - 14, 20));
    const auto textWidth = (w - 28) - (f + 9);

    MetronomeChoiceBoxLayout layout;
    layout.caption = metronomeRect (x + 14, y + 7, textWidth, captionHeight);
    layout.value = metronomeRect (x + 14, y + 7 + captionHeight, textWidth, (h - 14) - captionHeight);
    layout.bottomLine = metronomeRect (x, y + h - 1, w, h > 0 ? 1 : 0);
    layout.divider = metronomeRect (x + w - f, y, f > 0 ? 1 : 0, h - 1);
    layout.arrowCell = metronomeRect (x + w - f + 1, y, f - 1, h - 1);
    return layout;
}

MetronomeKnobGeometry computeMetronomeKnobGeometry (juce::Rectangle<int> column)
{
    const auto h = column.getHeight();
    const auto top = std::min (h, 20);
    const auto bottom = std::min (h - top, 28);

    MetronomeKnobGeometry knob;
    knob.levelText = column.withHeight (top);
    knob.caption = {column.getX(), column.getBottom() - bottom, column.getWidth(), bottom};
    knob.knobArea = {column.getX(), column.getY() + top, column.getWidth(), h - top - bottom};
    knob.centre = knob.knobArea.toFloat().getCentre();

    // A column of 108 x 152 leaves 104 px between the texts, so d is 96 and the arc radius 48 -
    // 11.52 = 36.48. The minimum thicknesses below keep the strokes visible on small knobs.
    const auto d = static_cast<float> (std::max (0, std::min (knob.knobArea.getHeight(), column.getWidth()) - 8));
    knob.diameter = d;
    knob.ringThickness = std::max (1.7f, 0.045f * d);
    knob.arcRadius = d / 2.0f - 0.12f * d;
    knob.arcThickness = std::max (3.0f, 0.055f * d);
    knob.pointerOuter = 0.3f * d;
    knob.pointerThickness = std::max (2.2f, 0.04f * d);
    return knob;
}

float metronomeKnobAngle (float level) noexcept
{
    const auto pi = juce::MathConstants<float>::pi;
    // Level 0.5 gives angle 0, the pointer straight up.
    return -0.72f * pi + clampKnobLevel (level) * 1.44f * pi;
}

juce::Point<float> metronomeKnobPoint (juce::Point<float> centre, float radius, float angle) noexcept
{
    // The cosine is negated because y grows downwards on screen.
    return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius;
}

std::vector<juce::Point<float>> metronomeKnobArcPoints (juce::Point<float> centre, float radius, float level)
{
    const auto start = metronomeKnobAngle (0.0f);
    const auto sweep = metronomeKnobAngle (level) - start;
    // The segment count follows the sweep so that long arcs stay smooth: level 1 sweeps about 4.52
    // radians and gets 63 segments. Level 0 still gets 8, with all nine points on the same spot.
    const auto segments = std::max (8, static_cast<int> (std::lround (std::abs (sweep) * 14.0f)));

    std::vector<juce::Point<float>> points;
    points.reserve (static_cast<size_t> (segments) + 1);

    for (int i = 0; i <= segments; ++i)
        points.push_back (metronomeKnobPoint (centre, radius,
                                              start + sweep * static_cast<float> (i) / static_cast<float> (segments)));

    return points;
}

} // namespace qo::desktop
