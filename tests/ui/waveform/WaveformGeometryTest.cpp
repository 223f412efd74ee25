/*
 * Checks the pixel arithmetic of a waveform view against hand-computed numbers: positions in 0..1
 * to x and back, envelope levels to y, boxes laid over the content, and functions that derive a
 * new zoom window. A geometry is built from view bounds and a window; the window functions take a
 * geometry, or a bare window for revealing, and return an optional that is empty when the window
 * cannot or need not change. The tests share just constant bounds and a small builder, so their
 * order does not matter.
 */
#include "ui/waveform/WaveformGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qo::ui;

namespace
{

// A 216 x 116 view: content (8, 8, 200, 100).
const juce::Rectangle<int> viewBounds{0, 0, 216, 116};

WaveformGeometry geometryFor (double start, double end)
{
    return {viewBounds, {start, end}};
}

} // namespace

TEST (WaveformGeometry, MapsTheZoomWindowOntoTheContent)
{
    // Position 0.375 is half way through the window, so x is 8 + 200 * 0.5 = 108. Position 1.5
    // becomes 1.0, three spans past the start, so x is 8 + 200 * 3 = 608.
    const auto geometry = geometryFor (0.25, 0.5);
    ASSERT_EQ (geometry.getContent(), juce::Rectangle<int> (8, 8, 200, 100));

    struct Case
    {
        double position;
        float x;
    };

    // Positions outside the window map outside the content; outside 0..1 they are clamped first.
    const Case cases[]{{0.25, 8.0f}, {0.5, 208.0f}, {0.375, 108.0f}, {0.0, -192.0f}, {0.75, 408.0f}, {1.5, 608.0f}};

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (geometry.xForPosition (c.position), c.x) << c.position;

    struct Back
    {
        float x;
        double position;
    };

    // Points are clamped into the content's horizontal extent first.
    const Back backs[]{{8.0f, 0.25}, {208.0f, 0.5}, {108.0f, 0.375}, {-50.0f, 0.25}, {500.0f, 0.5}};

    for (const auto& b : backs)
        EXPECT_DOUBLE_EQ (geometry.positionAt (b.x), b.position) << b.x;

    EXPECT_TRUE (geometry.isZoomed());
    EXPECT_FALSE (geometryFor (0.0, 1.0).isZoomed());
}

TEST (WaveformGeometry, AWindowNarrowerThanAThirtySecondCountsAsAThirtySecond)
{
    const auto geometry = geometryFor (0.5, 0.51);

    // The start stays at 0.5 while the span grows from 0.01 to 0.03125, so 1/64 past the start is
    // half a span and falls on the content's centre, x 108.
    EXPECT_DOUBLE_EQ (geometry.getSpan(), 1.0 / 32.0);
    EXPECT_FLOAT_EQ (geometry.xForPosition (0.5 + 1.0 / 64.0), 108.0f);
    EXPECT_DOUBLE_EQ (waveformWindowSpan ({0.2, 0.9}), 0.7);
}

TEST (WaveformGeometry, AContentWithoutWidthMapsEveryPointToTheWindowStart)
{
    // The 8 px margins take 16 px, more than the 12 px width, so the content width stops at 0 and
    // cannot serve as a divisor.
    const WaveformGeometry geometry ({0, 0, 12, 40}, {0.3, 0.6});

    EXPECT_EQ (geometry.getContent().getWidth(), 0);
    EXPECT_DOUBLE_EQ (geometry.positionAt (100.0f), 0.3);
}

