#include "ui/sequencer/PianoRollGeometry.h"

#include <gtest/gtest.h>

using namespace qo::ui::sequencer;

namespace
{

// 838 x 400: grid (44, 20, 768, 354), 19 rows.
const juce::Rectangle<int> rollBounds (0, 0, 838, 400);

PianoRollView fitView (std::int64_t lengthTicks, std::int64_t snapTicks = 0)
{
    PianoRollView view;
    view.zoom = 0.0;
    view.lengthTicks = lengthTicks;
    view.snapTicks = snapTicks;
    return view;
}

} // namespace

TEST (PianoRollGeometry, TicksFromXRoundHalvesAwayFromZero)
{
    // FIT over 384 ticks on a 768 px grid: 2 px per tick, so odd pixels fall on half ticks.
    const PianoRollGeometry geometry (rollBounds, fitView (384));
    ASSERT_DOUBLE_EQ (geometry.getPixelsPerTick(), 2.0);

    const struct
    {
        int x;
        std::int64_t tick;
    } cases[] = {{44, 0}, {45, 1}, {44 + 5, 3}, {44 + 4, 2}, {43, -1}, {41, -2}, {44 + 768, 384}};

    for (const auto& c : cases)
        EXPECT_EQ (geometry.tickAtX (c.x), c.tick) << "x " << c.x;

    EXPECT_EQ (geometry.xForTick (3), 50);
}

TEST (PianoRollGeometry, KeysFromYTruncateTowardZeroAndStayInTheRange)
{
    auto view = fitView (384);
    view.scrollRows = 54; // top row key 73
    const PianoRollGeometry geometry (rollBounds, view);
    ASSERT_EQ (geometry.getTopKey(), 73);

    const struct
    {
        int y;
        int key;
    } cases[] = {{20, 73},
                 {37, 73},
                 {38, 72},
                 {20 + 18 * 18 + 17, 55},
                 // Above the grid the division truncates toward zero: still the top row.
                 {3, 73},
                 {-30, 75}};

    for (const auto& c : cases)
        EXPECT_EQ (geometry.keyAtY (c.y), c.key) << "y " << c.y;

    view.scrollRows = 0;
    view.lowKey = 60;
    view.highKey = 64;
    const PianoRollGeometry narrow (rollBounds, view);
    EXPECT_EQ (narrow.keyAtY (-100), 64);
    EXPECT_EQ (narrow.keyAtY (300), 60);
}

TEST (PianoRollGeometry, SnapsDownTowardZeroAndEndLengthsToTheNearestUnit)
{
    EXPECT_EQ (snapTickDown (47, 24), 24);
    EXPECT_EQ (snapTickDown (-1, 24), -24);
    EXPECT_EQ (snapTickDown (47, 0), 47);
    EXPECT_EQ (snapTickTowardZero (47, 24), 24);
    EXPECT_EQ (snapTickTowardZero (-47, 24), -24);
    EXPECT_EQ (snapTickTowardZero (-47, 0), -47);

    const struct
    {
        std::int64_t start, pointer, range, snap, length;
    } cases[] = {
        {0, 35, 768, 24, 24},    // 35 is nearer 24 than 48
        {0, 36, 768, 24, 48},    // a half unit rounds up
        {0, 5, 768, 24, 24},     // never less than one unit
        {96, 50, 768, 24, 24},   // behind the start: one unit
        {0, 37, 768, 0, 37},     // no snap: tick by tick
        {96, 96, 768, 0, 1},     // no snap, zero length: one tick
        {96, 40, 768, 0, 1},     // no snap, behind the start: one tick
        {700, 900, 768, 24, 68}, // the range end bounds the pointer; snapped up to 72, cut to what is left
        {760, 800, 768, 24, 8},
    };

    for (const auto& c : cases)
        EXPECT_EQ (pianoRollEndLength (c.start, c.pointer, c.range, c.snap), c.length)
            << c.start << " to " << c.pointer << " snap " << c.snap;
}

TEST (PianoRollGeometry, NoteRectanglesClipToTheRangeAndKeepFourPixels)
{
    auto view = fitView (384);
    view.scrollRows = 54;
    const PianoRollGeometry geometry (rollBounds, view);

    PianoRollNote note;
    note.id = 1;
    note.key = 72; // second row
    note.startTick = 10;
    note.lengthTicks = 20;
    EXPECT_EQ (geometry.noteRectangle (note), juce::Rectangle<int> (64, 39, 40, 16));

    note.lengthTicks = 1000; // ends at the range end
    EXPECT_EQ (geometry.noteRectangle (note).getRight(), 44 + 768);

    note.lengthTicks = 1; // 2 px drawn 4 px wide
    EXPECT_EQ (geometry.noteRectangle (note).getWidth(), 4);
}

TEST (PianoRollGeometry, CentringShowsTheMiddleRowsAndClampingKeepsTheViewInside)
{
    const PianoRollGeometry geometry (rollBounds, fitView (384));
    const auto centred = geometry.centredView();
    EXPECT_EQ (centred.scrollRows, 54);
    EXPECT_EQ (PianoRollGeometry (rollBounds, centred).getTopKey(), 73);

    // Zoom 2 shows half a bar (192 ticks) of a 768-tick range.
    PianoRollView view;
    view.zoom = 2.0;
    view.scrollTick = 5000;
    view.scrollRows = 500;
    const auto clamped = PianoRollGeometry (rollBounds, view).clampedView();
    EXPECT_EQ (clamped.scrollTick, 768 - 192);
    EXPECT_EQ (clamped.scrollRows, 128 - 19);

    view.scrollTick = -3;
    view.scrollRows = -3;
    const auto low = PianoRollGeometry (rollBounds, view).clampedView();
    EXPECT_EQ (low.scrollTick, 0);
    EXPECT_EQ (low.scrollRows, 0);
}
