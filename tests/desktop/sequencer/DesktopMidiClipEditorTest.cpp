/*
 * Drives the MIDI clip editor through mouse and key events and through its direct edit calls, then
 * reads the results from the arrangement. The fixture stands in for the owner: it logs the begin
 * and end of edits and counts commits and close requests. Clips are made on the engine and opened
 * in the editor, which shows the part of their notes inside the clip's window. Edits travel back
 * from the editor to the engine and are committed to the project. Note positions passed to the
 * fixture's helper are song ticks, while those of the roll and the editor are counted within the
 * clip.
 */
#include "desktop/sequencer/DesktopMidiClipEditor.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/desktop/sequencer/SequencerTestEngine.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The song's MIDI clip editor driven as a user would, with hand-made mouse events on its roll and
// toolbar, on a real session and engine; the test plays the owner and records the edit brackets.

using qo::desktop::DesktopMidiClipEditor;
using qo::desktop::DesktopPianoRollToolbar;
using qo::sequencer::MidiNote;
using qo::sequencer::Tick;
using Log = std::vector<std::string>;

namespace desktop_midi_clip_editor_test
{
// Owns the session, engine, window and editor for each test. The editor is declared after
// everything it refers to, so it is destroyed before them.
struct MidiClipEditor : ::testing::Test
{
    MidiClipEditor()
    {
        // Begin and end go into one log, so a test can check their order and that each begin has
        // its end. Commits are counted separately.
        editor.onBeginEdit = [this] (const juce::String& name) { edits.push_back ("begin " + name.toStdString()); };
        editor.onEndEdit = [this] { edits.push_back ("end"); };
        editor.onClipEdited = [this] { ++clipEdits; };
        editor.onCloseRequested = [this] { ++closeRequests; };
        window.setBounds (0, 0, 1200, 600);
        // A JUCE component counts as showing only if it and its parents are visible on a desktop,
        // so the window gets a real peer instead of staying detached.
        window.addToDesktop (0);
        window.setVisible (true);
        window.addAndMakeVisible (editor);
        editor.setBounds (window.getLocalBounds());
        editor.setAuditionEngine (&engine);
    }

    // Takes the window off the desktop while the editor and the other members still exist.
    ~MidiClipEditor() override { window.removeFromDesktop(); }

    /** A clip of one bar at `start` on track 3, committed to the project. */
    std::uint64_t addClip (Tick start, Tick length = 384)
    {
        const auto id = engine.getArrangement().addMidiClip (3, start, length);
        session.commitSequencerEdit (engine, false);
        return id;
    }

    std::uint64_t addNote (std::uint64_t clip, Tick timelineTick, Tick length, int key, int velocity = 90)
    {
        // Writes straight to the arrangement and bypasses the editor, so notes set up this way do
        // not raise the count of clip edits.
        const auto id = engine.getArrangement().addMidiNote (clip, timelineTick, length, key, velocity);
        session.commitSequencerEdit (engine, false);
        return id;
    }

    std::vector<MidiNote> notesOf (std::uint64_t clip) const
    {
        const auto* found = engine.getArrangement().findMidiClip (clip);
        // Returns a copy, so it stays valid after later edits. A clip that no longer exists gives
        // an empty list.
        return found != nullptr ? found->notes : std::vector<MidiNote>{};
    }

    /** The middle of the key's row, 2 px right of the local tick, in the roll. */
    juce::Point<float> rollPoint (Tick tick, int key)
    {
        auto& roll = editor.getPianoRoll();
        const auto grid = roll.getLayout().grid;
        // Converts ticks to pixels relative to the scroll position. The 2 px added below keep the
        // point off the exact tick line, where rounding could put it on the wrong side.
        const auto x = grid.getX() + static_cast<int> (std::lround (static_cast<double> (tick - roll.getScrollTick()) *
                                                                    roll.getPixelsPerTick()));
        // Rows are 18 px high and run downwards from the highest visible key. A key two below that
        // one has its top at 36 px and its middle at 45 px below the grid's top.
        const auto rowTop = grid.getY() + (roll.getHighKey() - roll.getScrollRows() - key) * 18;
        return {static_cast<float> (x + 2), static_cast<float> (rowTop + 9)};
    }

