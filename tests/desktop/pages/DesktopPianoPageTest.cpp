/*
 * A fixture creates a pattern through the session, shows the installed page and turns a tick and a
 * key into a point on the roll. The tests click and drag at such points, then compare the names in
 * the undo history and the events in the engine's pattern store. Step counts are taken after the
 * notes are drawn, so that only the gesture under test is measured.
 */
#include "desktop/pages/DesktopPianoPage.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "sequencer/Pattern.h"
#include "tests/desktop/support/EditorPageFixture.h"
#include "tests/support/UiEvents.h"

#include <cmath>

// The PIANO page inside the controller: a drawn note, a chord moved up a semitone and a velocity
// drag on the lane come back from the undo history as one step each, named for what they changed.

using qo::desktop::DesktopPianoRollToolbar;
using qo::desktop::DesktopPianoWorkspace;
using qo::sequencer::Tick;

namespace desktop_piano_page_test
{
struct ControllerPianoPage : qo::desktop::test::EditorPageFixture<qo::desktop::DesktopPianoPage>
{
    // The ASSERT macros leave only this function, so a test calls it inside
    // ASSERT_NO_FATAL_FAILURE. Otherwise it would go on with piano still null. The pattern is
    // created before the page is shown, because the page is expected to open on it.
    void openOnPiano()
    {
        open();
        ASSERT_TRUE (session().createPattern (engine(), "", pattern));

        ASSERT_NO_FATAL_FAILURE (showInstalledPage (Page::piano));
        piano = &page->getWorkspace();
        piano->setBounds (0, 0, 1400, 560);
        ASSERT_EQ (piano->getCurrentPatternId(), pattern);
    }

    // Gives a point 2 px right of the tick and in the middle of the key's row, with rows 18 px
    // high counted down from the highest visible key. A key six below that one gives 6 * 18 + 9 =
    // 117 px under the top of the grid.
    juce::Point<float> rollPoint (Tick tick, int key)
    {
        auto& roll = piano->getPianoRoll();
        const auto grid = roll.getLayout().grid;
        const auto x = grid.getX() + static_cast<int> (std::lround (static_cast<double> (tick - roll.getScrollTick()) *
                                                                    roll.getPixelsPerTick()));
        return {static_cast<float> (x + 2),
                static_cast<float> (grid.getY() + (roll.getHighKey() - roll.getScrollRows() - key) * 18 + 9)};
    }

    std::vector<juce::String> names() { return undoStepNames(); }

    std::uint64_t pattern = 0;
    DesktopPianoWorkspace* piano = nullptr;
};
} // namespace desktop_piano_page_test

using namespace desktop_piano_page_test;

TEST_F (ControllerPianoPage, ADrawnNoteAndAChordMoveAreOneNamedStepEach)
{
    ASSERT_NO_FATAL_FAILURE (openOnPiano());
    auto& roll = piano->getPianoRoll();
    // Six rows below the top visible key, so the chord's highest note, lowest + 4, still has room
    // to move up one row and stay in view.
    const auto lowest = roll.getHighKey() - roll.getScrollRows() - 6;

    qo::test::clickAt (roll, rollPoint (0, lowest));
    EXPECT_EQ (names(), std::vector<juce::String> ({"Add note 01 for GROUP A PAD 01"}));
    qo::test::clickAt (roll, rollPoint (0, lowest + 2));
    qo::test::clickAt (roll, rollPoint (0, lowest + 4));
    ASSERT_EQ (roll.getNotes().size(), 3u);
    // Counted before the selecting clicks, so a click that recorded a step of its own would fail
    // the check for before + 1.
    const auto before = names().size();

    qo::test::click (*piano->getToolbar().findButton (DesktopPianoRollToolbar::selectButton));
    for (const auto key : {lowest, lowest + 2, lowest + 4})
        qo::test::clickAt (roll, rollPoint (0, key));
    qo::test::click (*piano->getToolbar().findButton (DesktopPianoRollToolbar::moveButton));
    const auto from = rollPoint (0, lowest);
    // One row is 18 px, so this drag up is one semitone. It starts on the lowest note, yet the
    // whole selection has to follow.
    qo::test::dragFromTo (roll, from, from.translated (0.0f, -18.0f));

    ASSERT_EQ (names().size(), before + 1);
    EXPECT_EQ (names().back(), "Move note 01 for GROUP A PAD 01");
    const auto* phrase = engine().getPatternEngine().findPadPhrase (pattern, 0);
    ASSERT_NE (phrase, nullptr);
    std::vector<int> keys;
    for (const auto& event : phrase->events)
        keys.push_back (event.key);
    // Sorted so that the check does not depend on the order in which the phrase holds its events.
    std::sort (keys.begin(), keys.end());
    EXPECT_EQ (keys, (std::vector<int>{lowest + 1, lowest + 3, lowest + 5}));

    ASSERT_TRUE (controller().getUndoSteps().undo());
    EXPECT_EQ (names().size(), before);
}

TEST_F (ControllerPianoPage, AVelocityDragOnTheLaneIsOneNamedStep)
{
    ASSERT_NO_FATAL_FAILURE (openOnPiano());
    auto& roll = piano->getPianoRoll();
    const auto lowest = roll.getHighKey() - roll.getScrollRows() - 6;
    qo::test::clickAt (roll, rollPoint (0, lowest));
    qo::test::clickAt (roll, rollPoint (0, lowest + 4));
    const auto before = names().size();

    qo::test::click (piano->getVelocityToggle());
    auto& lane = piano->getVelocityLane();
    // Both notes start at tick 0 and so share this x. One drag to the bottom of the lane has to
    // change both, and the velocity stops at 1, not 0.
    const juce::Point<float> stem (static_cast<float> (lane.xForTick (0)), 60.0f);
    qo::test::dragFromTo (lane, stem, {stem.x, static_cast<float> (lane.getHeight())});

    ASSERT_EQ (names().size(), before + 1);
    EXPECT_EQ (names().back(), "Change VELOCITY 100 to 1 for GROUP A PAD 01 STEP 01");
    for (const auto& event : engine().getPatternEngine().findPadPhrase (pattern, 0)->events)
        EXPECT_EQ (event.velocity, 1);
}
