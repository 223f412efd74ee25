/*
 * Runs the step grid page against a real session and pattern store, and checks both what the cells
 * and steppers show and what ends up stored. Tests usually make a pattern, act through a click,
 * hold or menu choice, then read the events back from the engine. Events put straight into the
 * store bypass the page, so the session has to be notified before the cells can be trusted to
 * match. The edit log shows which actions the page wraps in begin and commit, and the manual clock
 * decides when holds and stepper gestures are complete. The last test also drives audio callbacks
 * to move the playhead.
 */
#include "desktop/sequencer/DesktopStepsWorkspace.h"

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

#include <string>
#include <vector>

// The STEPS page driven as a user would, with hand-made mouse events and a clock moved by
// hand, on a real session and engine; the host records the page's edit brackets.

using qo::desktop::DesktopStepsWorkspace;
using qo::sequencer::Tick;
using Log = std::vector<std::string>;
using Stepper = DesktopStepsWorkspace::StepperIndex;

namespace desktop_steps_workspace_test
{
struct StepsPage : ::testing::Test
{
    StepsPage()
    {
        // The page opens an edit through one of two callbacks, and the named one adds its text to
        // the entry, so the log also shows which of them was used.
        page.beginSequencerEdit = [this] { edits.push_back ("begin"); };
        page.beginNamedSequencerEdit = [this] (juce::String name) { edits.push_back ("begin " + name.toStdString()); };
        page.commitSequencerEdit = [this] { edits.push_back ("commit"); };
        window.setBounds (0, 0, 1200, 420);
        window.addToDesktop (0);
        window.setVisible (true);
        window.addAndMakeVisible (page);
        page.setBounds (window.getLocalBounds());
        // Added after the page so that the menu opens in front of it, and kept hidden until a menu
        // is shown.
        window.addChildComponent (overlay);
        overlay.setBounds (window.getLocalBounds());
        page.setAuditionEngine (&engine);
        page.setDropdownMenuOverlay (&overlay);
    }

    ~StepsPage() override
    {
        // The overlay is detached while both objects still exist; the page is declared after it
        // and is therefore destroyed first.
        page.setDropdownMenuOverlay (nullptr);
        window.removeFromDesktop();
    }

    void chooseOption (const std::string& text)
    {
        qo::test::click (page.getOptionsButton());
        // A failed ASSERT leaves only this helper. The calling test is marked as failed but
        // carries on with its next line.
        ASSERT_TRUE (overlay.isShowingMenu());
        EXPECT_TRUE (qo::test::clickDropdownMenuItem (overlay, text)) << "no option " << text;
    }

    /** A pattern of group A made current; its events are added straight to the store. */
    std::uint64_t makePattern (int bars = 2, int numerator = 4, int denominator = 4, int timing = 4)
    {
        // Timing is a code, not a tick count: the tests below read 3 as 1/8t, 4 as 1/16, 6 as 1/32
        // and 8 as no timing. The group index counts from 0, unlike the group number given to
        // selectGroup.
        auto& patterns = engine.getPatternEngine();
        const auto id = patterns.createPattern (0, "");
        patterns.setPatternSignature (id, numerator, denominator);
        patterns.setPatternBars (id, bars);
        patterns.setPatternTiming (id, timing);
        session.selectPattern (engine, id);
        return id;
    }

    std::uint64_t addEvent (std::uint64_t pattern, int pad, Tick start, int velocity = 100)
    {
        qo::sequencer::PhraseEventSettings settings;
        settings.velocity = static_cast<std::uint8_t> (velocity);
        // 24 ticks is one 1/16 step, so column n of the first page starts at n * 24 with the
        // default timing.
        settings.lengthTicks = 24;
        const auto id = engine.getPatternEngine().addEvent (pattern, pad, start, settings);
        // The store was changed behind the page's back; this notice is what makes the page read it
        // again.
        session.notifySequencerStateChanged();
        return id;
    }

    std::vector<qo::sequencer::PhraseEvent> eventsOf (std::uint64_t pattern, int pad) const
    {
        // A pad may have no phrase at all, which counts here as no events. The result is a copy,
        // so it does not follow later edits and has to be fetched again after each one.
        const auto* phrase = engine.getPatternEngine().findPadPhrase (pattern, pad);
        return phrase != nullptr ? phrase->events : std::vector<qo::sequencer::PhraseEvent>{};
    }

    void clickCell (int row, int column)
    {
        auto& cell = page.getCell (row, column);
        qo::test::clickAt (cell, qo::test::centreOf (cell));
    }

