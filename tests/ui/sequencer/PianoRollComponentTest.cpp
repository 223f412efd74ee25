#include "ui/sequencer/PianoRollComponent.h"

#include "tests/support/ColourMatch.h"
#include "tests/support/RepaintRecorder.h"
#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace qo::ui;
using namespace qo::ui::sequencer;
using namespace qo::test;
using Log = std::vector<std::string>;
using Tool = PianoRollComponent::Tool;

namespace piano_roll_component_test
{

PianoRollNote noteOf (std::uint64_t id, std::int64_t start, std::int64_t length, int key, int velocity = 100)
{
    PianoRollNote note;
    note.id = id;
    note.startTick = start;
    note.lengthTicks = length;
    note.key = key;
    note.velocity = velocity;
    return note;
}

std::string joined (const std::uint64_t* ids, int count)
{
    std::string text;
    for (int index = 0; index < count; ++index)
        text += (index > 0 ? "," : "") + std::to_string (ids[index]);
    return text;
}

/*
    A roll of 838 x 400 (grid x 44..812, y 20..374, 19 rows, top row key 73
    once centred) driven like its owner drives it: every request is logged,
    applied to the owner's own list and pushed back with setNotes.
*/
class PianoRollTest : public ::testing::Test
{
protected:
    PianoRollTest()
    {
        roll.setBounds (0, 0, 838, 400);
        roll.setVisible (true);
        roll.onCreateNote = [this] (std::int64_t start, int key) -> std::uint64_t
        {
            log.push_back ("create " + std::to_string (start) + " " + std::to_string (key));
            if (refuseCreation)
                return 0;
            model.push_back (noteOf (nextId, start, ownerLength, key));
            roll.setNotes (model);
            return nextId++;
        };
        roll.onDeleteNote = [this] (std::uint64_t id)
        {
            log.push_back ("delete " + std::to_string (id));
            std::erase_if (model, [id] (const PianoRollNote& note) { return note.id == id; });
            roll.setNotes (model);
        };
        roll.onMoveNote = [this] (std::uint64_t id, std::int64_t start, int key)
        {
            log.push_back ("move " + std::to_string (id) + " " + std::to_string (start) + " " + std::to_string (key));
            for (auto& note : model)
                if (note.id == id)
                    note.startTick = start, note.key = key;
            roll.setNotes (model);
        };
        roll.onResizeNote = [this] (std::uint64_t id, std::int64_t length)
        {
            log.push_back ("resize " + std::to_string (id) + " " + std::to_string (length));
            for (auto& note : model)
                if (note.id == id)
                    note.lengthTicks = length;
            roll.setNotes (model);
        };
        roll.onSetNoteSpan = [this] (std::uint64_t id, std::int64_t start, std::int64_t length)
        {
            log.push_back ("span " + std::to_string (id) + " " + std::to_string (start) + " " +
                           std::to_string (length));
            for (auto& note : model)
                if (note.id == id)
                    note.startTick = start, note.lengthTicks = length;
            roll.setNotes (model);
        };
        roll.onMoveNotes = [this] (const std::uint64_t* ids, int count, std::int64_t ticks, int keys) {
            log.push_back ("moves " + joined (ids, count) + " by " + std::to_string (ticks) + " " +
                           std::to_string (keys));
        };
        roll.onEditStarted = [this] { log.push_back ("started"); };
        roll.onEditFinished = [this] { log.push_back ("finished"); };
        roll.onViewChanged = [this] { ++viewChanges; };
    }

    /** FIT over the range: 768 / lengthTicks px per tick. */
    void showFit (std::int64_t lengthTicks, std::int64_t snapTicks)
    {
        roll.setTimeline (lengthTicks, snapTicks, 384);
        roll.stepZoom (-1);
        ASSERT_EQ (roll.getZoomLabel(), "FIT");
        viewChanges = 0;
    }

    void setModel (std::vector<PianoRollNote> notes)
    {
        model = std::move (notes);
        roll.setNotes (model);
    }

    /** The middle of the row of `key` at `tick` (unscrolled horizontally). */
    juce::Point<float> at (std::int64_t tick, int key) const
    {
        const auto topKey = roll.getHighKey() - roll.getScrollRows();
        return {static_cast<float> (std::lround (44 + tick * roll.getPixelsPerTick())),
                static_cast<float> (20 + (topKey - key) * 18 + 9)};
    }

