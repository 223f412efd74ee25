/*
 * Checks the pure functions behind the timeline's drags, which take pointer positions or travels
 * and give back ticks, edges, fades, gains and sizes without any component. Most tests are tables
 * that sit on both sides of a threshold, so a change of rounding or of a comparison shows at once.
 * Travel is first turned into ticks and can then be snapped; the other rules hold a dragged value
 * within its limits.
 */
#include "desktop/timeline/gestures/TimelineGestureRules.h"

#include <gtest/gtest.h>

#include <string>

// The arithmetic of the timeline's drags against the worked numbers: the move's three-quarter
// snapping (and no snapping, without a division by zero, at grid NO), the resize minimum that
// ignores the signature, the fade and gain limits, row heights and pinch factors.

using namespace qo::desktop;
using qo::sequencer::Tick;

TEST (TimelineGestureRules, AMoveSnapsOnceThreeQuartersOfAStepArePassedEitherWay)
{
    struct Case
    {
        Tick delta, step, snapped;
    };
    // Three quarters of 24 are 18, so 17 stays at 0 and 18 jumps to 24. The same holds within
    // later steps: 41 = 24 + 17 stays at 24, 42 = 24 + 18 reaches 48. A step of 0 or less passes
    // the travel through unchanged.
    const Case cases[] = {
        {17, 24, 0},  {18, 24, 24},   {-17, 24, 0},   {-18, 24, -24},  {0, 24, 0},    {41, 24, 24},
        {42, 24, 48}, {-42, 24, -48}, {71, 96, 0},    {72, 96, 96},    {70, 96, 0},   {-72, 96, -96},
        {17, 0, 17},  {-5, 0, -5},    {383, -1, 383}, {288, 384, 384}, {287, 384, 0},
    };

    for (const auto& test : cases)
        EXPECT_EQ (snapMoveDelta (test.delta, test.step), test.snapped) << test.delta << " at step " << test.step;
}

TEST (TimelineGestureRules, APointerTravelBecomesTicksByIntegerDivision)
{
    EXPECT_EQ (dragDeltaTicks (176, 384, 88), 768);
    // 1 x 384 / 88 = 4.36 is cut to 4, and the negative travel to -4: cutting goes towards zero,
    // so both directions cover the same distance.
    EXPECT_EQ (dragDeltaTicks (1, 384, 88), 4);
    EXPECT_EQ (dragDeltaTicks (-1, 384, 88), -4);
    EXPECT_EQ (dragDeltaTicks (3, 384, 1), 1152) << "below 2 px a bar counts as 1";
    EXPECT_EQ (dragDeltaTicks (3, 384, 0), 1152);
}

TEST (TimelineGestureRules, TheResizeMinimumIsTheGridStepOfA384TickBarOrOneTick)
{
    // Indexed by grid: 0 gives a single tick, then each value from 1 to 6 halves the last, from
    // 384 down to 384 / 32 = 12. With the flag set the minimum is one tick on every grid.
    const Tick expected[] = {1, 384, 192, 96, 48, 24, 12};

    for (int grid = 0; grid <= 6; ++grid)
    {
        EXPECT_EQ (resizeMinimumLength (grid, false), expected[grid]) << grid;
        EXPECT_EQ (resizeMinimumLength (grid, true), 1) << grid;
    }
}

TEST (TimelineGestureRules, AResizedEdgeStaysWithinItsLimitsAndKeepsTheMinimumLength)
{
    // A clip at 384..768 with content 0..1536.
    EXPECT_EQ (resizedRange (2, 100, 384, 768, 0, 1536, 24), std::pair (Tick{384}, Tick{408}));
    EXPECT_EQ (resizedRange (2, 100, 384, 768, 0, 1536, 1), std::pair (Tick{384}, Tick{385}));
    // Moving the end past the content stops at the content's end, 1536, and leaves the start
    // alone.
    EXPECT_EQ (resizedRange (2, 5000, 384, 768, 0, 1536, 24), std::pair (Tick{384}, Tick{1536}));
    EXPECT_EQ (resizedRange (1, -50, 384, 768, 0, 1536, 24), std::pair (Tick{0}, Tick{768}));
    // Edge 1 moves the start, which stops a minimum length before the fixed end: 768 - 24 = 744.
    EXPECT_EQ (resizedRange (1, 900, 384, 768, 0, 1536, 24), std::pair (Tick{744}, Tick{768}));
    // Crossed bounds (a content shorter than the minimum) still give a value between them.
    EXPECT_EQ (resizedRange (2, 0, 384, 768, 0, 390, 24), std::pair (Tick{384}, Tick{390}));
}