    /** A press held `heldMs` on the cell, dragged onto the centre of `toColumn` and released. */
    void holdAndDrag (int row, int column, double heldMs, int toColumn)
    {
        auto& cell = page.getCell (row, column);
        const auto down = qo::test::centreOf (cell);
        qo::test::pressAt (cell, down);
        // The hold time passes before the pointer moves, so it is the press itself, and not the
        // drag, that reaches the long-press limit.
        time.advanceBy (heldMs);
        // Mouse positions are local to the cell that was pressed. The target column's centre is
        // therefore shifted by the source cell's position, and the drag and the release both go to
        // the source cell, as they do while a button is held.
        const auto target = (page.getCell (row, toColumn).getBounds().getCentre() - cell.getPosition()).toFloat();
        qo::test::dragAt (cell, down, target);
        qo::test::releaseAt (cell, target, juce::ModifierKeys::leftButtonModifier, down);
    }

    void clickFunction (int index) { qo::test::click (page.getFunctionButton (index)); }

    juce::String stepperText (Stepper index) { return page.getStepper (index).getValueText(); }

    qo::test::ManualTime time;
    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    // The engine below is only a reference into this object, so this must be declared first, and
    // both must come before the page that uses them.
    qo::test::SequencerTestEngine stores;
    qo::audio::PadAuditionEngine& engine = stores.engine;
    juce::Component window;
    qo::ui::DropdownMenuOverlay overlay{theme};
    DesktopStepsWorkspace page{theme, session, qo::test::manualClockFactory (time)};
    Log edits;
};
} // namespace desktop_steps_workspace_test

using namespace desktop_steps_workspace_test;

TEST_F (StepsPage, AGroupWithoutPatternsShowsDashesAndPatternUpCreatesPatternOne)
{
    EXPECT_EQ (page.getCurrentPatternId(), 0u);
    EXPECT_EQ (stepperText (Stepper::patternStepper), "--");
    EXPECT_EQ (stepperText (Stepper::barsStepper), "2");
    EXPECT_EQ (stepperText (Stepper::timingStepper), "1/16");
    EXPECT_EQ (stepperText (Stepper::swingStepper), "50");

    qo::test::click (page.getStepper (Stepper::patternStepper).getIncrementButton());
    // The commit comes only when the stepper's gesture ends, so without this wait the log would
    // hold just the begin.
    time.advanceBy (qo::ui::ValueStepperComponent::gestureEndDelayMs);

    ASSERT_EQ (engine.getPatternEngine().patternCountInGroup (0), 1);
    const auto* pattern = page.currentPattern();
    ASSERT_NE (pattern, nullptr);
    // The stored name has no leading zero, while the title on the page pads the number to two
    // digits.
    EXPECT_EQ (pattern->name, "PATTERN 1");
    EXPECT_EQ (stepperText (Stepper::patternStepper), "01") << "the number, not the title";
    EXPECT_EQ (page.patternTitleText(), "PATTERN 01");
    EXPECT_EQ (edits, (Log{"begin", "commit"}));
}

TEST_F (StepsPage, PatternUpOnTheLastOfTwoCreatesPatternThreeAndDownStopsAtTheFirst)
{
    const auto first = makePattern();
    makePattern();
    // makePattern leaves the newest pattern selected, so the first is chosen again in order to
    // start at the lower end.
    session.selectPattern (engine, first);
    page.refreshFromProject();
    EXPECT_EQ (stepperText (Stepper::patternStepper), "01");
    EXPECT_FALSE (page.getStepper (Stepper::patternStepper).getDecrementButton().isEnabled());

    auto& next = page.getStepper (Stepper::patternStepper).getIncrementButton();
    qo::test::click (next);
    EXPECT_EQ (stepperText (Stepper::patternStepper), "02");
    // Pattern two is the last, so this click has nothing to move to and creates a third, which
    // also becomes the pattern for playback.
    qo::test::click (next);
    EXPECT_EQ (stepperText (Stepper::patternStepper), "03");
    ASSERT_NE (page.currentPattern(), nullptr);
    EXPECT_EQ (page.currentPattern()->name, "PATTERN 3");
    EXPECT_EQ (engine.getActivePlaybackPatternId(), page.getCurrentPatternId());
}

