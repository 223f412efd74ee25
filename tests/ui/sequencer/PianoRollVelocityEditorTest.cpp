/*
 * Exercises the velocity lane in two steps: first the mapping between heights and velocities on
 * its own, then the component through simulated mouse events. Items that start on the same tick
 * are merged into one stem, and a press picks a stem that the drag then moves. The new velocity
 * reaches the owner once, on release, between the started and finished calls. The fixture builds a
 * fresh lane for each test and records those calls in a log.
 */
#include "ui/sequencer/PianoRollVelocityEditor.h"

#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace qo::ui;
using namespace qo::ui::sequencer;
using namespace qo::test;

namespace piano_roll_velocity_editor_test
{

/** What the lane told its owner, in order. */
struct LaneLog
{
    std::vector<std::string> calls;
    // Holds the latest report only, copied during the callback so that the log does not depend on
    // the lane's array afterwards.
    std::vector<std::uint64_t> ids;
    int velocity = 0;

    // The callbacks capture this log's address, so it must stay in place while the lane can still
    // call them.
    void attach (PianoRollVelocityEditor& lane)
    {
        lane.onEditStarted = [this] { calls.push_back ("started"); };
        lane.onEditFinished = [this] { calls.push_back ("finished"); };
        lane.onVelocitiesChanged = [this] (const std::uint64_t* changedIds, int count, int newVelocity)
        {
            calls.push_back ("changed");
            ids.assign (changedIds, changedIds + count);
            velocity = newVelocity;
        };
    }
};

/** A lane 400 x 116 over 384 ticks at one pixel per tick: tick t sits at x 44 + t. */
struct PianoRollVelocityEditorTest : ::testing::Test
{
    PianoRollVelocityEditorTest()
    {
        lane.setBounds (0, 0, 400, 116);
        log.attach (lane);
    }

    // Goes through the lane's own xForTick, so the point follows the current view; y is a plain
    // pixel height.
    juce::Point<float> at (std::int64_t tick, int y) const
    {
        return {static_cast<float> (lane.xForTick (tick)), static_cast<float> (y)};
    }

    // Declared before the lane, whose constructor takes it: members are initialised in this order.
    ThemeSettings theme;
    PianoRollVelocityEditor lane{theme};
    LaneLog log;
};

} // namespace piano_roll_velocity_editor_test

using namespace piano_roll_velocity_editor_test;

TEST (PianoRollVelocityLaneGeometryTest, PointerHeightsMapToVelocitiesWithEightPixelMargins)
{
    // 116 px less two margins of 8 leaves 100 px for 126 velocity steps. Height 58 is 50 px down,
    // so 127 - 63 = 64; height 9 gives 125.74, which rounds to 126.
    const PianoRollVelocityLaneGeometry lane{{0, 0, 400, 116}};
    const struct
    {
        int y;
        int velocity;
    } cases[] = {{8, 127}, {108, 1}, {58, 64}, {0, 127}, {-40, 127}, {116, 1}, {500, 1}, {9, 126}};

    for (const auto& c : cases)
        EXPECT_EQ (lane.velocityFromY (c.y), c.velocity) << "y " << c.y;

    EXPECT_EQ (lane.yForVelocity (127), 8);
    EXPECT_EQ (lane.yForVelocity (1), 108);
    EXPECT_EQ (lane.yForVelocity (64), 58);
    EXPECT_EQ (lane.lane(), juce::Rectangle<int> (44, 0, 330, 116));
    EXPECT_EQ (lane.labelColumn(), juce::Rectangle<int> (0, 0, 44, 116));

    // No span at all: every height reads as the top.
    const PianoRollVelocityLaneGeometry flat{{0, 0, 400, 12}};
    // 12 px is less than the two margins together, so there is no span to divide by.
    EXPECT_EQ (flat.velocityFromY (0), 127);
    EXPECT_EQ (flat.velocityFromY (12), 127);
}

