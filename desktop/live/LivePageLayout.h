#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qo::desktop
{

/*
    Layout arithmetic of the LIVE page and of its pads: where the five pads,
    the MIX knob and the LATCH and RESET buttons sit, and the regions of one
    pad (header, gear, X/Y field, footer). Pure functions over integers
    (divisions truncate toward zero; no width or height below 0), shared by
    placing, painting and hit-testing.
*/

inline constexpr int livePadCount = 5;

/** The page less 22 px left and right and 16 px top and bottom: the pads side by side, 12 px
    apart and centred on the pad area, and at the right a side column with the "MIX" label, the
    knob and the LATCH and RESET buttons at its bottom. */
struct LivePageLayout
{
    std::array<juce::Rectangle<int>, livePadCount> pads;
    int sideColumnWidth = 0;
    juce::Rectangle<int> mixLabel;
    juce::Rectangle<int> knob;
    juce::Rectangle<int> latchButton;
    juce::Rectangle<int> resetButton;
};

LivePageLayout computeLivePageLayout (juce::Rectangle<int> pageBounds);

/** The regions of a pad with the given bounds. */
struct LivePadLayout
{
    /** Pad number and effect name. */
    juce::Rectangle<int> header;
    /** Where the gear is drawn (up to 20 px wide at the header's right end). */
    juce::Rectangle<int> gearIcon;
    /** Where a press opens the effect chooser (up to 22 px, a little wider than the icon). */
    juce::Rectangle<int> gearZone;
    /** The field the pointer steers X and Y in. */
    juce::Rectangle<int> xyArea;
    /** The two parameter labels. */
    juce::Rectangle<int> footer;
};

LivePadLayout computeLivePadLayout (juce::Rectangle<int> padBounds);

/** X and Y of a pointer over the X/Y field, each clamped to 0..1; Y is 0 at the bottom. A
    field without width or height counts as 1 px. */
juce::Point<float> livePadPositionAt (juce::Rectangle<int> xyArea, juce::Point<float> pointer) noexcept;

/** The knob's value after dragging from `pressY` to `pointerY`: 140 px upward span the range. */
float mixKnobValueAfterDrag (float valueAtPress, float pressY, float pointerY) noexcept;

} // namespace qo::desktop
