#include "ui/sequencer/PianoRollToolbarLayout.h"
#include "ui/sequencer/PianoRollLaneLayout.h"

#include <gtest/gtest.h>

using namespace qo::ui::sequencer;
using Rect = juce::Rectangle<int>;

TEST (PianoRollToolbarLayoutTest, ThePianoPageSpreadsItsButtonsUpTo132PixelsEach)
{
    const auto layout = computePianoRollToolbarLayout ({0, 0, 1000, 40}, PianoRollToolbarVariant::pianoPage, 7);

    ASSERT_EQ (layout.buttons.size(), 7u);
    for (size_t i = 0; i < layout.buttons.size(); ++i)
        EXPECT_EQ (layout.buttons[i], Rect (static_cast<int> (i) * 138, 0, 132, 40)) << i;

    EXPECT_TRUE (layout.zoomPlus.isEmpty());
    EXPECT_TRUE (layout.snapValue.isEmpty());

    // Narrow: equal shares, the last one clipped by what is left.
    const auto narrow = computePianoRollToolbarLayout ({0, 0, 100, 40}, PianoRollToolbarVariant::pianoPage, 7);
    EXPECT_EQ (narrow.buttons[0], Rect (0, 0, 9, 40));
    EXPECT_EQ (narrow.buttons[6], Rect (90, 0, 9, 40));
}

TEST (PianoRollToolbarLayoutTest, TheClipEditorPutsItsSteppersRightAndItsButtonsLeft)
{
    const auto layout = computePianoRollToolbarLayout ({0, 0, 800, 42}, PianoRollToolbarVariant::clipEditor, 6);

    EXPECT_EQ (layout.zoomPlus, Rect (750, 6, 38, 30));
    EXPECT_EQ (layout.zoomMinus, Rect (712, 6, 38, 30));
    EXPECT_EQ (layout.zoomValue, Rect (660, 6, 52, 30));
    EXPECT_EQ (layout.snapPlus, Rect (610, 6, 38, 30));
    EXPECT_EQ (layout.snapMinus, Rect (572, 6, 38, 30));
    EXPECT_EQ (layout.snapValue, Rect (508, 6, 64, 30));
    EXPECT_EQ (layout.buttonArea, Rect (12, 6, 484, 30));

    ASSERT_EQ (layout.buttons.size(), 6u);
    for (size_t i = 0; i < layout.buttons.size(); ++i)
        EXPECT_EQ (layout.buttons[i], Rect (12 + static_cast<int> (i) * 81, 6, 75, 30)) << i;

    // Too narrow for its steppers: they take what there is and no button has room.
    const auto tiny = computePianoRollToolbarLayout ({0, 0, 100, 42}, PianoRollToolbarVariant::clipEditor, 6);
    EXPECT_EQ (tiny.zoomPlus, Rect (50, 6, 38, 30));
    EXPECT_EQ (tiny.zoomMinus, Rect (12, 6, 38, 30));
    EXPECT_TRUE (tiny.zoomValue.isEmpty());
    EXPECT_TRUE (tiny.buttons[0].isEmpty());
}

TEST (PianoRollLaneLayoutTest, AShownLaneTakesUpTo132PixelsUnderAnEightPixelGapAsWideAsTheRoll)
{
    const Rect toolbar (0, 0, 600, 40);
    const struct
    {
        int editorBottom;
        bool lane;
        Rect roll;
        Rect laneRect;
    } cases[] = {
        // 300 px below the toolbar's gap (and 10 px above the editor's bottom).
        {360, true, {12, 50, 596, 160}, {12, 218, 596, 132}}, // 300 px under the toolbar's gap
        {360, false, {12, 50, 596, 300}, {}},                 // hidden: the roll takes all
        {160, true, {12, 50, 596, 0}, {12, 50, 596, 100}},    // 100 px: the lane takes all
        {194, true, {12, 50, 596, 0}, {12, 52, 596, 132}},    // 134 px: a 2 px gap
        {204, true, {12, 50, 596, 4}, {12, 62, 596, 132}},    // 144 px: a 4 px roll
        {40, true, {12, 50, 596, 0}, {12, 50, 596, 0}},       // no room at all
    };

    for (const auto& c : cases)
    {
        const Rect editor (10, 0, 600, c.editorBottom);
        const auto layout = computePianoRollLaneLayout (editor, toolbar, c.lane);
        EXPECT_EQ (layout.roll, c.roll) << c.editorBottom << " " << c.lane;
        EXPECT_EQ (layout.lane, c.laneRect) << c.editorBottom << " " << c.lane;
    }
}

TEST (PianoRollLaneLayoutTest, TheToggleSitsInTheRollsBottomRightCorner)
{
    const Rect toolbar (0, 0, 600, 40);

    EXPECT_EQ (computePianoRollLaneLayout ({0, 0, 604, 360}, toolbar, false).toggle, Rect (578, 326, 22, 22));
    // A roll 12 px high shrinks the square to fit.
    EXPECT_EQ (computePianoRollLaneLayout ({0, 0, 604, 72}, toolbar, false).toggle.getWidth(), 12);
}