TEST_F (PianoRollVelocityEditorTest, AChordIsOneThickStemThatOneDragSetsForEveryNote)
{
    lane.setItems ({{7, 48, 100}, {3, 48, 51}, {9, 200, 90}});

    ASSERT_EQ (lane.getGroups().size(), 2u);
    const auto& chord = lane.getGroups()[0];
    EXPECT_EQ (chord.tick, 48);
    EXPECT_EQ (chord.ids, (std::vector<std::uint64_t>{3, 7}));
    // The stem shows the mean rounded down: (100 + 51) / 2 is 75.5 and gives 75.
    EXPECT_EQ (chord.velocity, 75);
    EXPECT_EQ (PianoRollVelocityEditor::stemThickness (chord), 3);
    EXPECT_EQ (PianoRollVelocityEditor::stemThickness (lane.getGroups()[1]), 2);

    // The press at height 58 already moves the stem to 64 and the drag takes it to 127, yet only
    // the final value is reported.
    dragFromTo (lane, at (48, 58), at (48, 8));

    EXPECT_EQ (log.calls, (std::vector<std::string>{"started", "changed", "finished"}));
    EXPECT_EQ (log.ids, (std::vector<std::uint64_t>{3, 7}));
    EXPECT_EQ (log.velocity, 127);
    EXPECT_EQ (lane.getSelectedGroup(), -1);
}

TEST_F (PianoRollVelocityEditorTest, PressesPickTheNearestStemWithinEightPixels)
{
    lane.setItems ({{1, 100, 64}, {2, 110, 64}});

    // The stems stand at x 144 and 154. The reach of 8 px is inclusive, and a tie goes to the
    // earlier stem.
    const struct
    {
        float x;
        bool opens;
        std::uint64_t id;
    } cases[] = {
        {44.0f + 105.0f, true, 1},  // equally near both: the first
        {44.0f + 106.0f, true, 2},  // nearer the second
        {44.0f + 92.0f, true, 1},   // exactly 8 px away
        {44.0f + 91.0f, false, 0},  // 9 px away
        {44.0f + 119.0f, false, 0}, // 9 px right of the second
        {20.0f, false, 0},          // the label column
    };

    for (const auto& c : cases)
    {
        log = {};
        log.attach (lane);
        dragFromTo (lane, {c.x, 58.0f}, {c.x, 20.0f});

        if (c.opens)
        {
            EXPECT_EQ (log.calls, (std::vector<std::string>{"started", "changed", "finished"})) << c.x;
            EXPECT_EQ (log.ids, std::vector<std::uint64_t>{c.id}) << c.x;
        }
        else
        {
            EXPECT_TRUE (log.calls.empty()) << c.x;
        }

        // Puts both stems back to 64, so that each case starts from the same state.
        lane.setItems ({{1, 100, 64}, {2, 110, 64}});
    }
}

TEST_F (PianoRollVelocityEditorTest, AClickAtTheStemsOwnHeightOnlyOpensAndClosesTheGesture)
{
    lane.setItems ({{5, 24, 64}});

    // Height 58 means velocity 64, which the stem already has.
    clickAt (lane, at (24, 58));

    EXPECT_EQ (log.calls, (std::vector<std::string>{"started", "finished"}));
}

TEST_F (PianoRollVelocityEditorTest, DraggingBeyondTheMarginsClampsAndReturningToTheStartSendsNoChange)
{
    lane.setItems ({{5, 24, 64}});

    pressAt (lane, at (24, 58));
    // Height 300 is far below the bottom margin at 108, so the velocity stops at 1. On release the
    // value is compared with the one from before the press, not with the last one dragged to.
    dragAt (lane, at (24, 58), at (24, 300));
    EXPECT_EQ (lane.getGroups()[0].velocity, 1);
    dragAt (lane, at (24, 58), at (24, 58));
    releaseAt (lane, at (24, 58));

    EXPECT_EQ (log.calls, (std::vector<std::string>{"started", "finished"}));
}

