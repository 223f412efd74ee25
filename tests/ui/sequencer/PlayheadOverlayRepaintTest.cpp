/*
 * Checks which strip of an overlay must be repainted for a playhead position. With a 4 px line and
 * a margin of 5, position 100 gives a strip from 100 - 2 - 5 = 93 that is 4 + 10 = 14 wide, then
 * clipped to the overlay.
 */
#include "ui/sequencer/PlayheadOverlayRepaint.h"

#include <gtest/gtest.h>

#include <cmath>

using qo::ui::sequencer::playheadStrip;
using Rect = juce::Rectangle<int>;

TEST (PlayheadOverlayRepaint, StripsAreOneLineWideAroundTheRoundedPositionWidenedByTheMargin)
{
    struct Case
    {
        std::optional<double> x;
        int lineWidth, margin;
        std::optional<Rect> strip;
    };

    const auto nan = std::nan ("");
    // At -3 the line is first moved to 0, which gives 7 px; clipping the strip around -3 itself
    // would leave 4. NaN counts as no position.
    const Case cases[] = {
        {100.0, 4, 5, Rect (93, 0, 14, 60)}, {100.4, 4, 5, Rect (93, 0, 14, 60)}, {100.6, 4, 5, Rect (94, 0, 14, 60)},
        {100.0, 1, 5, Rect (95, 0, 11, 60)}, {0.0, 4, 5, Rect (0, 0, 7, 60)}, // clipped at the left edge
        {400.0, 4, 5, Rect (393, 0, 7, 60)},                                  // and at the right
        {-3.0, 4, 5, Rect (0, 0, 7, 60)}, // within a line width outside: held at the edge
        {-5.0, 4, 5, std::nullopt},       // further out: nothing
        {405.0, 4, 5, std::nullopt},         {nan, 4, 5, std::nullopt},           {std::nullopt, 4, 5, std::nullopt},
    };

    for (const auto& c : cases)
        EXPECT_EQ (playheadStrip (400, 60, c.x, c.lineWidth, c.margin), c.strip)
            << (c.x.has_value() ? juce::String (*c.x) : juce::String ("none"));

    EXPECT_FALSE (playheadStrip (0, 60, 0.0, 4, 5).has_value()) << "an overlay of no size repaints nothing";
}
