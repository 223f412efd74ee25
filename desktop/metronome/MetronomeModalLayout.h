#pragma once

#include "desktop/floating/FloatingWindowFrame.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace qo::desktop
{

/** Every rectangle of the METRONOME window at a W x H size (negative sizes taken as 0,
    integer divisions truncating), with A = max(0, H - 64) and B = min(A, 132):
    - the floating header (title, Close);
    - TYPE (12, 54, (W - 48) / 2, min(B, 60)) and COUNT IN at 24 + (W - 36) / 2, the rest of
      W - 36 wide, as high;
    - GRID (12, 54 + min(B, 72), W - 24, min(B - min(B, 72), 60)) with its segments 1/4, 1/8,
      1/16 every (W - 54) / 3 px from x 28, 4 px narrower, below the GRID caption;
    - the four knob columns every (W - 24) / 4 px from x 17, 10 px narrower, from
      y 54 + min(A, 140) to the bottom of the A area.
    Pure. */
struct MetronomeModalLayout
{
    FloatingHeaderLayout header;
    juce::Rectangle<int> typeBox, countInBox, gridBox;
    std::array<juce::Rectangle<int>, 3> gridSegments;
    std::array<juce::Rectangle<int>, 4> knobColumns;
};

MetronomeModalLayout computeMetronomeModalLayout (int width, int height);

/** The parts of a TYPE or COUNT IN box: the arrow column f = min(max(38, w / 5), h - 1, w) at
    the right edge, its 1 px divider (top down to the bottom line) and the arrow cell right of
    it; the caption (x + 14, y + 7) min(h - 14, 20) high and (w - 28) - (f + 9) wide, the value
    below it over the rest of the height less 14; the 1 px bottom line. Pure. */
struct MetronomeChoiceBoxLayout
{
    juce::Rectangle<int> caption, value, divider, arrowCell, bottomLine;
};

MetronomeChoiceBoxLayout computeMetronomeChoiceBoxLayout (juce::Rectangle<int> box);

/** Where a knob column draws: the level's text in its top min(h, 20) px, the caption in the
    bottom min(h - top, 28) px, and between them the knob of diameter D = min(R, w) - 8 (R the
    height between, D not below 0) centred there, with its ring, value arc and pointer sizes.
    Pure. */
struct MetronomeKnobGeometry
{
    juce::Rectangle<int> levelText, caption, knobArea;
    juce::Point<float> centre;
    float diameter = 0.0f;
    float ringThickness = 0.0f;
    float arcRadius = 0.0f;
    float arcThickness = 0.0f;
    float pointerInner = 4.0f;
    float pointerOuter = 0.0f;
    float pointerThickness = 0.0f;
};

MetronomeKnobGeometry computeMetronomeKnobGeometry (juce::Rectangle<int> column);

/** The angle of a level (clamped to 0..1) in radians clockwise from straight up: -0.72 pi at 0
    through +0.72 pi at 1. */
float metronomeKnobAngle (float level) noexcept;

/** The point at `angle` (clockwise from straight up) `radius` away from `centre`. */
juce::Point<float> metronomeKnobPoint (juce::Point<float> centre, float radius, float angle) noexcept;

/** The value arc's points: from -0.72 pi through level x 1.44 pi in max(8, round(|sweep| x 14))
    straight segments after the first point. */
std::vector<juce::Point<float>> metronomeKnobArcPoints (juce::Point<float> centre, float radius, float level);

} // namespace qo::desktop
