/*
 * Pins the pixel geometry of the extraction overlay, which one function derives from the area
 * alone: a centred panel, an inner rectangle, a bottom row with button and note, and a column of
 * title, message and bar above. The cases go from a roomy area through a shifted and a cramped one
 * to an empty one.
 */
#include "desktop/timeline/extraction/TimelineMidiExtractionOverlayLayout.h"

#include <gtest/gtest.h>

using qo::desktop::computeTimelineMidiExtractionOverlayLayout;
using Rect = juce::Rectangle<int>;

TEST (TimelineMidiExtractionOverlayLayout, An800By600AreaCentresTheFullPanel)
{
    // The panel starts at (800 - 520) / 2 = 140 and (600 - 176) / 2 = 212. Margins of 18 and 14
    // give the inner part, whose right bottom corner holds the button: 158 + 484 - 118 = 524, 226
    // + 148 - 34 = 340.
    const auto layout = computeTimelineMidiExtractionOverlayLayout ({0, 0, 800, 600});
    EXPECT_EQ (layout.panel, Rect (140, 212, 520, 176));
    EXPECT_EQ (layout.inner, Rect (158, 226, 484, 148));
    EXPECT_EQ (layout.button, Rect (524, 340, 118, 34));
    EXPECT_EQ (layout.title, Rect (158, 226, 484, 24));
    EXPECT_EQ (layout.message, Rect (158, 258, 484, 42));
    EXPECT_EQ (layout.progressBar, Rect (158, 300, 484, 10));
    EXPECT_EQ (layout.cancelNote, Rect (158, 340, 180, 34));
}

TEST (TimelineMidiExtractionOverlayLayout, TheOriginMovesEverythingAndSmallAreasCutTheColumnFromTheBottom)
{
    const auto moved = computeTimelineMidiExtractionOverlayLayout ({10, 20, 800, 600});
    EXPECT_EQ (moved.panel, Rect (150, 232, 520, 176));
    EXPECT_EQ (moved.button, Rect (534, 360, 118, 34));

    // 300 x 120: panel 264 x 120 at (18, 0); inner 228 x 92; the column above the button row is
    // 44 high: title 24, gap 8, message 12 and no room for the bar.
    const auto small = computeTimelineMidiExtractionOverlayLayout ({0, 0, 300, 120});
    EXPECT_EQ (small.panel, Rect (18, 0, 264, 120));
    EXPECT_EQ (small.inner, Rect (36, 14, 228, 92));
    EXPECT_EQ (small.button, Rect (146, 72, 118, 34));
    EXPECT_EQ (small.title, Rect (36, 14, 228, 24));
    EXPECT_EQ (small.message, Rect (36, 46, 228, 12));
    EXPECT_EQ (small.progressBar.getHeight(), 0);

    // Nothing left: a panel of 1 x 1 and empty parts, never negative sizes.
    const auto empty = computeTimelineMidiExtractionOverlayLayout ({0, 0, 0, 0});
    EXPECT_EQ (empty.panel.getWidth(), 1);
    EXPECT_EQ (empty.panel.getHeight(), 1);
    EXPECT_TRUE (empty.inner.isEmpty());
    EXPECT_GE (empty.button.getWidth(), 0);
    EXPECT_GE (empty.message.getHeight(), 0);
}