TEST_F (StepsPage, AClickAddsADefaultStepAndASecondRemovesIt)
{
    const auto pattern = makePattern();
    // An event on another pad, there to show that removing a step touches only the clicked row.
    addEvent (pattern, 1, 0);

    clickCell (0, 4);
    auto events = eventsOf (pattern, 0);
    ASSERT_EQ (events.size(), 1u);
    // Column 4 times 24 ticks.
    EXPECT_EQ (events[0].startTick, 96);
    EXPECT_EQ (events[0].velocity, 100);
    EXPECT_EQ (events[0].key, 60);
    EXPECT_EQ (events[0].lengthTicks, 24);
    EXPECT_TRUE (page.getCell (0, 4).getState().active);
    EXPECT_TRUE (page.getCell (0, 4).getState().selected);
    EXPECT_TRUE (edits.empty()) << "clicks are not bracketed";

    clickCell (0, 4);
    EXPECT_TRUE (eventsOf (pattern, 0).empty());
    EXPECT_FALSE (page.getCell (0, 4).getState().active);
    EXPECT_EQ (eventsOf (pattern, 1).size(), 1u) << "the other pad keeps its event";
}

// A page shows 16 columns. Two bars of 4/4 make 32 steps at 1/16, which is two pages, and 64 steps
// at 1/32, which is four. One bar of 3/4 has 12 steps, so the columns 12 to 15 lie outside the
// pattern.
TEST_F (StepsPage, PagesCycleAndStepsBeyondThePatternAreDimAndIgnoreClicks)
{
    const auto twoBars = makePattern (2);
    EXPECT_EQ (page.getFunctionButton (0).getButtonText(), "PAGE 1");
    clickFunction (0);
    EXPECT_EQ (page.getFunctionButton (0).getButtonText(), "PAGE 2");
    clickCell (0, 0);
    ASSERT_EQ (eventsOf (twoBars, 0).size(), 1u);
    EXPECT_EQ (eventsOf (twoBars, 0)[0].startTick, 16 * 24) << "page 2 starts at step 17";
    clickFunction (0);
    EXPECT_EQ (page.getFunctionButton (0).getButtonText(), "PAGE 1");

    engine.getPatternEngine().setPatternTiming (twoBars, 6);
    session.notifySequencerStateChanged();
    // The cycle starts on PAGE 1 and the fourth press wraps back to it.
    for (const auto* expected : {"PAGE 2", "PAGE 3", "PAGE 4", "PAGE 1"})
    {
        clickFunction (0);
        EXPECT_EQ (page.getFunctionButton (0).getButtonText(), expected) << "1/32 has four pages";
    }

    const auto threeFour = makePattern (1, 3, 4);
    qo::test::click (page.getStepper (Stepper::patternStepper).getIncrementButton());
    // The step counts below hold only for the 3/4 pattern, so the test stops here if another one
    // is current.
    ASSERT_EQ (page.getCurrentPatternId(), threeFour);
    EXPECT_EQ (page.stepCount(), 12);
    EXPECT_TRUE (page.getCell (0, 11).getState().inPattern);
    for (int column = 12; column < 16; ++column)
        EXPECT_FALSE (page.getCell (0, column).getState().inPattern) << column;

    clickCell (0, 13);
    EXPECT_TRUE (eventsOf (threeFour, 0).empty()) << "a click beyond the pattern does nothing";
    clickFunction (0);
    EXPECT_EQ (page.getFunctionButton (0).getButtonText(), "PAGE 1") << "one page stays on PAGE 1";
}

// With no timing an event keeps its exact tick and is shown on the nearest multiple of 24. Tick 11
// is below the halfway point 12 and goes to step 0, 13 is above it and goes to step 1, and 37 is
// nearer to 48 than to 24 and goes to step 2.
TEST_F (StepsPage, WithTimingNoEventsShowOnTheNearestSixteenth)
{
    const auto pattern = makePattern (2, 4, 4, 8);
    addEvent (pattern, 0, 11);
    addEvent (pattern, 0, 37);

    EXPECT_TRUE (page.getCell (0, 0).getState().active) << "tick 11 is step 0";
    EXPECT_TRUE (page.getCell (0, 2).getState().active) << "tick 37 is step 2";
    EXPECT_FALSE (page.getCell (0, 1).getState().active);

    clickCell (0, 0);
    ASSERT_EQ (eventsOf (pattern, 0).size(), 1u) << "the click cleared what rounds to step 0";
    EXPECT_EQ (eventsOf (pattern, 0)[0].startTick, 37);

    engine.getPatternEngine().moveEvent (pattern, eventsOf (pattern, 0)[0].eventId, 13);
    session.notifySequencerStateChanged();
    EXPECT_TRUE (page.getCell (0, 1).getState().active) << "tick 13 is step 1";
}

