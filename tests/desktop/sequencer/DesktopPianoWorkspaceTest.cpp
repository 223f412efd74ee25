/*
 * Checks that gestures on the piano page reach the pattern store and that the page then shows what
 * the store holds. The fixture puts the page in a desktop window, hands it the engine and selects
 * the first pad of group 1; a test then makes a pattern current, seeds it with events and acts on
 * the page's widgets. Results are read from the pattern engine by pad or event id, and from what
 * the roll, lane and toolbar show. Seeding writes to the store directly, so it has to be announced
 * to the session before the page is read.
 */
#include "desktop/sequencer/DesktopPianoWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/desktop/sequencer/SequencerTestEngine.h"
#include "tests/support/UiEvents.h"
#include "tests/ui/support/DropdownMenuItemTexts.h"
#include "tests/ui/support/ManualUiClock.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The PIANO page driven as a user would, with hand-made mouse events on its roll, lane, toolbar
// and pads, on a real session and engine; the host records the page's edit brackets.

using qo::desktop::DesktopPianoRollToolbar;
using qo::desktop::DesktopPianoWorkspace;
using qo::sequencer::Tick;
using Log = std::vector<std::string>;
using Stepper = DesktopPianoWorkspace::StepperIndex;

namespace desktop_piano_workspace_test
{
// The order of the members matters: what the page is built from stands above it, so it is
// constructed earlier and destroyed later than the page.
struct PianoPage : ::testing::Test
{
    PianoPage()
    {
        // Both callbacks write to one log, so a single comparison checks the number of brackets
        // and their order: one gesture gives begin, commit, while two would give four entries.
        page.beginSequencerEdit = [this] { edits.push_back ("begin"); };
        page.commitSequencerEdit = [this] { edits.push_back ("commit"); };
        window.setBounds (0, 0, 1400, 560);
        // A JUCE component counts as showing once its top-level parent is on the desktop and the
        // whole chain above it is visible, hence both this call and the next.
        window.addToDesktop (0);
        window.setVisible (true);
        window.addAndMakeVisible (page);
        page.setBounds (window.getLocalBounds());
        page.setAuditionEngine (&engine);
        // Groups and pads count from 1 here, while the pattern store's pad index counts from 0:
        // pad (1, 1) is index 0 and pad (1, 9) is index 8.
        session.selectPadTrack (qo::domain::PadTrackId::fromGroupAndPad (1, 1));
    }

    // This body runs before the members are destroyed, so the window leaves the desktop while the
    // page inside it is still whole.
    ~PianoPage() override { window.removeFromDesktop(); }

    /** A pattern of group A made current; its events are added straight to the store. */
    std::uint64_t makePattern (int timing = 4)
    {
        // Timing 4 gives the 24-tick step that the draw test expects; timing 8 switches snapping
        // off. The refresh at the end lets callers read the roll straight after this returns.
        auto& patterns = engine.getPatternEngine();
        const auto id = patterns.createPattern (0, "");
        patterns.setPatternTiming (id, timing);
        session.selectPattern (engine, id);
        page.refreshFromProject();
        return id;
    }

    // The pad is the zero-based index, not the pad number. Velocity and key are narrowed to eight
    // bits with no check, so callers keep them in MIDI's range of 0 to 127. The id returned is
    // what findEvent takes later.
    std::uint64_t addEvent (std::uint64_t pattern, int pad, Tick start, int key, int velocity = 100)
    {
        qo::sequencer::PhraseEventSettings settings;
        settings.velocity = static_cast<std::uint8_t> (velocity);
        settings.key = static_cast<std::uint8_t> (key);
        settings.lengthTicks = 24;
        const auto id = engine.getPatternEngine().addEvent (pattern, pad, start, settings);
        // The event went to the store without passing through the session, so the session is told
        // here; the tests read the roll's notes right after this.
        session.notifySequencerStateChanged();
        return id;
    }

    // Returns a copy, so a result taken before an edit does not follow it and has to be fetched
    // again. A pad without a phrase gives an empty list rather than a failure.
    std::vector<qo::sequencer::PhraseEvent> eventsOf (std::uint64_t pattern, int pad) const
    {
        const auto* phrase = engine.getPatternEngine().findPadPhrase (pattern, pad);
        return phrase != nullptr ? phrase->events : std::vector<qo::sequencer::PhraseEvent>{};
    }

