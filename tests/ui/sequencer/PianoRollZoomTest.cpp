/*
 * Checks the zoom rules of a piano roll: the ladder of FIT (0), 1, 2 and 4 that a button cycles
 * and steps walk, the label text, and zooming about a pointer position. The pointer cases build a
 * view with `viewOf`, pass it with fixed bounds to one function and read back an optional view,
 * which is empty when nothing would change or the input cannot be used.
 */
#include "ui/sequencer/PianoRollZoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qo::ui::sequencer;

namespace
{

const juce::Rectangle<int> pianoRollZoomRollBounds (0, 0, 838, 400); // grid x 44, 768 wide

PianoRollView viewOf (double zoom, std::int64_t lengthTicks, std::int64_t scrollTick = 0)
{
    PianoRollView view;
    view.zoom = zoom;
    view.lengthTicks = lengthTicks;
    view.scrollTick = scrollTick;
    return view;
}

} // namespace

TEST (PianoRollZoom, TheButtonCyclesOneTwoFourFit)
{
    // Below 1 the next stop is 1. From there a value halfway between two entries counts as the
    // upper one: 1.5 goes on to 4 as 2 does, and 3.0 wraps to FIT as 4 does. Stepping treats the
    // same ties the other way.
    const struct
    {
        double from, to;
    } cases[] = {{0.0, 1.0}, {0.6, 1.0},  {1.0, 2.0}, {1.49, 2.0}, {1.5, 4.0},
                 {2.0, 4.0}, {2.99, 4.0}, {3.0, 0.0}, {4.0, 0.0}};

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (cycledPianoRollZoom (c.from), c.to) << "from " << c.from;
}

TEST (PianoRollZoom, StepsMoveFromTheNearestLadderEntryWithTiesGoingLower)
{
    // The start is first snapped to an entry, then moved by delta and held to the ends. So 0.4
    // counts as FIT and steps up to 1, 0.6 counts as 1 and steps up to 2, and 1 by 5 stops at 4.
    const struct
    {
        double from;
        int delta;
        double to;
    } cases[] = {{0.0, 1, 1.0},  {1.5, -1, 0.0}, {4.0, 1, 4.0},
                 {0.0, -1, 0.0}, {2.5, 1, 4.0},  {3.0, -1, 1.0}, // 3 ties between 2 and 4: from 2
                 {0.4, 1, 1.0},  {0.6, 1, 2.0},  {1.0, 5, 4.0}};

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (steppedPianoRollZoom (c.from, c.delta), c.to) << c.from << " by " << c.delta;
}

TEST (PianoRollZoom, LabelsTrimTheirDecimals)
{
    const struct
    {
        double zoom;
        const char* text;
    } cases[] = {{0.0, "FIT"},  {-1.0, "FIT"}, {1.0, "1x"},  {2.0, "2x"},    {1.5, "1.5x"}, {0.75, "0.75x"},
                 {0.5, "0.5x"}, {2.96, "3x"},  {1.04, "1x"}, {2.44, "2.4x"}, {0.999, "1x"}, {0.1, "0.1x"}};

    for (const auto& c : cases)
        EXPECT_EQ (pianoRollZoomLabel (c.zoom), juce::String (c.text)) << c.zoom;
}

TEST (PianoRollZoom, ZoomingAboutThePointerKeepsItsTick)
{
    // Zoom 1 over 4 bars: 2 px per tick. The pointer 300 px into the grid sees tick 100 + 150.
    const auto zoomed = zoomPianoRollAboutPointer (pianoRollZoomRollBounds, viewOf (1.0, 1536, 100), 1.25, 44 + 300);
    ASSERT_TRUE (zoomed.has_value());
    EXPECT_DOUBLE_EQ (zoomed->zoom, 1.25);
    EXPECT_EQ (zoomed->scrollTick, 250 - 120); // 2.5 px per tick: 300 px are 120 ticks

    // Factors are held to 0.75..1.35 and the zoom to 4 at most.
    EXPECT_DOUBLE_EQ (zoomPianoRollAboutPointer (pianoRollZoomRollBounds, viewOf (1.0, 1536), 10.0, 44)->zoom, 1.35);
    // 3.5 times 1.35 would be 4.725, so the ceiling of 4 applies. A view already at 4 has nowhere
    // to go and gives no value.
    EXPECT_DOUBLE_EQ (zoomPianoRollAboutPointer (pianoRollZoomRollBounds, viewOf (3.5, 1536), 1.35, 44)->zoom, 4.0);
    EXPECT_FALSE (zoomPianoRollAboutPointer (pianoRollZoomRollBounds, viewOf (4.0, 1536), 1.2, 44).has_value());
}

TEST (PianoRollZoom, FitIsLeftFromTheFitZoomAndReturnedToWithinTwoPercent)
{
    // Four bars: the fit zoom is 0.25. Zooming in from FIT starts there, with no jump to 1.
    const auto in = zoomPianoRollAboutPointer (pianoRollZoomRollBounds, viewOf (0.0, 1536), 1.2, 44);
    ASSERT_TRUE (in.has_value());
    EXPECT_DOUBLE_EQ (in->zoom, 0.3);
    EXPECT_FALSE (zoomPianoRollAboutPointer (pianoRollZoomRollBounds, viewOf (0.0, 1536), 0.9, 44).has_value());
    EXPECT_FALSE (zoomPianoRollAboutPointer (pianoRollZoomRollBounds, viewOf (0.0, 1536), 1.0, 44).has_value());
    // 0.25 times 1.01 is 0.2525, still under the 2 % limit of 0.255, so the view stays in FIT and
    // there is no change to return.
    EXPECT_FALSE (zoomPianoRollAboutPointer (pianoRollZoomRollBounds, viewOf (0.0, 1536), 1.01, 44).has_value());

    // Out to within 2 % of 0.25 is FIT again; a little further in is not.
    EXPECT_DOUBLE_EQ (zoomPianoRollAboutPointer (pianoRollZoomRollBounds, viewOf (0.3, 1536), 0.84, 44)->zoom, 0.0);
    EXPECT_NEAR (zoomPianoRollAboutPointer (pianoRollZoomRollBounds, viewOf (0.3, 1536), 0.86, 44)->zoom, 0.258, 1e-9);
    // 0.3 times 0.75 is 0.225, which lands in FIT. The scroll of 40 is dropped there, wherever the
    // pointer is.
    EXPECT_EQ (zoomPianoRollAboutPointer (pianoRollZoomRollBounds, viewOf (0.3, 1536, 40), 0.75, 400)->scrollTick, 0);
}

TEST (PianoRollZoom, NothingWithoutAGridOrAUsableFactor)
{
    EXPECT_FALSE (zoomPianoRollAboutPointer ({0, 0, 60, 400}, viewOf (1.0, 1536), 1.2, 44).has_value());
    EXPECT_FALSE (zoomPianoRollAboutPointer ({0, 0, 838, 40}, viewOf (1.0, 1536), 1.2, 44).has_value());

    // Unusable factors are refused, not clamped: infinity gives nothing, while 10.0 is held to
    // 1.35.
    for (const auto factor : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan ("")})
        EXPECT_FALSE (zoomPianoRollAboutPointer (pianoRollZoomRollBounds, viewOf (1.0, 1536), factor, 44).has_value())
            << factor;
}