// Moving keeps the event's id and replaces whatever the pad had at the target. Column 2 is tick
// 48, and the edit's name counts steps from 1, hence 01 to 03.
TEST_F (StepsPage, AHoldOfFiveHundredMillisecondsMovesTheStepAsOneNamedEdit)
{
    const auto pattern = makePattern();
    const auto moving = addEvent (pattern, 0, 0);
    addEvent (pattern, 0, 48);

    holdAndDrag (0, 0, 500.0, 2);

    const auto events = eventsOf (pattern, 0);
    ASSERT_EQ (events.size(), 1u) << "the pad's event on step 3 was replaced";
    EXPECT_EQ (events[0].eventId, moving);
    EXPECT_EQ (events[0].startTick, 48);
    EXPECT_EQ (edits, (Log{"begin Move step 01 to 03 for GROUP A PAD 01", "commit"}));
    EXPECT_FALSE (page.getStepMove().active);
    EXPECT_EQ (page.getSelectedColumn(), 2);
}

// One millisecond short of the limit, the release still counts as a click and removes the step. It
// must also stop the press timer, or a hold could begin after the button is up.
TEST_F (StepsPage, AHoldOfFourHundredNinetyNineMillisecondsIsAClick)
{
    const auto pattern = makePattern();
    addEvent (pattern, 0, 0);

    auto& cell = page.getCell (0, 0);
    qo::test::pressAt (cell, qo::test::centreOf (cell));
    time.advanceBy (499.0);
    EXPECT_FALSE (cell.isLongPressActive());
    qo::test::releaseAt (cell, qo::test::centreOf (cell));

    EXPECT_TRUE (eventsOf (pattern, 0).empty()) << "the click removed the step";
    EXPECT_TRUE (edits.empty());
    EXPECT_FALSE (cell.isPressTimerRunning());
}

// A full hold uses up the press even when there is nothing to move, so the release must not add a
// step as a click would.
TEST_F (StepsPage, AHoldOnAnEmptyCellNeitherMovesNorToggles)
{
    const auto pattern = makePattern();

    holdAndDrag (0, 3, 500.0, 5);

    EXPECT_TRUE (eventsOf (pattern, 0).empty());
    EXPECT_TRUE (edits.empty());
    EXPECT_FALSE (page.getStepMove().active);
}

// The hold is long enough to start a move, but a drop on the source column must not open an edit,
// which would leave an empty entry in the log.
TEST_F (StepsPage, AMoveBackOntoItsOwnColumnChangesNothing)
{
    const auto pattern = makePattern();
    addEvent (pattern, 0, 24);

    holdAndDrag (0, 1, 600.0, 1);

    ASSERT_EQ (eventsOf (pattern, 0).size(), 1u);
    EXPECT_EQ (eventsOf (pattern, 0)[0].startTick, 24);
    EXPECT_TRUE (edits.empty());
}

TEST_F (StepsPage, WithAFunctionAClickAddsOrSelectsAndASecondPressTurnsItOff)
{
    const auto pattern = makePattern();
    clickFunction (1);
    EXPECT_TRUE (page.getFunctionButton (1).isHighlighted());

    clickCell (2, 5);
    ASSERT_EQ (eventsOf (pattern, 2).size(), 1u) << "an empty cell gets a step";
    // With no function chosen a second click would remove the step; with one chosen it must stay
    // so that its value can be edited.
    clickCell (2, 5);
    EXPECT_EQ (eventsOf (pattern, 2).size(), 1u) << "a filled cell is only selected";
    EXPECT_TRUE (page.hasEditableSelection());

    clickFunction (1);
    EXPECT_EQ (page.getFunction(), DesktopStepsWorkspace::StepFunction::none);
    EXPECT_FALSE (page.getFunctionButton (1).isHighlighted());
}

// A single click is stored without a bracket, but a chord adds several events at once, so begin
// and commit hold them together as one change. The keys 60, 64 and 67 all start on tick 0.
TEST_F (StepsPage, AChordChosenOnThePadsPageAddsItsTonesOnOneStep)
{
    const auto pattern = makePattern();
    page.getPads().setPadMode (2);
    page.getPads().getPadGrid().setSelectedChordCell (0);

    clickCell (0, 0);

    std::vector<int> keys;
    for (const auto& event : eventsOf (pattern, 0))
    {
        EXPECT_EQ (event.startTick, 0);
        keys.push_back (event.key);
    }
    EXPECT_EQ (keys, (std::vector<int>{60, 64, 67}));
    EXPECT_EQ (edits, (Log{"begin", "commit"})) << "the three tones are one change";
}