    /** The middle of the key's row, 2 px right of the tick, in the roll. */
    juce::Point<float> rollPoint (Tick tick, int key)
    {
        auto& roll = page.getPianoRoll();
        const auto grid = roll.getLayout().grid;
        // Scrolling is taken off before scaling, so a tick left of the scrolled position gives a
        // point left of the grid, where a click would miss the note.
        const auto x = grid.getX() + static_cast<int> (std::lround (static_cast<double> (tick - roll.getScrollTick()) *
                                                                    roll.getPixelsPerTick()));
        // Rows are 18 px high and keys fall downwards from the first row shown. A key two below
        // that row starts 36 px under the grid's top, and the 9 px added next reach its middle at
        // 45.
        const auto rowTop = grid.getY() + (roll.getHighKey() - roll.getScrollRows() - key) * 18;
        return {static_cast<float> (x + 2), static_cast<float> (rowTop + 9)};
    }

    // Returns void because ASSERT_NE leaves the function with a bare return. A missing button
    // therefore ends this helper with a failure, but the calling test goes on.
    void clickToolbar (DesktopPianoRollToolbar::ButtonId id)
    {
        auto* button = page.getToolbar().findButton (id);
        ASSERT_NE (button, nullptr);
        qo::test::click (*button);
    }

    juce::String stepperText (Stepper index) { return page.getStepper (index).getValueText(); }

    qo::test::ManualTime time;
    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    qo::test::SequencerTestEngine stores;
    // A reference into stores, which has to be declared first.
    qo::audio::PadAuditionEngine& engine = stores.engine;
    juce::Component window;
    DesktopPianoWorkspace page{theme, session, qo::test::manualClockFactory (time)};
    Log edits;
};
} // namespace desktop_piano_workspace_test

using namespace desktop_piano_workspace_test;

// The page gets the session but no engine. The defaults must still be complete, and both ways of
// adding a note, a click on the grid and a direct call, must come to nothing.
TEST_F (PianoPage, WithoutAnEngineThePageShowsDefaultsAndEditsNothing)
{
    DesktopPianoWorkspace bare{theme, session, qo::test::manualClockFactory (time)};
    bare.setBounds (0, 0, 1400, 560);
    window.addAndMakeVisible (bare);
    const auto patternsBefore = engine.getPatternEngine().patternCount();

    // The texts follow the order of StepperIndex, and the list needs one entry for each index
    // below stepperCount, since the loop reads it without a bounds check.
    const std::vector<juce::String> expected{"--", "120", "2", "4/4", "1/16", "50", "0", "0"};
    for (int index = 0; index < Stepper::stepperCount; ++index)
        EXPECT_EQ (bare.getStepper (index).getValueText(), expected[static_cast<size_t> (index)]) << index;

    auto& roll = bare.getPianoRoll();
    // A quarter note is 96 ticks, so 384 is one bar of 4/4 and 24 is the 1/16 shown by the
    // stepper.
    EXPECT_EQ (roll.getLengthTicks(), 384);
    EXPECT_EQ (roll.getSnapTicks(), 24);
    EXPECT_TRUE (roll.getNotes().empty());

    qo::test::clickAt (roll, roll.getLayout().grid.getCentre().toFloat());
    // An id of 0 means that no note was made.
    EXPECT_EQ (bare.addNote (0, 60), 0u);
    EXPECT_EQ (engine.getPatternEngine().patternCount(), patternsBefore);
}

TEST_F (PianoPage, ADrawClickAddsAStepLongNoteOfVelocityHundredAsOneBracket)
{
    const auto pattern = makePattern();
    auto& roll = page.getPianoRoll();
    ASSERT_EQ (roll.getTool(), DesktopPianoWorkspace::Tool::draw);

    // The key is taken from the rows now in view, two below the top one, so the click lands in the
    // grid wherever the roll starts out scrolled.
    const auto key = roll.getHighKey() - roll.getScrollRows() - 2;
    qo::test::clickAt (roll, rollPoint (96, key));

    const auto events = eventsOf (pattern, 0);
    ASSERT_EQ (events.size(), 1u);
    // The click was 2 px right of tick 96, yet the note starts exactly there: 96 is a multiple of
    // the 24-tick snap.
    EXPECT_EQ (events[0].startTick, 96);
    EXPECT_EQ (events[0].key, key);
    EXPECT_EQ (events[0].velocity, 100);
    EXPECT_EQ (events[0].lengthTicks, 24);
    EXPECT_EQ (edits, (Log{"begin", "commit"}));
    ASSERT_EQ (roll.getNotes().size(), 1u) << "the roll shows the model's note";
    EXPECT_EQ (roll.getNotes()[0].id, events[0].eventId);

    // Keys beyond MIDI's are clamped before they reach the session.
    const auto high = page.addNote (192, 130);
    ASSERT_NE (high, 0u);
    EXPECT_EQ (page.findEvent (high)->key, 127);
}