TEST (WaveformGeometry, PlacesEnvelopeLevelsBarsAndBadges)
{
    const auto geometry = geometryFor (0.0, 1.0);

    // Level 0 at 88 %, level 1 at 16 % of the 100 px content below y 8.
    EXPECT_FLOAT_EQ (geometry.levelZeroY(), 96.0f);
    EXPECT_FLOAT_EQ (geometry.levelOneY(), 24.0f);
    EXPECT_FLOAT_EQ (geometry.yForLevel (0.5), 60.0f);
    EXPECT_DOUBLE_EQ (geometry.levelAtY (60.0f), 0.5);
    EXPECT_DOUBLE_EQ (geometry.levelAtY (0.0f), 1.0);
    EXPECT_DOUBLE_EQ (geometry.levelAtY (115.0f), 0.0);

    // The bar travels 24 px: y = 72 - 24 * value / maximum, with the ratio held at 1, so 0.5 of
    // 0.2 still gives 48. A maximum of 0 leaves the bar at 72 instead of dividing by zero.
    EXPECT_FLOAT_EQ (geometry.crossfadeBarY (0.0, 0.2), 72.0f);
    EXPECT_FLOAT_EQ (geometry.crossfadeBarY (0.1, 0.2), 60.0f);
    EXPECT_FLOAT_EQ (geometry.crossfadeBarY (0.5, 0.2), 48.0f);
    EXPECT_FLOAT_EQ (geometry.crossfadeBarY (0.1, 0.0), 72.0f);

    EXPECT_EQ (geometry.activeBadge(), juce::Rectangle<float> (80.0f, 77.0f, 56.0f, 15.0f));
    EXPECT_EQ (geometry.activeBadgeHitArea(), juce::Rectangle<float> (74.0f, 71.0f, 68.0f, 21.0f));
}