    void selectByClicks (std::initializer_list<std::pair<std::int64_t, int>> places)
    {
        roll.setTool (Tool::select);
        for (const auto& [tick, key] : places)
            clickAt (roll, at (tick, key));
    }

    std::vector<std::uint64_t> selected() const { return {roll.getSelectedIds().begin(), roll.getSelectedIds().end()}; }

    ThemeSettings theme;
    PianoRollComponent roll{theme};
    std::vector<PianoRollNote> model;
    std::uint64_t nextId = 1;
    std::int64_t ownerLength = 48;
    bool refuseCreation = false;
    int viewChanges = 0;
    Log log;
};

} // namespace piano_roll_component_test

using namespace piano_roll_component_test;

TEST_F (PianoRollTest, CentresTheKeyRowsAtItsFirstLayout)
{
    EXPECT_EQ (roll.getScrollRows(), 54);
    EXPECT_EQ (roll.getHighKey() - roll.getScrollRows(), 73);
    EXPECT_EQ (roll.getPlayheadOverlay().getBounds(), juce::Rectangle<int> (44, 20, 768, 354));

    // A later resize only clamps; a new key range centres again.
    roll.setBounds (0, 0, 838, 600);
    EXPECT_EQ (roll.getScrollRows(), 54);
    roll.setKeyRange (72, 36);
    EXPECT_EQ (roll.getLowKey(), 36);
    EXPECT_EQ (roll.getHighKey(), 72);
    EXPECT_EQ (roll.getScrollRows(), 3); // 37 keys, 30 rows shown
}

TEST_F (PianoRollTest, ADrawClickCreatesAtTheRoundedTickAndSendsTheOwnersLength)
{
    showFit (384, 0);
    clickAt (roll, {44.0f + 5.0f, at (0, 60).y});
    EXPECT_EQ (log, (Log{"started", "create 3 60", "resize 1 48", "finished"}));

    // A refused creation still closes its gesture at once.
    log.clear();
    refuseCreation = true;
    pressAt (roll, at (200, 62));
    EXPECT_EQ (log, (Log{"started", "create 200 62", "finished"}));
    releaseAt (roll, at (200, 62));
    EXPECT_EQ (log.size(), 3u);
}

TEST_F (PianoRollTest, DrawingKeepsOffNotesAndTheRangeEnd)
{
    showFit (384, 0);
    setModel ({noteOf (7, 96, 48, 60)});

    clickAt (roll, at (100, 60));                   // on the note
    clickAt (roll, {44.0f + 767.0f, at (0, 60).y}); // tick 383.5 rounds to 384: past the end
    EXPECT_TRUE (log.empty());

    // Without snap a new note near the end keeps 24 ticks before it.
    clickAt (roll, at (380, 62));
    EXPECT_EQ (log.at (1), "create 360 62");
}

TEST_F (PianoRollTest, ACreationDragSnapsItsLengthOnlyAfterEightPixels)
{
    showFit (768, 24); // 1 px per tick
    const auto press = at (30, 60);

    // 7 px: the owner's length stands.
    dragFromTo (roll, press, press + juce::Point<float> (7.0f, 0.0f), 1);
    EXPECT_EQ (log, (Log{"started", "create 24 60", "resize 1 48", "finished"}));

    // 34 ticks past the start is nearer 24 than 48; dragging back before the start keeps one unit.
    log.clear();
    dragFromTo (roll, at (300, 62), at (322, 62), 1);
    dragFromTo (roll, at (500, 64), at (380, 64), 3);
    EXPECT_EQ (log, (Log{"started", "create 288 62", "resize 2 24", "finished", "started", "create 480 64",
                         "resize 3 24", "finished"}));
}

TEST_F (PianoRollTest, ACreationDragNearTheGridsRightSideScrollsByOneUnitPerStep)
{
    roll.setTimeline (768, 24, 384); // zoom 1: 2 px per tick, 384 ticks shown
    viewChanges = 0;

    // Held at x 800, 12 px from the right side: each drag event scrolls 24 ticks.
    const auto press = at (360, 60);
    pressAt (roll, press);
    for (int step = 0; step < 3; ++step)
        dragAt (roll, press, {800.0f, press.y});
    releaseAt (roll, {800.0f, press.y}, {}, press);
    EXPECT_EQ (roll.getScrollTick(), 3 * 24);
    EXPECT_EQ (viewChanges, 0);
    EXPECT_EQ (log.at (2), "resize 1 96"); // x 800 is tick 378 + 72 scrolled: 450 - 360, nearest unit 96
}