    // Picks the third row from the top of the visible part, so a click lands on the grid however
    // the roll is scrolled.
    int visibleKey() { return editor.getPianoRoll().getHighKey() - editor.getPianoRoll().getScrollRows() - 2; }

    void clickGrid (int delta)
    {
        // Only the sign of the delta counts: each call is one click on the minus or the plus.
        const auto& layout = editor.getToolbar().getLayout();
        qo::test::clickAt (editor.getToolbar(), (delta < 0 ? layout.snapMinus : layout.snapPlus).getCentre().toFloat());
    }

    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    qo::test::SequencerTestEngine stores;
    // A reference into the test engine above, which therefore has to be declared first.
    qo::audio::PadAuditionEngine& engine = stores.engine;
    juce::Component window;
    DesktopMidiClipEditor editor{theme, session};
    Log edits;
    int clipEdits = 0;
    int closeRequests = 0;
};
} // namespace desktop_midi_clip_editor_test

using namespace desktop_midi_clip_editor_test;

TEST_F (MidiClipEditor, TheRollShowsTheClipsWindowFromItsLeftEdge)
{
    const auto clip = addClip (0, 384);
    addNote (clip, 0, 24, 59);
    addNote (clip, 48, 96, 60);
    // Runs from 200 to 600, well past the clip's end at 384, to give the roll a note it has to cut
    // off.
    addNote (clip, 200, 400, 64);
    // The window moves in to 96..384: the first note lies before it, the second starts before
    // it and the third runs past it.
    ASSERT_TRUE (engine.getArrangement().setMidiClipBounds (clip, 96, 384, 0, 600));
    editor.setMidiClip (clip);

    const auto& roll = editor.getPianoRoll();
    EXPECT_EQ (roll.getLengthTicks(), 288);
    EXPECT_EQ (roll.getSnapTicks(), 24) << "the 1/16 grid";
    EXPECT_EQ (roll.getTicksPerBar(), 384);
    // Key 59 ends at 24, before the window, and is left out. Key 60 spans 48 to 144, so its
    // visible part is 96 to 144, shown as start 0 and length 48. Key 64 starts at 200 - 96 = 104
    // and is cut at 384, which leaves 184.
    ASSERT_EQ (roll.getNotes().size(), 2u);
    EXPECT_EQ (roll.getNotes()[0].key, 60);
    EXPECT_EQ (roll.getNotes()[0].startTick, 0);
    EXPECT_EQ (roll.getNotes()[0].lengthTicks, 48);
    EXPECT_EQ (roll.getNotes()[1].startTick, 104);
    EXPECT_EQ (roll.getNotes()[1].lengthTicks, 184);
    EXPECT_EQ (editor.getVelocityLane().getGroups().size(), 2u);
    EXPECT_EQ (editor.getToolbar().getLabel (DesktopPianoRollToolbar::snapValueLabel), "1/16");

    // Closing must clear the roll, the velocity lane and the playhead alike, so nothing of the old
    // clip stays on screen.
    editor.closeMidiClip();
    EXPECT_TRUE (roll.getNotes().empty());
    EXPECT_TRUE (editor.getVelocityLane().getGroups().empty());
    EXPECT_FALSE (roll.getPlayheadTick().has_value());
}

