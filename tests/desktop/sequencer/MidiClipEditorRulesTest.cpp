/*
 * Feeds fixed inputs to the clip editor's free functions and compares the results with ticks and
 * pixels worked out by hand. Most results are relative to the clip's window, so a note or playhead
 * at the window's start reads as 0. The roll, resize and playhead tests share one clip from
 * windowedClip, so a change to its numbers shifts the expected values in all three. The roll's
 * notes are also the input of the velocity items.
 */
#include "desktop/sequencer/MidiClipEditorRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The MIDI clip editor's arithmetic: the clip's window on its notes, new notes, clamps, the grid,
// the playhead and the layout, against the worked numbers.

using qo::sequencer::MidiClip;
using qo::sequencer::MidiNote;
using qo::sequencer::Tick;
using qo::ui::sequencer::PianoRollNote;
using Rect = juce::Rectangle<int>;

namespace
{
/** A clip at tick 384 showing content 96..288 of a 0..400 content. */
MidiClip windowedClip()
{
    MidiClip clip;
    clip.midiClipId = 7;
    clip.audioTrackId = 3;
    clip.timelineStartTick = 384;
    clip.timelineLengthTicks = 192;
    // The window runs from 96 to 96 + 192 = 288: the timeline length sets its end here, as the
    // source length of 600 reaches further.
    clip.sourceStartTick = 96;
    clip.sourceLengthTicks = 600;
    clip.notes = {
        MidiNote{1, 0, 48, 60, 90},    // wholly before the window
        MidiNote{2, 48, 96, 62, 80},   // starts before it: shown from 0
        MidiNote{3, 100, 400, 64, 70}, // longer than the window: shown to its end
        MidiNote{4, 287, 10, 65, 60},  // starts on the window's last tick
        MidiNote{5, 288, 10, 67, 50},  // starts at the window's end
    };
    return clip;
}
} // namespace

TEST (MidiClipEditorRules, TheRollShowsTheNotesMeetingTheWindowCutAtItsEdges)
{
    const auto notes = qo::desktop::midiClipRollNotes (windowedClip());

    // Starts are counted from 96 and ends are cut at 288. Note 3 starts at 100 - 96 = 4 and keeps
    // 192 - 4 = 188 of its 400 ticks. Note 5 drops out because the end tick is outside the window.
    const std::vector<PianoRollNote> expected{
        {2, 0, 48, 62, 80},
        {3, 4, 188, 64, 70},
        {4, 191, 1, 65, 60},
    };
    EXPECT_EQ (notes, expected);

    const auto items = qo::desktop::midiClipVelocityItems (notes);
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].tick, 0);
    EXPECT_EQ (items[1].id, 3u);
    EXPECT_EQ (items[2].velocity, 60);
}

TEST (MidiClipEditorRules, ANewNoteTakesTheGridStepOrASixteenthOfTheBarWithoutGrid)
{
    struct Case
    {
        int grid;
        Tick barTicks;
        Tick length;
    };
    // From grid 1 on, the bar is halved once for each further step, so grid 4 gives 384 / 8 = 48.
    // Grid 0 gives a sixteenth of the bar, 288 / 16 = 18, and a bar length of 0 still yields 24.
    const Case cases[] = {
        {0, 384, 24}, {0, 288, 18}, {0, 0, 24},   {1, 384, 384}, {2, 384, 192},
        {3, 384, 96}, {4, 384, 48}, {5, 384, 24}, {6, 384, 12},  {1, 288, 288},
    };

    for (const auto& c : cases)
        EXPECT_EQ (qo::desktop::midiClipNewNoteLength (c.grid, c.barTicks), c.length)
            << "grid " << c.grid << " bar " << c.barTicks;
}

TEST (MidiClipEditorRules, TheGridStepsBetweenNoAndAThirtySecond)
{
    struct Case
    {
        int grid;
        int delta;
        bool allowed;
    };
    // The grid runs from 0 to 6. A delta of 0 is refused although 3 is in range, and 3 + 4 = 7 is
    // past the end.
    const Case cases[] = {{0, -1, false}, {0, 1, true},  {5, 1, true},  {6, 1, false},
                          {6, -1, true},  {3, 0, false}, {1, -1, true}, {3, 4, false}};

    for (const auto& c : cases)
        EXPECT_EQ (qo::desktop::canStepMidiClipGrid (c.grid, c.delta), c.allowed) << c.grid << " " << c.delta;
}