TEST_F (PianoRollTest, AChordMovesUpASemitoneAsOneRequestInSelectionOrder)
{
    showFit (384, 24);
    setModel ({noteOf (3, 96, 48, 67), noteOf (1, 96, 48, 60), noteOf (2, 96, 48, 64)});
    selectByClicks ({{100, 60}, {100, 64}, {100, 67}});
    ASSERT_EQ (selected(), (std::vector<std::uint64_t>{1, 2, 3}));

    roll.setTool (Tool::move);
    dragFromTo (roll, at (100, 60), at (100, 61));
    EXPECT_EQ (log, (Log{"started", "moves 1,2,3 by 0 1", "finished"}));
    EXPECT_EQ (roll.getNotes()[0].key, 61); // the local copies moved too
}

TEST_F (PianoRollTest, ASelectionMoveStopsEveryNoteAtTheRangeEdgeTogether)
{
    showFit (768, 24); // 1 px per tick
    setModel ({noteOf (1, 48, 24, 60), noteOf (2, 600, 24, 62)});
    selectByClicks ({{50, 60}, {610, 62}});

    roll.setTool (Tool::move);
    dragFromTo (roll, at (610, 62), at (610 - 96, 62));
    EXPECT_EQ (log, (Log{"started", "moves 1,2 by -48 0", "finished"}));
    EXPECT_EQ (roll.getNotes()[0].startTick, 0);
    EXPECT_EQ (roll.getNotes()[1].startTick, 552);

    // Keys stop at the range's edge together: in 60..64 the chord 60, 62 rises two keys at most.
    log.clear();
    roll.setKeyRange (60, 64);
    setModel ({noteOf (1, 48, 24, 60), noteOf (2, 600, 24, 62)});
    dragFromTo (roll, at (610, 62), at (610, 62) - juce::Point<float> (0.0f, 5 * 18.0f));
    EXPECT_EQ (log, (Log{"started", "moves 1,2 by 0 2", "finished"}));
    EXPECT_EQ (roll.getNotes()[0].key, 62);
    EXPECT_EQ (roll.getNotes()[1].key, 64);
}

TEST_F (PianoRollTest, AMoveEndingWhereItBeganSendsNoMove)
{
    showFit (768, 24);
    setModel ({noteOf (1, 48, 24, 60), noteOf (2, 96, 24, 62)});
    selectByClicks ({{50, 60}, {100, 62}});
    roll.setTool (Tool::move);

    pressAt (roll, at (100, 62));
    dragAt (roll, at (100, 62), at (200, 62));
    dragAt (roll, at (100, 62), at (100, 62));
    releaseAt (roll, at (100, 62));
    EXPECT_EQ (log, (Log{"started", "finished"}));
}

TEST_F (PianoRollTest, ASingleMoveSnapsTowardZeroAndSurvivesARefreshMidDrag)
{
    showFit (768, 24);
    setModel ({noteOf (1, 96, 48, 60), noteOf (2, 400, 48, 65)});
    roll.setTool (Tool::move);

    // Grabbed 4 ticks into the note; 100 ticks right gives 196, snapped toward zero to 192.
    pressAt (roll, at (100, 60));
    dragAt (roll, at (100, 60), at (200, 62));
    ASSERT_EQ (roll.getNotes()[0], noteOf (1, 192, 48, 62));

    // The owner refreshes with its unchanged model: the dragged copy stays, the rest follows the owner.
    auto refreshed = model;
    refreshed[1].velocity = 20;
    roll.setNotes (refreshed);
    EXPECT_EQ (roll.getNotes()[0], noteOf (1, 192, 48, 62));
    EXPECT_EQ (roll.getNotes()[1].velocity, 20);

    releaseAt (roll, at (200, 62), {}, at (100, 60));
    EXPECT_EQ (log, (Log{"started", "move 1 192 62", "finished"}));
    EXPECT_EQ (selected(), (std::vector<std::uint64_t>{1}));
}