TEST_F (MidiClipEditor, TheGridStepsFromNoToAThirtySecondAndANoGridNoteIsASixteenthOfTheBar)
{
    const auto clip = addClip (768);
    editor.setMidiClip (clip);
    auto& toolbar = editor.getToolbar();

    // Grid values run from 0 to 6, so seven clicks reach 0 from whichever value the editor starts
    // with, and at least one click tests the stop.
    for (int i = 0; i < 7; ++i)
        clickGrid (-1);

    EXPECT_EQ (editor.getGrid(), 0) << "the seventh '-' does nothing at NO";
    EXPECT_EQ (toolbar.getLabel (DesktopPianoRollToolbar::snapValueLabel), "NO");
    EXPECT_EQ (editor.getPianoRoll().getSnapTicks(), 0) << "no snap";
    EXPECT_FALSE (toolbar.canSnapStep (-1));

    // A draw click 4 ticks before the clip's end: 24 ticks (4/4), moved back to end at the window's end.
    qo::test::clickAt (editor.getPianoRoll(), rollPoint (380, visibleKey()));
    auto notes = notesOf (clip);
    ASSERT_EQ (notes.size(), 1u);
    // Counted from the clip's start, not the song's: the clip begins at 768, yet the note is
    // stored at 384 - 24 = 360.
    EXPECT_EQ (notes[0].startTick, 360);
    EXPECT_EQ (notes[0].lengthTicks, 24);
    EXPECT_EQ (notes[0].velocity, 100);
    EXPECT_EQ (edits, (Log{"begin Edit MIDI clip notes", "end"}));
    EXPECT_EQ (clipEdits, 1);
    // The engine's state and the project's stored copy must match after the edit, or saving the
    // project would lose the note.
    EXPECT_EQ (session.getProject().sequencerStateJson(), engine.serializeSequencerState())
        << "committed into the project";

    for (int i = 0; i < 7; ++i)
        clickGrid (1);

    EXPECT_EQ (editor.getGrid(), 6) << "the seventh '+' does nothing at 1/32";
    EXPECT_EQ (toolbar.getLabel (DesktopPianoRollToolbar::snapValueLabel), "1/32");
    EXPECT_FALSE (toolbar.canSnapStep (1));
    // Given no length, the note takes one grid step, 384 / 32 = 12 ticks. It starts at 0 and so
    // sorts before the note at 360, which is why it is read at index 0.
    const auto added = editor.addNote (0, 60);
    ASSERT_NE (added, 0u);
    EXPECT_EQ (notesOf (clip)[0].noteId, added);
    EXPECT_EQ (notesOf (clip)[0].lengthTicks, 12);
}

TEST_F (MidiClipEditor, AGroupMovedPastTheEndStopsNoteByNoteAndKeysAndVelocitiesAreClamped)
{
    const auto clip = addClip (0, 192);
    const auto a = addNote (clip, 0, 24, 60);
    const auto b = addNote (clip, 96, 48, 126);
    editor.setMidiClip (clip);

    const std::uint64_t ids[] = {a, b};
    // Each note is limited on its own. The one at 96 would land on 246 and stops at 144, while the
    // one at 0 reaches 150, below its limit of 192 - 24 = 168. Their order swaps, so the later
    // note is now first in the list. Key 126 + 3 is held at 127.
    editor.moveNotes (ids, 2, 150, 3);
    const auto notes = notesOf (clip);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].noteId, b);
    EXPECT_EQ (notes[0].startTick, 144) << "192 - 48: the longer note stops first";
    EXPECT_EQ (notes[0].key, 127);
    EXPECT_EQ (notes[1].startTick, 150) << "the shorter one still moves the whole way";
    EXPECT_EQ (notes[1].key, 63);
    EXPECT_EQ (clipEdits, 1) << "one commit for the group";

    // Velocity 0 becomes 1, so a note cannot be turned down to nothing; the call with 300 below
    // stops at 127.
    editor.setVelocities (ids, 2, 0);
    for (const auto& note : notesOf (clip))
        EXPECT_EQ (note.velocity, 1);

    editor.setVelocities (ids, 2, 300);
    for (const auto& note : notesOf (clip))
        EXPECT_EQ (note.velocity, 127);

    // One for the move and one for each velocity call, however many notes each of them changed.
    EXPECT_EQ (clipEdits, 3);
    const std::uint64_t missing[] = {999};
    editor.moveNotes (missing, 1, 10, 0);
    editor.setVelocities (missing, 1, 50);
    EXPECT_EQ (clipEdits, 3) << "nothing landed, nothing committed";
}