TEST (MidiClipEditorRules, StartsAndLengthsStayInsideTheWindow)
{
    using qo::desktop::clampMidiClipNoteStart;
    // The latest start is the window length less the note length, 384 - 24 = 360. When that falls
    // below 0, as with 384 - 500, the start at 0 wins.
    EXPECT_EQ (clampMidiClipNoteStart (383, 24, 384), 360) << "a note at the last tick ends at the window end";
    EXPECT_EQ (clampMidiClipNoteStart (-5, 24, 384), 0);
    EXPECT_EQ (clampMidiClipNoteStart (100, 500, 384), 0) << "longer than the window: at its start";
    EXPECT_EQ (clampMidiClipNoteStart (100, 0, 384), 100) << "a length below 1 counts as 1";
    EXPECT_EQ (qo::desktop::midiClipWindowLength (nullptr), 1);

    const auto clip = windowedClip();
    using qo::desktop::midiClipResizedNoteLength;
    // Lengths count from the note's own start. A note at 48 has 96 - 48 = 48 ticks hidden before
    // the window, which are kept on top of the 192 it can show.
    EXPECT_EQ (midiClipResizedNoteLength (48, clip, 500), 48 + 192) << "the part before the window stays";
    EXPECT_EQ (midiClipResizedNoteLength (200, clip, 500), 88) << "up to the window's end";
    EXPECT_EQ (midiClipResizedNoteLength (200, clip, 0), 1);
}

TEST (MidiClipEditorRules, ThePlayheadShowsOnlyInsideTheClip)
{
    const auto clip = windowedClip();
    // Ordered comparisons with NaN are false, so a plain test for lying outside the clip would let
    // it through.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double position;
        std::optional<double> playhead;
    };
    // The result is the position less 384. Both ends count as inside, so 576 still shows at 192,
    // unlike a note starting on the window's end.
    const Case cases[] = {{383.5, std::nullopt}, {384.0, 0.0},          {480.25, 96.25},
                          {576.0, 192.0},        {576.5, std::nullopt}, {nan, std::nullopt}};

    for (const auto& c : cases)
        EXPECT_EQ (qo::desktop::midiClipPlayhead (c.position, clip), c.playhead) << c.position;
}

TEST (MidiClipEditorRules, TheLayoutStacksToolbarRollAndLaneInsideTheInset)
{
    using qo::desktop::computeMidiClipEditorLayout;

    // An inset of 8 leaves 784 x 384. The toolbar takes 42 and a gap of 8 follows, so the roll
    // starts at 58 and ends at 392. The toggle sits 2 pixels in from the roll's right and bottom
    // edges.
    const auto hidden = computeMidiClipEditorLayout ({0, 0, 800, 400}, false);
    EXPECT_EQ (hidden.toolbar, Rect (8, 8, 784, 42));
    EXPECT_EQ (hidden.roll, Rect (8, 58, 784, 334));
    EXPECT_TRUE (hidden.lane.isEmpty());
    EXPECT_EQ (hidden.toggle, Rect (768, 368, 22, 22));

    // The lane takes the bottom 132 pixels, from 260. After a gap of 8 the roll ends at 252, and
    // the toggle moves up with it.
    const auto shown = computeMidiClipEditorLayout ({0, 0, 800, 400}, true);
    EXPECT_EQ (shown.lane, Rect (8, 260, 784, 132));
    EXPECT_EQ (shown.roll, Rect (8, 58, 784, 194));
    EXPECT_EQ (shown.toggle, Rect (768, 228, 22, 22));

    // The inset leaves 14 x 44, of which the toolbar takes 42: nothing remains for the roll, and
    // sizes stop at 0 instead of going negative.
    const auto tiny = computeMidiClipEditorLayout ({0, 0, 30, 60}, true);
    EXPECT_EQ (tiny.toolbar, Rect (8, 8, 14, 42));
    EXPECT_EQ (tiny.roll.getHeight(), 0);
    EXPECT_EQ (tiny.toggle.getWidth(), 0);
}