TEST_F (PianoPage, ATimingOfNoTurnsSnapOffAndNewNotesStillGetTheStepLength)
{
    // Without snapping the roll's snap is 0 ticks, so a length taken from it would be an empty
    // note. The expected length comes from the pattern's own geometry instead.
    const auto pattern = makePattern (8);

    EXPECT_EQ (page.getPianoRoll().getSnapTicks(), 0);
    const auto id = page.addNote (5, 60);
    ASSERT_NE (id, 0u);
    EXPECT_EQ (page.findEvent (id)->lengthTicks, engine.getPatternEngine().findPattern (pattern)->geometry().stepTicks);
}

TEST_F (PianoPage, AChordMovedUpASemitoneIsThreeMovesInOneBracket)
{
    const auto pattern = makePattern();
    auto& roll = page.getPianoRoll();
    // Six rows below the top leaves room for the whole gesture: the highest note is root + 4, and
    // after the move root + 5, still one row under the top.
    const auto root = roll.getHighKey() - roll.getScrollRows() - 6;
    const std::vector<std::uint64_t> ids{addEvent (pattern, 0, 48, root), addEvent (pattern, 0, 48, root + 2),
                                         addEvent (pattern, 0, 48, root + 4)};
    ASSERT_EQ (roll.getNotes().size(), 3u);

    clickToolbar (DesktopPianoRollToolbar::selectButton);
    ASSERT_EQ (roll.getTool(), DesktopPianoWorkspace::Tool::select);
    EXPECT_TRUE (page.getToolbar().findButton (DesktopPianoRollToolbar::selectButton)->isHighlighted());
    // Each click adds to the selection without a modifier key; if a click replaced it, the drag
    // below would move one note and leave two behind.
    for (const auto key : {root, root + 2, root + 4})
        qo::test::clickAt (roll, rollPoint (48, key));

    clickToolbar (DesktopPianoRollToolbar::moveButton);
    // Emptied here so that the log holds what the drag alone produces.
    edits.clear();
    const auto from = rollPoint (48, root);
    // 18 px up is exactly one row, so one semitone. The horizontal position stays the same, which
    // is why the start is still expected at tick 48.
    qo::test::dragFromTo (roll, from, from.translated (0.0f, -18.0f));

    const auto events = eventsOf (pattern, 0);
    ASSERT_EQ (events.size(), 3u);
    for (size_t i = 0; i < events.size(); ++i)
    {
        // Notes are looked up by the ids from seeding, so the order in the store does not matter
        // and the move must keep the ids. For i = 2 the key expected is root + 5, up from root +
        // 4.
        EXPECT_EQ (page.findEvent (ids[i])->key, root + 1 + 2 * static_cast<int> (i)) << i;
        EXPECT_EQ (page.findEvent (ids[i])->startTick, 48) << i;
    }
    EXPECT_EQ (edits, (Log{"begin", "commit"}));
}

TEST_F (PianoPage, TheVelocityLaneShowsUnderTheRollAndSetsAChordsVelocityInOneBracket)
{
    const auto pattern = makePattern();
    const auto low = addEvent (pattern, 0, 48, 60, 100);
    // Same start as the other note, so the lane shows the two as one group with one stem.
    const auto high = addEvent (pattern, 0, 48, 64, 51);
    auto& lane = page.getVelocityLane();
    const auto rollBefore = page.getPianoRoll().getBounds();
    EXPECT_FALSE (lane.isVisible());

    qo::test::click (page.getVelocityToggle());
    ASSERT_TRUE (page.isVelocityLaneVisible());
    EXPECT_TRUE (page.getVelocityToggle().isExpanded());
    EXPECT_TRUE (lane.isVisible());
    EXPECT_EQ (lane.getHeight(), 132);
    EXPECT_EQ (lane.getY(), page.getPianoRoll().getBottom() + 8);
    // The roll gives up 140 px: 132 for the lane and 8 for the gap between them.
    EXPECT_EQ (page.getPianoRoll().getHeight(), rollBefore.getHeight() - 140);
    EXPECT_EQ (lane.getPixelsPerTick(), page.getPianoRoll().getPixelsPerTick()) << "the lane follows the roll";
    // Both sides are brought into the page's coordinates by adding each component's own x. The 2
    // px that rollPoint adds to land inside a note are taken off again, and the key passed affects
    // its y alone.
    EXPECT_EQ (lane.getX() + lane.xForTick (48),
               page.getPianoRoll().getX() + static_cast<int> (rollPoint (48, 60).x) - 2)
        << "the stem stands at the note's start";

    ASSERT_EQ (lane.getGroups().size(), 1u);
    // The mean of 100 and 51 is 75.5, shown as 75.
    EXPECT_EQ (lane.getGroups()[0].velocity, 75);
    edits.clear();
    const juce::Point<float> stem (static_cast<float> (lane.xForTick (48)), 60.0f);
    // Pulled to the very top of the lane, both notes end at 127 although they began 49 apart.
    qo::test::dragFromTo (lane, stem, {stem.x, 0.0f});

    EXPECT_EQ (page.findEvent (low)->velocity, 127);
    EXPECT_EQ (page.findEvent (high)->velocity, 127);
    EXPECT_EQ (edits, (Log{"begin", "commit"}));

    qo::test::click (page.getVelocityToggle());
    EXPECT_FALSE (lane.isVisible());
    EXPECT_EQ (page.getPianoRoll().getBounds(), rollBefore);
}