TEST_F (MidiClipEditor, AVelocityDragIsOneNamedBracket)
{
    const auto clip = addClip (0);
    addNote (clip, 96, 24, 60, 80);
    editor.setMidiClip (clip);
    // The lane has to be shown first, since the drag below works from its actual size on screen.
    qo::test::click (editor.getVelocityToggle());
    ASSERT_TRUE (editor.isVelocityLaneVisible());
    auto& lane = editor.getVelocityLane();
    ASSERT_TRUE (lane.isVisible());
    ASSERT_EQ (lane.getGroups().size(), 1u);

    const auto x = static_cast<float> (lane.xForTick (96));
    // Drags from half height to the top edge at the note's own x. The moves in between must all
    // fall into one begin and end pair. The result is only compared with the old 80, as the exact
    // value depends on the lane's geometry.
    qo::test::dragFromTo (lane, {x, static_cast<float> (lane.getHeight() / 2)}, {x, 0.0f});
    EXPECT_EQ (edits, (Log{"begin Edit MIDI clip velocity", "end"}));
    EXPECT_GT (notesOf (clip)[0].velocity, 80);
}

TEST_F (MidiClipEditor, ARemovedClipEmptiesTheRollAndRefusesEdits)
{
    const auto clip = addClip (0);
    const auto note = addNote (clip, 0, 24, 60);
    editor.setMidiClip (clip);
    ASSERT_EQ (editor.getPianoRoll().getNotes().size(), 1u);

    // Removed behind the editor's back, so the editor learns of it only through the refresh on the
    // next line.
    engine.getArrangement().removeMidiClip (clip);
    editor.refreshFromTimelineClip();
    EXPECT_TRUE (editor.getPianoRoll().getNotes().empty());
    // The editor answers 0, its value for no note made. Removing and resizing the old note must
    // also pass without a commit.
    EXPECT_EQ (editor.addNote (0, 60), 0u);
    editor.removeNote (note);
    editor.resizeNote (note, 48);
    EXPECT_EQ (clipEdits, 0);
}

TEST_F (MidiClipEditor, ThePlayheadShowsOnlyInsideTheClipAndTheTimerRunsOnlyWhileAClipShows)
{
    EXPECT_FALSE (editor.isPlayheadTimerRunning()) << "no clip";

    // The engine's song position is 0: inside a clip at 0, outside one at 384.
    const auto atStart = addClip (0);
    const auto later = addClip (384);
    editor.setMidiClip (atStart);
    EXPECT_TRUE (editor.isPlayheadTimerRunning());
    ASSERT_TRUE (editor.getPianoRoll().getPlayheadTick().has_value());
    EXPECT_EQ (*editor.getPianoRoll().getPlayheadTick(), 0.0);

    editor.setMidiClip (later);
    EXPECT_FALSE (editor.getPianoRoll().getPlayheadTick().has_value());

    editor.setVisible (false);
    EXPECT_FALSE (editor.isPlayheadTimerRunning());
    // The open clip is still the later one, whose playhead is hidden. The timer therefore depends
    // on a clip being open and the editor being visible, not on the playhead lying inside the
    // clip.
    editor.setVisible (true);
    EXPECT_TRUE (editor.isPlayheadTimerRunning());
    editor.closeMidiClip();
    EXPECT_FALSE (editor.isPlayheadTimerRunning());
}

TEST_F (MidiClipEditor, BackAndEscapeAskToClose)
{
    editor.setMidiClip (addClip (0));
    auto* back = editor.getToolbar().findButton (DesktopPianoRollToolbar::backButton);
    ASSERT_NE (back, nullptr);
    // The editor only asks. The fixture counts the request and closes nothing, so the same open
    // editor can take the Escape key next.
    qo::test::click (*back);
    EXPECT_EQ (closeRequests, 1);

    // The result tells whether the key was consumed. Escape is, while Ctrl+Z must be passed on so
    // that the owner can handle it.
    EXPECT_TRUE (qo::test::pressKey (editor, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closeRequests, 2);
    EXPECT_FALSE (qo::test::pressKey (editor, juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)))
        << "other keys go on to the owner";
}