TEST_F (PianoRollTest, AnEqualListRepaintsNothingAndAChangedOneIsCleaned)
{
    setModel ({noteOf (2, 96, 48, 60), noteOf (1, 0, 24, 64)});
    auto& repaints = RepaintRecorder::installOn (roll);

    roll.setNotes ({noteOf (1, 0, 24, 64), noteOf (2, 96, 48, 60)});
    EXPECT_TRUE (repaints.areas.empty());

    // Id 0, a start at the range end and an empty length are dropped; the rest clipped and clamped.
    roll.setNotes ({noteOf (0, 10, 10, 60), noteOf (3, 768, 10, 60), noteOf (4, 10, 0, 60),
                    noteOf (5, 700, 500, 200, 0), noteOf (6, 10, 5, -4, 300)});
    EXPECT_FALSE (repaints.areas.empty());
    EXPECT_EQ (roll.getNotes(), (std::vector<PianoRollNote>{noteOf (6, 10, 5, 0, 127), noteOf (5, 700, 68, 127, 1)}));
}

TEST_F (PianoRollTest, TheSelectionHoldsAtMost256IdsAndDropsVanishedOnes)
{
    // 300 notes 10 ticks apart on one row at 0.25 px per tick: a sweep passes every one.
    showFit (3072, 0);
    std::vector<PianoRollNote> notes;
    for (std::uint64_t id = 1; id <= 300; ++id)
        notes.push_back (noteOf (id, static_cast<std::int64_t> (id - 1) * 10, 10, 60));
    setModel (notes);

    roll.setTool (Tool::select);
    const auto from = at (0, 60);
    pressAt (roll, from);
    for (int x = 45; x < 44 + 768; ++x)
        dragAt (roll, from, {static_cast<float> (x), from.y});
    releaseAt (roll, {800.0f, from.y}, {}, from);

    ASSERT_EQ (roll.getSelectedIds().size(), 256u);
    EXPECT_EQ (roll.getSelectedIds().front(), 1u);
    EXPECT_EQ (roll.getSelectedIds().back(), 256u);
    EXPECT_TRUE (log.empty()); // selecting is no edit

    std::erase_if (notes, [] (const PianoRollNote& note) { return note.id % 2 == 0; });
    setModel (notes);
    ASSERT_EQ (roll.getSelectedIds().size(), 128u);
    EXPECT_EQ (roll.getSelectedIds()[1], 3u);

    // A click on empty grid clears it.
    clickAt (roll, at (100, 70));
    EXPECT_TRUE (roll.getSelectedIds().empty());
}

TEST_F (PianoRollTest, ErasingDeletesEveryNoteThePointerPassesInOneGesture)
{
    showFit (768, 24);
    setModel ({noteOf (1, 100, 24, 60), noteOf (2, 200, 24, 60), noteOf (3, 300, 24, 61)});
    roll.setTool (Tool::erase);

    dragFromTo (roll, at (110, 60), at (250, 60), 14);
    EXPECT_EQ (log, (Log{"started", "delete 1", "delete 2", "finished"}));
    ASSERT_EQ (roll.getNotes().size(), 1u);

    // Where notes overlap, the one drawn last (the later start) is hit.
    log.clear();
    setModel ({noteOf (4, 96, 96, 60), noteOf (5, 144, 96, 60)});
    clickAt (roll, at (160, 60));
    EXPECT_EQ (log, (Log{"started", "delete 5", "finished"}));
}

TEST_F (PianoRollTest, TheLengthToolDragsTheSelectedNotesEdges)
{
    showFit (768, 24);
    setModel ({noteOf (1, 96, 96, 60)});
    roll.setTool (Tool::length);
    clickAt (roll, at (120, 60)); // selects
    ASSERT_EQ (selected(), (std::vector<std::uint64_t>{1}));
    EXPECT_TRUE (log.empty());

    // The right edge (x 236) grabbed 10 px off and dragged to tick 250: 154 ticks, nearest unit 144.
    dragFromTo (roll, at (182, 60), at (250, 60));
    // The left edge grabbed 6 px above the note (now 96..240), dragged to tick 130: snapped down to 120.
    dragFromTo (roll, at (100, 60) - juce::Point<float> (0.0f, 14.0f), at (130, 60));
    EXPECT_EQ (log, (Log{"started", "resize 1 144", "finished", "started", "span 1 120 120", "finished"}));
}