TEST_F (PianoPage, ZoomCyclesAndTheButtonFollows)
{
    makePattern();
    auto* zoom = page.getToolbar().findButton (DesktopPianoRollToolbar::zoomButton);
    ASSERT_NE (zoom, nullptr);
    EXPECT_EQ (zoom->getButtonText(), "ZOOM 1x");

    // Four clicks go once round the cycle, so the last text is the one the button started with.
    for (const auto* text : {"ZOOM 2x", "ZOOM 4x", "ZOOM FIT", "ZOOM 1x"})
    {
        qo::test::click (*zoom);
        EXPECT_EQ (zoom->getButtonText(), text);
    }
}

TEST_F (PianoPage, ThePadRangeButtonSwitchesToPadNineAndShowsItsNotes)
{
    const auto pattern = makePattern();
    // One note on index 0 against two on index 8: the count alone tells which pad the roll is
    // showing.
    addEvent (pattern, 0, 0, 60);
    addEvent (pattern, 8, 96, 62);
    addEvent (pattern, 8, 192, 64);
    EXPECT_EQ (page.getPianoRoll().getNotes().size(), 1u);

    clickToolbar (DesktopPianoRollToolbar::padRangeButton);

    // The half is named by the index of its first pad, so 8 stands for pads 9 to 16. Switching
    // also selects that first pad in the session.
    EXPECT_EQ (page.getPadHalf(), 8);
    EXPECT_EQ (page.getToolbar().findButton (DesktopPianoRollToolbar::padRangeButton)->getButtonText(), "9-16");
    EXPECT_EQ (session.getSelectedPadTrackId(), qo::domain::PadTrackId::fromGroupAndPad (1, 9));
    EXPECT_EQ (page.targetGlobalPadIndex(), 8);
    EXPECT_EQ (page.getPianoRoll().getNotes().size(), 2u);

    clickToolbar (DesktopPianoRollToolbar::padRangeButton);
    EXPECT_EQ (page.getPadHalf(), 0);
    EXPECT_EQ (session.getSelectedPadTrackId(), qo::domain::PadTrackId::fromGroupAndPad (1, 1));
}

TEST_F (PianoPage, APadPressOfTheOtherHalfSwitchesTheHalfBeforeItIsForwarded)
{
    makePattern();
    std::vector<std::pair<int, qo::domain::PadTrackId>> forwarded;
    // The state is recorded inside the callback, because reading it after the click could not tell
    // whether the half changed before or after the request went out.
    page.onPadAuditionRequest = [&] (const qo::ui::PadAuditionRequest& request)
    {
        forwarded.emplace_back (page.getPadHalf(), session.getSelectedPadTrackId());
        EXPECT_EQ (request.padTrackId.pad(), 12);
    };

    auto& grid = page.getPads().getPadGrid();
    const auto padTwelve = qo::domain::PadTrackId::fromGroupAndPad (1, 12);
    auto pressed = false;

    for (int index = 0; index < 16 && ! pressed; ++index)
    {
        auto& cell = grid.getCell (index);
        // The grid is asked which pad each cell shows, so the test does not depend on how cells
        // are ordered. The cell's centre has to be converted to the grid's coordinates first.
        const auto centre = grid.getLocalPoint (&cell, cell.getLocalBounds().getCentre());

        if (grid.padTrackIdAt (centre) == padTwelve)
        {
            qo::test::pressAt (cell, qo::test::centreOf (cell));
            qo::test::releaseAt (cell, qo::test::centreOf (cell));
            pressed = true;
        }
    }

    ASSERT_TRUE (pressed) << "no cell shows pad 12";
    ASSERT_FALSE (forwarded.empty());
    EXPECT_EQ (forwarded.front().first, 8) << "the half switched first";
    EXPECT_EQ (forwarded.front().second, qo::domain::PadTrackId::fromGroupAndPad (1, 9)) << "pad 9 selected first";
}