TEST_F (StepsPage, ThePadHalfButtonShowsPadsNineToSixteen)
{
    const auto pattern = makePattern();
    clickCell (0, 0);
    EXPECT_EQ (page.getSelectedRow(), 0);

    clickFunction (DesktopStepsWorkspace::halfButton);
    EXPECT_EQ (page.getFunctionButton (DesktopStepsWorkspace::halfButton).getButtonText(), "9-16");
    EXPECT_EQ (page.getSelectedRow(), -1) << "the selection is cleared";
    // Row 0 now stands for pad index 8, the ninth pad. The same cell is therefore empty, and a
    // click on it adds to pad 8 and not to pad 0.
    EXPECT_EQ (page.globalPadIndexForRow (0), 8);
    EXPECT_FALSE (page.getCell (0, 0).getState().active);

    clickCell (0, 0);
    EXPECT_EQ (eventsOf (pattern, 8).size(), 1u);
}

// The stepper treats the triplet 1/8t as if it stood at 1/16, so up goes to 1/32 and down to 1/8.
// The timing is put back to 3 in between, because the first click has already left the triplet.
TEST_F (StepsPage, TimingSwingAndPadPropStepAndStopAtTheirEnds)
{
    const auto pattern = makePattern (2, 4, 4, 3);
    EXPECT_EQ (stepperText (Stepper::timingStepper), "1/8t");
    qo::test::click (page.getStepper (Stepper::timingStepper).getIncrementButton());
    EXPECT_EQ (stepperText (Stepper::timingStepper), "1/32") << "a triplet steps from 1/16";
    engine.getPatternEngine().setPatternTiming (pattern, 3);
    session.notifySequencerStateChanged();
    qo::test::click (page.getStepper (Stepper::timingStepper).getDecrementButton());
    EXPECT_EQ (stepperText (Stepper::timingStepper), "1/8");

    // Starting at 74 makes one click reach the limit of 75, where the arrow has to switch itself
    // off.
    engine.getPatternEngine().setPatternSwing (pattern, 74);
    session.notifySequencerStateChanged();
    auto& swing = page.getStepper (Stepper::swingStepper);
    EXPECT_TRUE (swing.getIncrementButton().isEnabled());
    qo::test::click (swing.getIncrementButton());
    EXPECT_EQ (stepperText (Stepper::swingStepper), "75");
    EXPECT_FALSE (swing.getIncrementButton().isEnabled());

    // No cell has been clicked, so this edits the phrase of pad 0, and it can do so although the
    // pad has no events. The value goes from 0 to 1.
    qo::test::click (page.getStepper (Stepper::padProbabilityStepper).getIncrementButton());
    const auto* phrase = engine.getPatternEngine().findPadPhrase (pattern, 0);
    ASSERT_NE (phrase, nullptr) << "PAD PROP edits the selected pad's phrase";
    EXPECT_EQ (phrase->probabilityPercent, 1);
}

// Group 2 has no pattern when it is selected, so one is made for it. The change sets off further
// notices while the page is still handling the first, and the count of 1 proves that those do not
// create another.
TEST_F (StepsPage, ASelectionChangeWhilePlayingAPatternSettlesOnTheNewGroupsPattern)
{
    const auto first = makePattern();
    ASSERT_TRUE (session.setActivePlaybackTarget (qo::domain::PlaybackTarget::pattern()));
    session.setPlaybackPattern (engine, first);
    ASSERT_EQ (page.getCurrentPatternId(), first);

    ASSERT_TRUE (session.selectGroup (2));

    const auto* current = page.currentPattern();
    ASSERT_NE (current, nullptr);
    // selectGroup counts groups from 1, groupIndex from 0.
    EXPECT_EQ (current->groupIndex, 1);
    EXPECT_EQ (current->name, "PATTERN 1");
    EXPECT_EQ (engine.getPatternEngine().patternCountInGroup (1), 1) << "made once, however the notices nest";
    EXPECT_EQ (engine.getActivePlaybackPatternId(), current->patternId);
}