TEST_F (PianoRollTest, WheelStepsScrollAndABlockedStepKeepsNoRemainder)
{
    roll.setTimeline (768, 24, 384); // zoom 1: 2 px per tick, 384 ticks shown
    viewChanges = 0;

    // 1.6 px left at the start: the whole tick is blocked, and its remainder is not kept.
    wheelAt (roll, at (100, 60), 0.0f, 0.01f);
    EXPECT_EQ (roll.getScrollTick(), 0);
    wheelAt (roll, at (100, 60), 0.0f, -0.004f); // 0.32 ticks right: still nothing
    EXPECT_EQ (roll.getScrollTick(), 0);
    EXPECT_EQ (viewChanges, 0);

    wheelAt (roll, at (100, 60), 0.0f, -0.5f); // 80 px: 40 ticks
    EXPECT_EQ (roll.getScrollTick(), 40);
    wheelAt (roll, at (100, 60), -0.2f, 0.0f, juce::ModifierKeys::shiftModifier); // 36 px: 18 ticks
    EXPECT_EQ (roll.getScrollTick(), 58);
    wheelAt (roll, at (100, 60), -1.0f); // 90 px down: 5 rows
    EXPECT_EQ (roll.getScrollRows(), 59);
    EXPECT_EQ (viewChanges, 3);

    // Outside the component nothing happens.
    wheelAt (roll, {900.0f, 60.0f}, -1.0f);
    EXPECT_EQ (roll.getScrollRows(), 59);
}

TEST_F (PianoRollTest, CommandWheelAndPinchZoomAboutThePointer)
{
    roll.setTimeline (1536, 24, 384);
    viewChanges = 0;
    const auto pointer = juce::Point<float> (44.0f + 300.0f, 100.0f); // tick 150 at zoom 1

    wheelAt (roll, pointer, 0.2f, 0.0f, juce::ModifierKeys::ctrlModifier); // factor 1.15
    EXPECT_NEAR (roll.getZoom(), 1.15, 1e-6);
    EXPECT_EQ (roll.getScrollTick() + std::llround (300.0 / roll.getPixelsPerTick()), 150);
    EXPECT_EQ (viewChanges, 1);

    for (int step = 0; step < 20; ++step)
        roll.mouseMagnify (makeMouseEvent (roll, pointer), 1.35f);
    EXPECT_DOUBLE_EQ (roll.getZoom(), 4.0);

    for (int step = 0; step < 20; ++step)
        roll.mouseMagnify (makeMouseEvent (roll, pointer), 0.75f);
    EXPECT_EQ (roll.getZoomLabel(), "FIT");
    EXPECT_EQ (roll.getScrollRows(), 54); // zooming never scrolls the keys
}

TEST_F (PianoRollTest, TheZoomButtonCyclesItsLabelAndTellsTheOwner)
{
    Log labels{roll.getZoomLabel().toStdString()};
    for (int click = 0; click < 4; ++click)
    {
        roll.cycleZoom();
        labels.push_back (roll.getZoomLabel().toStdString());
    }
    EXPECT_EQ (labels, (Log{"1x", "2x", "4x", "FIT", "1x"}));
    EXPECT_EQ (viewChanges, 4);

    roll.stepZoom (1);
    roll.stepZoom (1);
    roll.stepZoom (1);
    EXPECT_EQ (roll.getZoomLabel(), "4x");
    EXPECT_EQ (viewChanges, 6); // the last step changed nothing
}

TEST_F (PianoRollTest, ScrollBarsDragTheViewAndATinyGridDoesNothing)
{
    roll.setTimeline (768, 24, 384);
    roll.stepZoom (1); // zoom 2: 4 px per tick, 192 ticks of 768 shown
    viewChanges = 0;

    dragFromTo (roll, {100.0f, 390.0f}, {200.0f, 390.0f}, 1); // 100 px x 768 / 764
    EXPECT_EQ (roll.getScrollTick(), 100);
    EXPECT_EQ (viewChanges, 1);

    dragFromTo (roll, {825.0f, 100.0f}, {825.0f, 150.0f}, 1); // 50 px x 128 keys / 350
    EXPECT_EQ (roll.getScrollRows(), 54 + 18);
    EXPECT_EQ (viewChanges, 1); // rows are no horizontal view change

    // A grid 4 px high leaves the vertical bar no track: dragging it changes nothing.
    roll.setBounds (0, 0, 838, 50);
    const auto rows = roll.getScrollRows();
    dragFromTo (roll, {825.0f, 21.0f}, {825.0f, 23.0f}, 2);
    EXPECT_EQ (roll.getScrollRows(), rows);
}