TEST_F (PianoRollVelocityEditorTest, ARefreshWhileAStemIsHeldKeepsItAndItsDraggedVelocity)
{
    lane.setItems ({{1, 24, 64}, {2, 96, 64}});
    pressAt (lane, at (96, 8));
    ASSERT_EQ (lane.getSelectedGroup(), 1);

    // The owner's refresh: another note now starts earlier and the held stem's ids changed.
    lane.setItems ({{4, 0, 30}, {1, 24, 64}, {2, 96, 64}, {3, 96, 64}});

    // The new note at tick 0 sorts first and pushes the held stem from index 1 to 2. The selection
    // has to follow, or the drag would go on with the wrong stem.
    EXPECT_EQ (lane.getSelectedGroup(), 2);
    // The dragged value wins over the 64 that the refresh brought in.
    EXPECT_EQ (lane.getGroups()[2].velocity, 127);

    releaseAt (lane, at (96, 8));
    // The report names the ids the stem has at release, including note 3, which joined after the
    // press.
    EXPECT_EQ (log.ids, (std::vector<std::uint64_t>{2, 3}));
    EXPECT_EQ (log.velocity, 127);
}

TEST_F (PianoRollVelocityEditorTest, ItemsOutsideTheRangeAndIdZeroAreShownAsTheModelAllows)
{
    lane.setView (192, 24, 384, 0, 2.0);
    // Tick 500 is pulled back to 191, the last of 192 ticks, and tick -5 up to 0. Velocities 200
    // and 0 become 127 and 1, and the item with id 0 is dropped.
    lane.setItems ({{1, 500, 200}, {0, 10, 90}, {2, -5, 0}});

    ASSERT_EQ (lane.getGroups().size(), 2u);
    EXPECT_EQ (lane.getGroups()[0].tick, 0);
    EXPECT_EQ (lane.getGroups()[0].velocity, 1);
    EXPECT_EQ (lane.getGroups()[1].tick, 191);
    EXPECT_EQ (lane.getGroups()[1].velocity, 127);
    EXPECT_EQ (lane.xForTick (191), 44 + 382);
}

TEST_F (PianoRollVelocityEditorTest, SetViewRepairsValuesTheRollCannotMean)
{
    lane.setView (0, 0, -4, 12, std::numeric_limits<double>::infinity());

    // Zero or negative lengths become 1, which keeps them usable as divisors. The scroll position
    // is kept even though it lies past that length, and an infinite scale falls back to 1.
    EXPECT_EQ (lane.getLengthTicks(), 1);
    EXPECT_EQ (lane.getTicksPerBar(), 1);
    EXPECT_EQ (lane.getScrollTick(), 12);
    EXPECT_DOUBLE_EQ (lane.getPixelsPerTick(), 1.0);
}

TEST_F (PianoRollVelocityEditorTest, AStemIsDrawnFromTheBottomMarginUpToItsVelocity)
{
    lane.setItems ({{1, 48, 100}, {2, 48, 51}});
    // At scale 1 a pixel of the snapshot matches a component coordinate, so the lane's own
    // geometry can be used to probe it.
    const auto image = lane.createComponentSnapshot (lane.getLocalBounds(), true, 1.0f);
    const auto accent = theme.getColour (ThemeColourRole::accent);
    const auto x = lane.xForTick (48);
    // The two notes average 75, which puts the top at height 49; the stem runs from there down to
    // 108.
    const auto top = lane.geometry().yForVelocity (75);

    EXPECT_EQ (image.getPixelAt (x, top + 10).withAlpha (1.0f), accent) << "inside the stem";
    EXPECT_EQ (image.getPixelAt (x, 104).withAlpha (1.0f), accent) << "just above the bottom margin";
    EXPECT_NE (image.getPixelAt (x, top - 8).withAlpha (1.0f), accent) << "above the dot";
    EXPECT_NE (image.getPixelAt (x + 20, top + 10).withAlpha (1.0f), accent) << "beside the stem";
}