TEST (WaveformGeometry, KeepsLabelBoxesInsideTheView)
{
    const auto geometry = geometryFor (0.0, 1.0);

    struct Case
    {
        const char* name;
        juce::Point<float> point;
        float width;
        juce::Rectangle<float> box;
    };

    // Boxes are 18 px high and centred on the point until a limit holds them. At the left edge 4 -
    // 18 = -14 becomes 1; at the right edge x stops at 216 - 1 - 28 = 187. The vertical limits in
    // this view are -2 and 100.
    const Case cases[]{
        {"centred", {100.0f, 50.0f}, 28.0f, {86.0f, 41.0f, 28.0f, 18.0f}},
        {"left edge", {4.0f, 50.0f}, 36.0f, {1.0f, 41.0f, 36.0f, 18.0f}},
        {"right edge", {214.0f, 50.0f}, 28.0f, {187.0f, 41.0f, 28.0f, 18.0f}},
        {"above the content", {100.0f, 0.0f}, 28.0f, {86.0f, -2.0f, 28.0f, 18.0f}},
        {"below the content", {100.0f, 116.0f}, 28.0f, {86.0f, 100.0f, 28.0f, 18.0f}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (geometry.envelopeLabelBox (c.point, c.width), c.box) << c.name;

    EXPECT_EQ (geometry.loopLabelBox (100.0f), juce::Rectangle<float> (88.0f, 12.0f, 24.0f, 18.0f));
    EXPECT_EQ (geometry.loopLabelBox (5.0f).getX(), 1.0f);
    EXPECT_EQ (geometry.loopLabelBox (215.0f).getX(), 191.0f);
}

TEST (WaveformGeometry, SizesTheScrollBarFromTheWindow)
{
    const auto geometry = geometryFor (0.25, 0.5);

    // Track: 12 px in from each side, 4 high, its bottom 5 px above the content bottom (108).
    EXPECT_EQ (geometry.scrollTrack(), juce::Rectangle<float> (20.0f, 99.0f, 176.0f, 4.0f));
    // Thumb: a quarter of the track; the window starts a third of the way into its room.
    EXPECT_EQ (geometry.scrollThumb(), juce::Rectangle<float> (64.0f, 99.0f, 44.0f, 4.0f));
    // The deepest zoom still gets a 22 px thumb.
    EXPECT_FLOAT_EQ (geometryFor (0.0, 1.0 / 32.0).scrollThumb().getWidth(), 22.0f);
    // A low content keeps the track within it.
    EXPECT_FLOAT_EQ (WaveformGeometry ({0, 0, 216, 23}, {0.0, 0.5}).scrollTrack().getHeight(), 2.0f);
}

TEST (WaveformGeometry, ScrollingPlacesTheThumbUnderThePointer)
{
    const auto geometry = geometryFor (0.25, 0.5);

    struct Case
    {
        float x;
        // Offset of the pointer within the thumb, subtracted from x first: 96 - 10 = 86 is the
        // thumb's wanted left edge.
        float grab;
        double start;
    };

    // Room 132 px for 0.75 of the sample: the thumb's left edge at 20 + 66 starts the window at 0.375.
    const Case cases[]{{20.0f + 66.0f + 10.0f, 10.0f, 0.375}, {0.0f, 0.0f, 0.0}, {500.0f, 22.0f, 0.75}};

    for (const auto& c : cases)
    {
        const auto window = scrollWaveformWindowTo (geometry, c.x, c.grab);
        ASSERT_TRUE (window.has_value()) << c.x;
        EXPECT_NEAR (window->start, c.start, 1e-9) << c.x;
        EXPECT_NEAR (window->end, c.start + 0.25, 1e-9) << c.x;
    }

    // The 60 px view has a 20 px track, less than the 22 px minimum thumb, so there is no room to
    // scroll in.
    EXPECT_FALSE (scrollWaveformWindowTo (WaveformGeometry ({0, 0, 60, 116}, {0.0, 0.5}), 30.0f, 0.0f).has_value())
        << "a thumb filling its track does not scroll";
}

TEST (WaveformGeometry, WheelStepsZoomAroundThePointerDownToAThirtySecond)
{
    WaveformWindow window;
    const auto x = 58.0f; // position 0.25 of the full view

    for (int step = 1; step <= 20; ++step)
    {
        // The factor divides the span and each step starts from the previous result, so the spans
        // run 1/1.18, 1/1.18^2 and so on, while position 0.25 stays under x 58.
        const auto zoomed = zoomWaveformWindow ({viewBounds, window}, x, 1.18);
        ASSERT_TRUE (zoomed.has_value()) << step;
        EXPECT_NEAR (WaveformGeometry (viewBounds, *zoomed).positionAt (x), 0.25, 1e-9) << step;
        window = *zoomed;
    }

    // 1.18^20 is about 27.4, still under 32. The 21st step would reach about 32.3 and is held at
    // the 1/32 limit, so the step after it has nothing to change and gives no window.
    EXPECT_GT (waveformWindowSpan (window), 1.0 / 32.0);

    const auto twentyFirst = zoomWaveformWindow ({viewBounds, window}, x, 1.18);
    ASSERT_TRUE (twentyFirst.has_value());
    EXPECT_DOUBLE_EQ (twentyFirst->end - twentyFirst->start, 1.0 / 32.0);
    EXPECT_FALSE (zoomWaveformWindow ({viewBounds, *twentyFirst}, x, 1.18).has_value()) << "the 22nd step";

    // Zooming out near an end keeps the window inside the sample.
    const auto out = zoomWaveformWindow (geometryFor (0.0, 0.25), 8.0f, 1.0 / 1.18);
    ASSERT_TRUE (out.has_value());
    EXPECT_DOUBLE_EQ (out->start, 0.0);
    EXPECT_FALSE (zoomWaveformWindow ({{0, 0, 16, 40}, {}}, 8.0f, 1.18).has_value()) << "no content width";
}

TEST (WaveformGeometry, AutoScrollMovesTheWindowNearTheContentEdges)
{
    struct Case
    {
        const char* name;
        WaveformWindow window;
        float x;
        std::optional<double> start;
    };

    // A step is 3.5 % of the span, however far out the pointer is: 0.25 * 0.035 = 0.00875. From
    // 0.005 that would lead to -0.00375, so the start stops at 0 and the shortened move still
    // counts.
    const Case cases[]{
        {"left edge", {0.25, 0.5}, 20.0f, 0.25 - 0.25 * 0.035},
        {"left of the content", {0.25, 0.5}, -40.0f, 0.25 - 0.25 * 0.035},
        {"right edge", {0.25, 0.5}, 195.0f, 0.25 + 0.25 * 0.035},
        {"middle", {0.25, 0.5}, 100.0f, std::nullopt},
        {"at the start", {0.0, 0.25}, 10.0f, std::nullopt},
        {"nearly at the start", {0.005, 0.255}, 10.0f, 0.0},
        {"not zoomed", {0.0, 1.0}, 10.0f, std::nullopt},
    };

    for (const auto& c : cases)
    {
        const auto moved = autoScrollWaveformWindow ({viewBounds, c.window}, c.x);
        // Ends the test on a mismatch, so c.start is known to hold a value when the block below
        // reads it.
        ASSERT_EQ (moved.has_value(), c.start.has_value()) << c.name;

        if (moved.has_value())
        {
            EXPECT_NEAR (moved->start, *c.start, 1e-12) << c.name;
            EXPECT_NEAR (moved->end - moved->start, c.window.end - c.window.start, 1e-12) << c.name;
        }
    }
}

TEST (WaveformGeometry, RevealsARangeOutsideTheWindow)
{
    struct Case
    {
        const char* name;
        WaveformWindow window;
        double start, end;
        std::optional<double> newStart;
    };

    // A range that fits is centred: its middle 0.75 less half the span, 0.125, gives 0.625. A
    // longer range begins 12 % of the span into the window: 0.5 - 0.12 * 0.25 = 0.47. The window
    // is then kept within 0..1, which turns 0.85 into 0.75 near the end.
    const Case cases[]{
        {"already shown", {0.25, 0.5}, 0.3, 0.4, std::nullopt},
        {"shown within the tolerance", {0.25, 0.5}, 0.25 - 1e-10, 0.5, std::nullopt},
        {"empty range", {0.25, 0.5}, 0.7, 0.7, std::nullopt},
        {"fits: centred", {0.25, 0.5}, 0.7, 0.8, 0.625},
        {"longer than the span: 12 % lead", {0.0, 0.25}, 0.5, 0.9, 0.47},
        {"near the end: kept inside", {0.0, 0.25}, 0.95, 1.0, 0.75},
        {"clamped ends", {0.5, 0.75}, -1.0, 0.1, 0.0},
    };

    for (const auto& c : cases)
    {
        const auto revealed = revealWaveformRange (c.window, c.start, c.end);
        ASSERT_EQ (revealed.has_value(), c.newStart.has_value()) << c.name;

        if (revealed.has_value())
        {
            EXPECT_NEAR (revealed->start, *c.newStart, 1e-12) << c.name;
            EXPECT_NEAR (revealed->end, *c.newStart + 0.25, 1e-12) << c.name;
        }
    }
}

TEST (WaveformGeometry, ShowsTheLoopReleaseApartFromFortyPixels)
{
    EXPECT_FALSE (isLoopReleaseShownSeparately (130.0f, 100.0f, false));
    EXPECT_FALSE (isLoopReleaseShownSeparately (139.9f, 100.0f, false));
    EXPECT_TRUE (isLoopReleaseShownSeparately (140.0f, 100.0f, false));
    EXPECT_TRUE (isLoopReleaseShownSeparately (100.0f, 100.0f, true)) << "while it is dragged";
}

TEST (WaveformGeometry, CentresTheOperationPillInsideTheFrame)
{
    struct Case
    {
        int width;
        juce::Rectangle<float> pill;
    };

    // The frame is the bounds inset by 0.5; the pill is 136 wide at most, 64 at least, 8 px inside.
    const Case cases[]{
        {216, {40.0f, 47.0f, 136.0f, 22.0f}}, {100, {8.5f, 47.0f, 83.0f, 22.0f}}, {50, {8.5f, 47.0f, 64.0f, 22.0f}}};

    // At width 100 the frame is 99 wide and 8 px on both sides leave 83. At width 50 they would
    // leave 33, so the minimum of 64 applies and the left edge stays at 8.5.
    for (const auto& c : cases)
        EXPECT_EQ (waveformOperationPill ({0, 0, c.width, 116}), c.pill) << c.width;
}