TEST_F (StepsPage, DuplicateMakesTheCopyCurrentOnItsFirstPageAndClearEmptiesThePattern)
{
    const auto original = makePattern();
    addEvent (original, 0, 0);
    clickFunction (0);
    // On the second page this is step 17 counted from 0, so the pattern now has an event on each
    // of its pages and the copy must bring over both.
    clickCell (1, 1);
    ASSERT_EQ (page.getPage(), 1);

    chooseOption ("DUPLICATE");
    const auto copy = page.getCurrentPatternId();
    EXPECT_NE (copy, original);
    ASSERT_NE (page.currentPattern(), nullptr);
    EXPECT_EQ (page.currentPattern()->eventCount(), 2u);
    EXPECT_EQ (page.getPage(), 0);
    EXPECT_EQ (page.getSelectedRow(), -1);
    EXPECT_EQ (page.getStepper (Stepper::patternStepper).getValueText(), "02");

    // Doubling two bars gives four, or 64 steps at 1/16, hence four pages.
    chooseOption ("DOUBLE");
    EXPECT_EQ (page.currentPattern()->bars, 4);
    EXPECT_EQ (page.pageCount(), 4);

    chooseOption ("CLEAR");
    EXPECT_EQ (page.currentPattern()->eventCount(), 0u);
    // Clearing also sets the length back to two bars, undoing the doubling.
    EXPECT_EQ (page.currentPattern()->bars, 2);
    EXPECT_EQ (engine.getPatternEngine().findPattern (original)->eventCount(), 2u) << "the original is untouched";
}

TEST_F (StepsPage, RenameShowsTheTitleAndStoresTheNewName)
{
    makePattern();
    chooseOption ("RENAME");
    auto& rename = page.getRenameOverlay();
    ASSERT_TRUE (rename.isVisible());
    EXPECT_EQ (rename.getBounds(), page.getLocalBounds());
    EXPECT_EQ (rename.getEditor().getText(), "PATTERN 01") << "an unnamed pattern offers its title";

    // Typing replaces the selection; without it the new text would join the title already in the
    // editor.
    rename.getEditor().selectAll();
    qo::test::typeText (rename.getEditor(), "Groove");
    qo::test::click (rename.getRenameButton());
    EXPECT_EQ (page.currentPattern()->name, "Groove");
    EXPECT_EQ (page.patternTitleText(), "GROOVE");
}

TEST_F (StepsPage, TheCardArmsADragOnlyForAPatternWithEvents)
{
    const auto pattern = makePattern();
    const auto card = page.getCardBounds();
    // The press lands 30 px below the card's top, so a card taller than 40 is sure to contain it.
    ASSERT_GT (card.getHeight(), 40);
    const auto inside =
        juce::Point<float> (static_cast<float> (card.getCentreX()), static_cast<float> (card.getY() + 30));

    // Arming happens on the press and depends on the events at that moment, so the same press is
    // tried before and after one is added. Armed is not yet dragging: that takes a movement of
    // more than 4 px, and the release disarms it.
    qo::test::pressAt (page, inside);
    EXPECT_FALSE (page.isPatternDragArmed()) << "an empty pattern has nothing to drag";
    qo::test::releaseAt (page, inside);

    addEvent (pattern, 0, 0);
    qo::test::pressAt (page, inside);
    EXPECT_TRUE (page.isPatternDragArmed());
    qo::test::dragAt (page, inside, inside + juce::Point<float> (3.0f, 0.0f));
    EXPECT_FALSE (page.isDraggingPattern()) << "4 px or less is no drag";
    qo::test::releaseAt (page, inside);
    EXPECT_FALSE (page.isPatternDragArmed());
}

TEST_F (StepsPage, TheRefreshTimerRunsWhileShownAndHidingDropsAMove)
{
    const auto pattern = makePattern();
    addEvent (pattern, 0, 0);
    page.setPageActive (true);
    EXPECT_TRUE (page.isRefreshTimerRunning());

    // The move is started directly, without a hold, so that the page can be hidden while it is
    // still open. Hiding must drop it without writing: the source mark goes and the event stays on
    // tick 0.
    ASSERT_TRUE (page.beginStepMove (0, 0));
    EXPECT_TRUE (page.getCell (0, 0).getState().moveSource);
    page.setVisible (false);
    EXPECT_FALSE (page.isRefreshTimerRunning());
    EXPECT_FALSE (page.getStepMove().active);
    EXPECT_FALSE (page.getCell (0, 0).getState().moveSource);
    EXPECT_EQ (eventsOf (pattern, 0)[0].startTick, 0);
}