TEST (TimelineGestureRules, APatternClipsEdgeReleasedPastItsPatternSaysWhy)
{
    const std::string longer =
        "A PATTERN CLIP CANNOT BE LONGER THAN ITS PATTERN. LENGTHEN THE PATTERN OR PLACE IT AGAIN.";
    const std::string earlier = "A PATTERN CLIP CANNOT START BEFORE ITS PATTERN. MOVE THE CLIP INSTEAD.";

    // Content 384..768: an edge at its limit is no refusal, one tick past it is.
    struct Case
    {
        int edge;
        Tick pointer;
        std::string text;
    };
    // Only passing the content's limit on the dragged edge's own side gives a text. An end dragged
    // to 100 or a start to 2000 goes far beyond the opposite side and still gets none.
    const Case cases[] = {
        {2, 768, {}}, {2, 769, longer},  {2, 500, {}}, {2, 100, {}},
        {1, 384, {}}, {1, 383, earlier}, {1, 700, {}}, {1, 2000, {}},
    };

    for (const auto& test : cases)
    {
        const auto* text = patternClipResizeRefusal (test.edge, test.pointer, 384, 768);
        // A null result means no refusal; it becomes an empty text here because a std::string must
        // not be built from a null pointer.
        EXPECT_EQ (std::string (text != nullptr ? text : ""), test.text) << test.edge << " at " << test.pointer;
    }
}

TEST (TimelineGestureRules, AFadeStopsAtTheOtherFadeAndAtTheClipStart)
{
    // A 384-tick clip with a fade-out of 100.
    EXPECT_EQ (draggedFades (1, 1000, 0, 100, 384), std::pair (Tick{284}, Tick{100}));
    EXPECT_EQ (draggedFades (1, -50, 0, 100, 384), std::pair (Tick{0}, Tick{100}));
    // The travel adds to the fade as it was at the start of the drag: 10 + 40 = 50, well below the
    // limit of 384 - 100 = 284.
    EXPECT_EQ (draggedFades (1, 40, 10, 100, 384), std::pair (Tick{50}, Tick{100}));
    // The fade-out grows when dragged to the left, up to what the fade-in leaves: 384 - 50 = 334.
    EXPECT_EQ (draggedFades (2, -1000, 50, 0, 384), std::pair (Tick{50}, Tick{334}));
    EXPECT_EQ (draggedFades (2, 1000, 50, 100, 384), std::pair (Tick{50}, Tick{0}));
}

TEST (TimelineGestureRules, GainFollowsTheTenthOfADecibelAPixelWithinItsRange)
{
    struct Case
    {
        float initial;
        int dy;
        float gain;
    };
    // Moving up is a negative dy and raises the gain: -35 gives +3.5 dB. The result is held within
    // -96..24 and rounded to tenths even without travel, so 0.04 becomes 0 and 1.25 becomes 1.3.
    const Case cases[] = {
        {0.0f, -35, 3.5f}, {-95.0f, 20, -96.0f}, {0.0f, -1000, 24.0f}, {0.0f, 1000, -96.0f},
        {0.04f, 0, 0.0f},  {-0.04f, 0, 0.0f},    {0.0f, 1, -0.1f},     {1.25f, 0, 1.3f},
    };

    for (const auto& test : cases)
        EXPECT_FLOAT_EQ (draggedGainDb (test.initial, test.dy), test.gain) << test.initial << " by " << test.dy;
}

TEST (TimelineGestureRules, RowsAndPinchesStayWithinTheirLimits)
{
    // Heights are held within 26..250; values just outside, at and inside the limits show that
    // both ends are allowed.
    EXPECT_EQ (clampTrackRowHeight (25), 26);
    EXPECT_EQ (clampTrackRowHeight (26), 26);
    EXPECT_EQ (clampTrackRowHeight (251), 250);
    EXPECT_EQ (clampTrackRowHeight (100), 100);
    EXPECT_FLOAT_EQ (clampMagnifyFactor (2.0f), 1.35f);
    EXPECT_FLOAT_EQ (clampMagnifyFactor (0.5f), 0.75f);
    EXPECT_FLOAT_EQ (clampMagnifyFactor (1.1f), 1.1f);
}