// Contrast with a press on the pad grid: a selection made in the session does not turn the page to
// the other half. The page keeps its half and falls back to index 0 as its target.
TEST_F (PianoPage, APadOfTheOtherHalfSelectedThroughTheSessionLeavesTheHalf)
{
    makePattern();
    session.selectPadTrack (qo::domain::PadTrackId::fromGroupAndPad (1, 3));
    EXPECT_EQ (page.targetGlobalPadIndex(), 2);

    session.selectPadTrack (qo::domain::PadTrackId::fromGroupAndPad (1, 12));
    EXPECT_EQ (page.getPadHalf(), 0);
    EXPECT_EQ (page.targetGlobalPadIndex(), 0) << "the first pad of the shown half";
}

TEST_F (PianoPage, ThePlayheadFollowsTheTransportAtTheRefreshsTime)
{
    qo::test::FakeAudioDevice device{48000.0, 512, 2};
    qo::test::CallbackBuffers buffers{2, 512};
    // The engine is told about the device before the first callback is run on it, and told that it
    // has stopped at the end of the test.
    engine.audioDeviceAboutToStart (&device);

    const auto pattern = makePattern();
    ASSERT_TRUE (session.setActivePlaybackTarget (qo::domain::PlaybackTarget::pattern()));
    ASSERT_TRUE (session.setPlaybackPattern (engine, pattern));
    page.setPageActive (true);
    EXPECT_TRUE (page.hasPlayheadDriver());

    engine.playFromTick (100);
    // The transport is read from a snapshot, which a rendered block publishes; the same is done
    // after stop() below.
    qo::test::runDeviceCallback (engine, nullptr, buffers, 0);
    // Passing the block's own time leaves nothing to add for time elapsed since, so the position
    // can be compared exactly with 100.
    page.updatePlayhead (engine.readTransportSnapshot().blockTimeSeconds);
    EXPECT_EQ (page.getPianoRoll().getPlayheadTick(), 100.0);

    engine.stop();
    qo::test::runDeviceCallback (engine, nullptr, buffers, 0);
    page.updatePlayhead (engine.readTransportSnapshot().blockTimeSeconds);
    EXPECT_FALSE (page.getPianoRoll().getPlayheadTick().has_value());

    page.setPageActive (false);
    EXPECT_FALSE (page.hasPlayheadDriver());
    engine.audioDeviceStopped();
}

TEST_F (PianoPage, TheOptionsMenuHasPlainLabelsAndClearEmptiesTheRoll)
{
    const auto pattern = makePattern();
    addEvent (pattern, 0, 0, 60);
    ASSERT_EQ (page.getPianoRoll().getNotes().size(), 1u);
    qo::ui::DropdownMenuOverlay overlay{theme};
    window.addChildComponent (overlay);
    overlay.setBounds (window.getLocalBounds());
    page.setDropdownMenuOverlay (&overlay);

    qo::test::click (page.getOptionsButton());
    ASSERT_TRUE (overlay.isShowingMenu());
    // The numbers are part of the labels and skip 2; the click below finds its entry by the word
    // alone.
    EXPECT_EQ (qo::test::dropdownMenuItemTexts (overlay),
               (std::vector<std::string>{"1 RENAME", "3 DUPLICATE", "4 DOUBLE", "5 CLEAR"}));
    auto& list = overlay.getMainList();
    for (int i = 0; i < list.getNumItems(); ++i)
        EXPECT_FALSE (list.getItemButton (i)->getItem().spacedText) << i;

    EXPECT_TRUE (qo::test::clickDropdownMenuItem (overlay, "CLEAR"));
    EXPECT_TRUE (page.getPianoRoll().getNotes().empty());
    // The overlay is a local and dies before the fixture's page, so the page must let go of its
    // pointer here.
    page.setDropdownMenuOverlay (nullptr);
}