// The fixture's engine has patterns of its own to count, but this second page is never given it.
// The page has to fall back to default texts, and clicks and moves must be refused rather than
// fail on the absent engine.
TEST_F (StepsPage, WithoutAnEngineThePageShowsDefaultsAndEditsNothing)
{
    DesktopStepsWorkspace bare{theme, session, qo::test::manualClockFactory (time)};
    bare.setBounds (0, 0, 1200, 420);
    window.addAndMakeVisible (bare);
    const auto patternsBefore = engine.getPatternEngine().patternCount();

    EXPECT_EQ (bare.getStepper (Stepper::patternStepper).getValueText(), "--");
    EXPECT_EQ (bare.getStepper (Stepper::barsStepper).getValueText(), "2");
    EXPECT_EQ (bare.getStepper (Stepper::timingStepper).getValueText(), "1/16");
    EXPECT_FALSE (bare.getStepper (Stepper::timingStepper).getIncrementButton().isEnabled());
    EXPECT_EQ (bare.stepCount(), 16);

    auto& cell = bare.getCell (0, 0);
    qo::test::clickAt (cell, qo::test::centreOf (cell));
    qo::test::click (bare.getStepper (Stepper::patternStepper).getIncrementButton());
    EXPECT_EQ (engine.getPatternEngine().patternCount(), patternsBefore);
    EXPECT_FALSE (bare.getCell (0, 0).getState().active);
    EXPECT_FALSE (bare.beginStepMove (0, 0));
}

// Adding the step is a plain click with no bracket, so the single begin and commit in the log
// belong to the two arrow clicks. They come at 0 and 200 ms, the second within the pause of the
// first, and the gesture ends 350 ms after the second, at 550.
TEST_F (StepsPage, WithVelocityChosenAClickOpensThePopupWhoseHoldIsOneBracket)
{
    const auto pattern = makePattern();
    clickFunction (1);
    clickCell (0, 3);

    auto& popup = page.getValuePopup();
    ASSERT_TRUE (popup.isVisible()) << "the new step opens the popup";
    EXPECT_EQ (popup.getBounds(), page.getLocalBounds());
    auto& stepper = popup.getStepper();
    EXPECT_EQ (stepper.getCaption(), "VEL");
    EXPECT_EQ (stepper.getValueText(), "100");

    for (const auto at : {0.0, 200.0})
    {
        time.advanceTo (at);
        qo::test::click (stepper.getIncrementButton());
    }
    EXPECT_EQ (stepper.getValueText(), "102");
    EXPECT_EQ (eventsOf (pattern, 0)[0].velocity, 102);
    time.advanceTo (550.0);
    EXPECT_EQ (edits, (Log{"begin", "commit"})) << "one gesture, one bracket";

    // The click goes to an empty cell, which would normally gain a step; the count of 1 shows that
    // it was spent on closing the popup.
    clickCell (0, 5);
    EXPECT_FALSE (popup.isVisible());
    EXPECT_EQ (eventsOf (pattern, 0).size(), 1u) << "a click while the popup shows only closes it";
}

TEST_F (StepsPage, ThePopupShowsEachFunctionsValueAndItsLimits)
{
    const auto pattern = makePattern();
    const auto event = addEvent (pattern, 0, 0, 127);
    auto& patterns = engine.getPatternEngine();
    // A negative pan is to the left, so -12 is shown as L12.
    patterns.setEventPan (pattern, event, -12);
    session.notifySequencerStateChanged();

    clickFunction (1);
    clickCell (0, 0);
    auto& stepper = page.getValuePopup().getStepper();
    EXPECT_EQ (stepper.getValueText(), "127");
    EXPECT_FALSE (stepper.getIncrementButton().isEnabled()) << "VEL 127 cannot go up";
    EXPECT_TRUE (stepper.getDecrementButton().isEnabled());

    clickFunction (2);
    EXPECT_FALSE (page.getValuePopup().isVisible()) << "a function change hides the popup";
    clickCell (0, 0);
    EXPECT_EQ (stepper.getCaption(), "PAN");
    EXPECT_EQ (stepper.getValueText(), "L12");

    // The event goes away while its popup is open. The popup must close, as it would otherwise go
    // on offering to edit an event that no longer exists.
    session.removePatternEvent (engine, pattern, event);
    EXPECT_FALSE (page.getValuePopup().isVisible()) << "the refresh finds no event and hides it";
}

