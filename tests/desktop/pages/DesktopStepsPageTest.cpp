/*
 * A fixture prepares a pattern with an event on the second pad, shows the page and leaves the
 * first pad's row empty for the tests to edit. Clicks, a step move and a stepper gesture go
 * through the workspace, and the outcome is read from the engine's phrases and from the undo step
 * names. The events are made before the page is shown, so each test starts with an empty history.
 */
#include "desktop/pages/DesktopStepsPage.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "sequencer/Pattern.h"
#include "tests/desktop/support/EditorPageFixture.h"
#include "tests/support/UiEvents.h"

// The STEPS page inside the controller: its clicks, its step move and a stepper hold come back
// from the undo history named for what they changed.

using qo::desktop::DesktopStepsWorkspace;

namespace desktop_steps_page_test
{
/** Stands in for the mixer, shown under its id as the real page will be. */
struct StandInPage final : qo::desktop::DesktopWorkspacePage
{
};

// The pattern id and the workspace pointer are set by openOnSteps(), so the helpers below may be
// called only after it has succeeded.
struct ControllerStepsPage : qo::desktop::test::EditorPageFixture<qo::desktop::DesktopStepsPage>
{
    void openOnSteps()
    {
        open();
        controller().getLowerWorkspaceHost().installPage (Page::mixer, std::make_unique<StandInPage>());

        // PATTERN 1 in SEQUENCE 1, pad 2 holding an event, made on PADS.
        ASSERT_TRUE (session().createPattern (engine(), "", pattern));
        // Pad index 1 is the second pad. An event id of 0 would mean that nothing was added.
        ASSERT_NE (session().addPatternEvent (engine(), pattern, 1, 0, settings), 0u);

        ASSERT_NO_FATAL_FAILURE (showInstalledPage (Page::steps));
        steps = &page->getWorkspace();
        steps->setBounds (0, 0, 1200, 420);
        ASSERT_EQ (steps->getCurrentPatternId(), pattern);
    }

    void clickCell (int row, int column)
    {
        auto& cell = steps->getCell (row, column);
        qo::test::clickAt (cell, qo::test::centreOf (cell));
    }

    // The store gives only an id for the step, so the event itself is searched for in the pad's
    // phrase. Returns null when the pad has no phrase or no event at that step. The pointer leads
    // into the phrase, so it should be read before the next edit.
    const qo::sequencer::PhraseEvent* eventOfPadOne (int step)
    {
        const auto id = engine().getPatternEngine().eventIdAtStep (pattern, 0, step);
        const auto* phrase = engine().getPatternEngine().findPadPhrase (pattern, 0);
        if (phrase == nullptr)
            return nullptr;
        for (const auto& event : phrase->events)
            if (event.eventId == id)
                return &event;
        return nullptr;
    }

    std::vector<juce::String> names() { return undoStepNames(); }

    std::uint64_t pattern = 0;
    qo::sequencer::PhraseEventSettings settings{100, 60, 24, 0, 0, 0};
    DesktopStepsWorkspace* steps = nullptr;
};
} // namespace desktop_steps_page_test

using namespace desktop_steps_page_test;

TEST_F (ControllerStepsPage, ClicksAddAndRemoveNamedStepsAndNothingIsRecordedUnderTheMixer)
{
    ASSERT_NO_FATAL_FAILURE (openOnSteps());
    EXPECT_TRUE (names().empty()) << "made on PADS";

    // Column 4 is the fifth step, hence "step 05" in the undo name. At 24 ticks a step it starts
    // at 4 * 24 = 96.
    clickCell (0, 4);
    const auto* added = eventOfPadOne (4);
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (added->startTick, 96);
    EXPECT_EQ (added->velocity, 100);
    EXPECT_EQ (added->key, 60);
    EXPECT_EQ (added->lengthTicks, 24);
    EXPECT_EQ (names(), std::vector<juce::String> ({"Add step 05 for GROUP A PAD 01"}));

    clickCell (0, 4);
    EXPECT_EQ (eventOfPadOne (4), nullptr);
    EXPECT_EQ (names(),
               (std::vector<juce::String>{"Add step 05 for GROUP A PAD 01", "Remove step 05 from GROUP A PAD 01"}));

    ASSERT_TRUE (controller().showWorkspacePage (Page::mixer));
    // Puts the event back through the session while another page is shown: the pattern changes,
    // but the history stays at two names.
    ASSERT_TRUE (session().setStepEvent (engine(), pattern, 0, 4, true, settings));
    EXPECT_EQ (names().size(), 2u) << "nothing recorded under MIXER";

    // The latest recorded step is the removal, so undoing it leaves the event in place and only
    // the add in the history.
    ASSERT_TRUE (controller().getUndoSteps().undo());
    EXPECT_NE (eventOfPadOne (4), nullptr) << "the step is there after the undo";
    EXPECT_EQ (names().size(), 1u);
}

TEST_F (ControllerStepsPage, AStepMoveIsOneNamedStepReplacingThePadsEventThere)
{
    ASSERT_NO_FATAL_FAILURE (openOnSteps());
    clickCell (0, 0);
    clickCell (0, 2);
    // The id is copied because the event it is read from will be moved.
    const auto moving = eventOfPadOne (0)->eventId;
    const auto before = names().size();

    // The move begins on step 0 and is dropped at the centre of step 2's cell, which already holds
    // an event.
    ASSERT_TRUE (steps->beginStepMove (0, 0));
    steps->finishStepMove (steps->getCell (0, 2).getBounds().getCentre());

    ASSERT_NE (eventOfPadOne (2), nullptr);
    // The same id shows that the event itself was moved and took the place of the other one, not
    // that the old one was left there.
    EXPECT_EQ (eventOfPadOne (2)->eventId, moving);
    EXPECT_EQ (eventOfPadOne (0), nullptr);
    ASSERT_EQ (names().size(), before + 1);
    EXPECT_EQ (names().back(), "Move step 01 to 03 for GROUP A PAD 01");

    // A single undo has to bring back both events, since the move and the replacement are one
    // step.
    ASSERT_TRUE (controller().getUndoSteps().undo());
    EXPECT_NE (eventOfPadOne (0), nullptr);
    EXPECT_NE (eventOfPadOne (2), nullptr) << "the replaced event is back";
}

TEST_F (ControllerStepsPage, HoldingSwingUpIsOneStep)
{
    ASSERT_NO_FATAL_FAILURE (openOnSteps());
    auto& swing = steps->getStepper (DesktopStepsWorkspace::swingStepper);

    // What the stepper does while its arrow is held: one gesture around every repeated step.
    swing.onStepGestureStarted();
    // Twelve single steps take the swing from 50 to 62. The history keeps one name that spans the
    // first and the last value.
    for (int i = 0; i < 12; ++i)
        swing.onStep (1);
    swing.onStepGestureEnded();

    EXPECT_EQ (swing.getValueText(), "62");
    EXPECT_EQ (names(), std::vector<juce::String> ({"Change SWING 50 to 62 for PATTERN 1 for GROUP A"}));
}