TEST_F (PianoRollTest, ThePlayheadFollowsTheViewAndRepaintsOnlyItsStrips)
{
    showFit (384, 24); // 2 px per tick
    auto& overlay = roll.getPlayheadOverlay();
    auto& repaints = RepaintRecorder::installOn (overlay);

    roll.setPlayheadTick (96.25);
    EXPECT_TRUE (overlay.isPlayheadVisible());
    EXPECT_DOUBLE_EQ (overlay.getPlayheadX(), 192.5);
    roll.setPlayheadTick (97.0);
    EXPECT_EQ (repaints.areas,
               (std::vector<juce::Rectangle<int>>{{188, 0, 11, 354}, {188, 0, 11, 354}, {189, 0, 11, 354}}));

    // The same tick again, a hidden one, and a bad one.
    repaints.areas.clear();
    roll.setPlayheadTick (97.0);
    EXPECT_TRUE (repaints.areas.empty());
    roll.setPlayheadTick (std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE (overlay.isPlayheadVisible());
    EXPECT_FALSE (roll.getPlayheadTick().has_value());
    roll.setPlayheadTick (-1.0);
    EXPECT_FALSE (roll.getPlayheadTick().has_value());

    // Scrolled out of view at zoom 4 (96 ticks shown), back in when the view reaches it.
    roll.setPlayheadTick (200.0);
    roll.cycleZoom();
    roll.cycleZoom();
    roll.cycleZoom();
    ASSERT_EQ (roll.getZoomLabel(), "4x");
    EXPECT_FALSE (overlay.isPlayheadVisible());
    wheelAt (roll, at (10, 60), 0.0f, -1.0f); // 160 px: 20 ticks
    wheelAt (roll, at (10, 60), 0.0f, -5.0f); // 100 ticks more
    EXPECT_EQ (roll.getScrollTick(), 120);
    EXPECT_TRUE (overlay.isPlayheadVisible());
    EXPECT_DOUBLE_EQ (overlay.getPlayheadX(), 80.0 * 8.0);
}

TEST_F (PianoRollTest, PaintsNotesSelectedNotesKeysAndTheAreaPastTheEnd)
{
    roll.setTimeline (288, 24, 384); // zoom 1: 2 px per tick, the range ends at x 620
    setModel ({noteOf (1, 96, 96, 60), noteOf (2, 192, 48, 62)});
    selectByClicks ({{200, 62}});

    const auto image = roll.createComponentSnapshot (roll.getLocalBounds(), true, 1.0f);
    const auto pixel = [&image] (juce::Point<float> p) { return image.getPixelAt ((int)p.x, (int)p.y); };
    const auto colour = [this] (ThemeColourRole role) { return theme.getColour (role); };

    EXPECT_TRUE (nearColour (pixel (at (144, 60)), colour (ThemeColourRole::accent)));
    EXPECT_TRUE (nearColour (pixel (at (216, 62)), colour (ThemeColourRole::primaryText)));
    EXPECT_TRUE (
        nearColour (pixel ({700.0f, at (0, 60).y}),
                    colour (ThemeColourRole::panelBackground)
                        .overlaidWith (colour (ThemeColourRole::inactiveControlBackground).withAlpha (0.52f))));
    // Key cells: B (white) and C sharp (black).
    EXPECT_TRUE (nearColour (pixel ({10.0f, at (0, 59).y}), colour (ThemeColourRole::elevatedPanelBackground)));
    EXPECT_TRUE (
        nearColour (pixel ({10.0f, at (0, 61).y}), colour (ThemeColourRole::inactiveControlBackground).darker (0.5f)));

    // A theme change redraws the notes in the new colours.
    theme.setColour (ThemeColourRole::accent, juce::Colours::orange);
    const auto recoloured = roll.createComponentSnapshot (roll.getLocalBounds(), true, 1.0f);
    const auto note = at (144, 60);
    EXPECT_TRUE (nearColour (recoloured.getPixelAt ((int)note.x, (int)note.y), juce::Colours::orange));

    // Without a grid nothing at all is drawn.
    roll.setBounds (0, 0, 60, 30);
    const auto empty = roll.createComponentSnapshot (roll.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (empty.getPixelAt (10, 10).getAlpha(), 0);
}
