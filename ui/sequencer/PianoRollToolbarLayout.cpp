/*
 * Carves a toolbar rectangle into button and stepper rectangles by cutting pieces off one
 * shrinking area. In the clip editor the steppers are cut from the right first, and the buttons
 * then share what remains.
 */
#include "ui/sequencer/PianoRollToolbarLayout.h"

#include <algorithm>

namespace qo::ui::sequencer
{

namespace
{
    constexpr int buttonGap = 6;
    constexpr int stepperButtonWidth = 38;
    constexpr int zoomValueWidth = 52;
    constexpr int snapValueWidth = 64;
    constexpr int stepperGap = 12;

    juce::Rectangle<int> takeRight (juce::Rectangle<int>& area, int width)
    {
        return area.removeFromRight (std::min (width, area.getWidth()));
    }
} // namespace

PianoRollToolbarLayout computePianoRollToolbarLayout (juce::Rectangle<int> bounds, PianoRollToolbarVariant variant,
                                                      int buttonCount)
{
    PianoRollToolbarLayout layout;
    auto area = bounds;
    auto widest = 132;

    if (variant == PianoRollToolbarVariant::clipEditor)
    {
        widest = 76;
        area = bounds.withTrimmedLeft (12).withTrimmedRight (12).withTrimmedTop (6).withTrimmedBottom (6);
        // The order of the cuts is the order on screen from right to left. Together they take 292
        // px, so 600 px wide bounds leave 600 - 24 - 292 = 284 px for the buttons.
        layout.zoomPlus = takeRight (area, stepperButtonWidth);
        layout.zoomMinus = takeRight (area, stepperButtonWidth);
        layout.zoomValue = takeRight (area, zoomValueWidth);
        takeRight (area, stepperGap);
        layout.snapPlus = takeRight (area, stepperButtonWidth);
        layout.snapMinus = takeRight (area, stepperButtonWidth);
        layout.snapValue = takeRight (area, snapValueWidth);
        takeRight (area, stepperGap);
    }

    layout.buttonArea = area;
    const auto count = std::max (0, buttonCount);
    // Five buttons in 284 px get (284 - 4 * 6) / 5 = 52 px each. With too little room this goes to
    // zero or below, and the next line raises it to 1.
    const auto each = (area.getWidth() - buttonGap * std::max (0, count - 1)) / std::max (1, count);
    const auto width = std::min (std::max (each, 1), widest);

    for (int i = 0; i < count; ++i)
    {
        // Once the area is used up the remaining buttons get empty rectangles, so `buttons` still
        // holds `count` entries.
        layout.buttons.push_back (area.removeFromLeft (std::min (width, area.getWidth())));
        area.removeFromLeft (std::min (buttonGap, area.getWidth()));
    }

    return layout;
}

} // namespace qo::ui::sequencer