// The row's pad needs a chopped sample in the session, since its cue count sets the highest slice.
// An event starts without a slice, shown as --, and each click up stores the next number and sends
// one trigger for the pad.
TEST_F (StepsPage, SteppingASliceUpIsHeardOnTheRowsPad)
{
    const auto pattern = makePattern();
    qo::domain::AudioSampleSource sample;
    sample.asset.assetId = "asset-loop";
    sample.asset.packageRelativeAssetPath = "assets/loop.wav";
    sample.asset.displayName = "loop";
    sample.metadata = {48000.0, 1, 48000, 1.0};
    sample.chop.cueCount = 2;
    sample.chop.cuePositionsNormalized[1] = 0.5;
    // Group and pad count from 1 here, so this is the pad at index 1, the one that row 1 shows.
    ASSERT_TRUE (session.setPadAudioSampleSource (qo::domain::PadTrackId::fromGroupAndPad (1, 2), sample));

    std::vector<qo::ui::PadChopSliceTriggerRequest> heard;
    page.onPadChopSliceTrigger = [&heard] (const qo::ui::PadChopSliceTriggerRequest& r) { heard.push_back (r); };

    clickFunction (6);
    clickCell (1, 0);
    EXPECT_EQ (page.sliceCountOfRowPad(), 2);
    auto& stepper = page.getValuePopup().getStepper();
    EXPECT_EQ (stepper.getValueText(), "--");
    EXPECT_FALSE (stepper.getDecrementButton().isEnabled());

    qo::test::click (stepper.getIncrementButton());
    qo::test::click (stepper.getIncrementButton());
    EXPECT_EQ (eventsOf (pattern, 1)[0].sliceNumber, 2);
    EXPECT_FALSE (stepper.getIncrementButton().isEnabled()) << "no slice past the pad's two";
    ASSERT_EQ (heard.size(), 2u);
    EXPECT_EQ (heard[1].padTrackId.text(), "pad-track-1-2");
    EXPECT_EQ (heard[1].slice, 2);
    EXPECT_EQ (heard[1].phase, qo::ui::padRequestPhasePress);
}

// Two conditions must hold together, being visible and being the host's active page. The test
// takes away one at a time, and shows that the active state survives hiding, so the timer comes
// back with visibility alone.
TEST_F (StepsPage, TheRefreshTimerRunsOnlyWhileTheHostShowsThePageOnScreen)
{
    makePattern();
    EXPECT_FALSE (page.isRefreshTimerRunning()) << "on screen, but not the host's page";

    page.setVisible (false);
    page.setVisible (true);
    EXPECT_FALSE (page.isRefreshTimerRunning()) << "showing it again does not make it the host's page";

    page.setPageActive (true);
    EXPECT_TRUE (page.isRefreshTimerRunning());

    page.setVisible (false);
    EXPECT_FALSE (page.isRefreshTimerRunning());
    page.setVisible (true);
    EXPECT_TRUE (page.isRefreshTimerRunning());

    page.setPageActive (false);
    EXPECT_FALSE (page.isRefreshTimerRunning());
}

TEST_F (StepsPage, ThePlayheadMarkMovesFromColumnToColumnWithTheTransport)
{
    qo::test::FakeAudioDevice device{48000.0, 512, 2};
    qo::test::CallbackBuffers buffers{2, 512};
    // The engine is told of its device before anything plays, and the matching stop call at the
    // end is made while the local device still exists.
    engine.audioDeviceAboutToStart (&device);

    const auto pattern = makePattern();
    addEvent (pattern, 0, 96);
    ASSERT_TRUE (session.setActivePlaybackTarget (qo::domain::PlaybackTarget::pattern()));
    ASSERT_TRUE (session.setPlaybackPattern (engine, pattern));
    page.setPageActive (true);

    // The columns holding the mark, each listed once per marked cell of its eight.
    const auto markedColumns = [this]
    {
        std::vector<int> columns;

        for (int column = 0; column < DesktopStepsWorkspace::columns; ++column)
            for (int row = 0; row < DesktopStepsWorkspace::rows; ++row)
                if (page.getCell (row, column).getState().playhead)
                    columns.push_back (column);

        return columns;
    };

    // The start request is followed by one audio callback so that the engine can act on it, and
    // only then is the mark read. Refreshing directly avoids waiting for the page's timer.
    const auto playAt = [&] (Tick tick)
    {
        engine.playFromTick (tick);
        qo::test::runDeviceCallback (engine, nullptr, buffers, 0);
        page.refreshPlayhead();
    };

    EXPECT_TRUE (markedColumns().empty()) << "the transport stands";
    playAt (0);
    EXPECT_EQ (markedColumns(), std::vector<int> (8, 0));
    // Tick 100 lies between 96 and 120, so the mark belongs to column 4 although it is not exactly
    // on a step.
    playAt (100);
    EXPECT_EQ (markedColumns(), std::vector<int> (8, 4)) << "the column it left is clear again";
    EXPECT_TRUE (page.getCell (0, 4).getState().active) << "the step under the mark keeps its event";

    engine.stop();
    // Stopping is handled like starting: a callback runs before the refresh that has to clear the
    // mark.
    qo::test::runDeviceCallback (engine, nullptr, buffers, 0);
    page.refreshPlayhead();
    EXPECT_TRUE (markedColumns().empty());
    engine.audioDeviceStopped();
}
