/*
 * Checks the sequence page against the sequence store: stepping, dragging, removing, renaming and
 * the options menu must each leave the expected sequences, bars and slot positions. The fixture
 * joins a page, a dropdown overlay and an engine whose stores start empty, and its helpers make
 * patterns and sequences and turn palette tiles and lane positions into mouse points. Tests act
 * through the page, then compare the store with the page's steppers, titles and slot items.
 * Positions are in ticks, with 384 to a 4/4 bar. Stepper edits close their bracket on a timer, so
 * those tests move a manual clock by hand.
 */
#include "desktop/sequencer/DesktopSequenceWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Sequence.h"
#include "tests/desktop/sequencer/SequencerTestEngine.h"
#include "tests/support/UiEvents.h"
#include "tests/ui/support/DropdownMenuItemTexts.h"
#include "tests/ui/support/ManualUiClock.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The SEQUENCE page driven as a user would, with hand-made mouse events, on a real session and
// engine; the host records the page's edit brackets.

using qo::desktop::DesktopSequenceWorkspace;
using qo::sequencer::Tick;
using Log = std::vector<std::string>;

namespace desktop_sequence_workspace_test
{
// The page is declared after the session, stores, window and overlay, so it is the first of these
// to be destroyed.
struct SequencePage : ::testing::Test
{
    SequencePage()
    {
        page.onBeginSequencerEdit = [this] { edits.push_back ("begin"); };
        page.onCommitSequencerEdit = [this] { edits.push_back ("commit"); };
        window.setBounds (0, 0, 740, 500);
        window.addToDesktop (0);
        window.setVisible (true);
        window.addAndMakeVisible (page);
        // Added after the page, so it lies in front of it, and added hidden: it is there for the
        // page to open as a menu.
        window.addChildComponent (overlay);
        overlay.setBounds (window.getLocalBounds());
        // Lanes 448 px wide: 400 px of bars from x 276 + 38.
        page.setBounds (window.getLocalBounds());
        page.setAuditionEngine (&engine);
        page.setDropdownMenuOverlay (&overlay);
    }

    ~SequencePage() override
    {
        // The page lets go of the overlay while both still exist.
        page.setDropdownMenuOverlay (nullptr);
        window.removeFromDesktop();
    }

    // The group counts from 0. The changes go straight to the store, so the session is told once
    // at the end; the tests look up the pattern's palette tile right after.
    std::uint64_t makePattern (int group, int bars, int numerator = 4, int denominator = 4)
    {
        auto& patterns = engine.getPatternEngine();
        const auto id = patterns.createPattern (group, "");
        patterns.setPatternSignature (id, numerator, denominator);
        patterns.setPatternBars (id, bars);
        session.notifySequencerStateChanged();
        return id;
    }

    // The new sequence becomes the current one. It is created with its default of 2 bars and then
    // resized, and createSequence hands its number back through the argument.
    int makeSequence (int bars)
    {
        auto number = 0;
        session.createSequence (engine, "", number, false);
        session.setSequenceBars (engine, number, bars);
        return number;
    }

    // The number must exist, since the pointer found is dereferenced without a check. The tests
    // call this again after each edit rather than keep the reference.
    const qo::sequencer::Sequence& sequence (int number) const
    {
        return *engine.getSequenceEngine().findSequence (number);
    }

    juce::Point<float> tileOf (std::uint64_t patternId) const
    {
        for (const auto& item : page.getPaletteItems())
            if (item.patternId == patternId)
                return item.bounds.getCentre().toFloat();

        // ADD_FAILURE works in a function that returns a value, where an ASSERT would not compile.
        // The test is marked as failed but carries on with the point (0, 0).
        ADD_FAILURE() << "no tile for pattern " << patternId;
        return {};
    }

    /** A point in the lane row of the group, `fraction` of the way along its bars. */
    juce::Point<float> laneAt (int group, float fraction) const
    {
        // A fraction of 1 gives the row's right edge, just past its last pixel, which the drop
        // test uses to reach the limit.
        const auto row = page.laneRowBounds (group);
        return {static_cast<float> (row.getX()) + fraction * static_cast<float> (row.getWidth()),
                static_cast<float> (row.getCentreY())};
    }

    std::vector<Tick> slotStarts (int number) const
    {
        std::vector<Tick> starts;
        for (const auto& slot : sequence (number).patternSlots)
            starts.push_back (slot.startTick);
        return starts;
    }

    void openSelector() { qo::test::click (page.getSelectorButton()); }

    // Takes the label without its number, such as CLEAR for the entry shown as 5 CLEAR. It returns
    // void because of the ASSERT, so a menu that does not open ends this helper, not the test.
    void chooseOption (const std::string& text)
    {
        qo::test::click (page.getOptionsButton());
        ASSERT_TRUE (overlay.isShowingMenu());
        EXPECT_TRUE (qo::test::clickDropdownMenuItem (overlay, text)) << "no option " << text;
    }

    qo::test::ManualTime time;
    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    // Empty stores: a new engine would hold "SEQUENCE 1".
    qo::test::SequencerTestEngine stores;
    qo::audio::PadAuditionEngine& engine = stores.engine;
    juce::Component window;
    qo::ui::DropdownMenuOverlay overlay{theme};
    DesktopSequenceWorkspace page{theme, session, qo::test::manualClockFactory (time)};
    Log edits;
};
} // namespace desktop_sequence_workspace_test

using namespace desktop_sequence_workspace_test;

TEST_F (SequencePage, AnEmptyStoreShowsOneAndAStepCreatesSequenceOneFirst)
{
    ASSERT_EQ (engine.getSequenceEngine().sequenceCount(), 0);
    // The page shows 1 in three places although the store is empty; these are placeholders, and
    // looking at the page creates nothing.
    EXPECT_EQ (page.getSelectorButton().getButtonText(), "1");
    EXPECT_EQ (page.getSequenceStepper().getValueText(), "1");
    EXPECT_EQ (page.getBarsStepper().getValueText(), "1");
    EXPECT_FALSE (page.getBarsStepper().getDecrementButton().isEnabled());
    EXPECT_EQ (page.sequenceTitle(), "SEQUENCE 1");

    openSelector();
    ASSERT_TRUE (page.isSelectorPopupOpen());
    EXPECT_TRUE (page.getBarsStepper().isVisible());
    // The stepper sits 8 px in and 55 px down from the popup's corner; withSize keeps that corner
    // and replaces the popup's size.
    EXPECT_EQ (page.getBarsStepper().getBounds(), page.getSelectorPopupBounds().translated (8, 55).withSize (134, 38));

    qo::test::click (page.getBarsStepper().getIncrementButton());
    // The stepper closes its edit once this long has passed without another step. Without the
    // advance the log would still end at begin.
    time.advanceBy (qo::ui::ValueStepperComponent::gestureEndDelayMs);

    ASSERT_EQ (engine.getSequenceEngine().sequenceCount(), 1);
    EXPECT_EQ (sequence (1).name, "SEQUENCE 1");
    // The step counts from the 2 bars the sequence is created with, not from the placeholder 1,
    // which would have given 2.
    EXPECT_EQ (sequence (1).bars, 3) << "the new sequence's 2 bars, one step up";
    EXPECT_EQ (page.getCurrentSequenceNumber(), 1);
    EXPECT_EQ (page.getBarsStepper().getValueText(), "3");
    EXPECT_EQ (edits, (Log{"begin", "commit"}));
}

// The menu path has to create the sequence as the stepper does, but inside the bracket of the
// option itself: a creation with its own bracket would make two undo-like steps and four log
// entries.
TEST_F (SequencePage, AnOptionOnAnEmptyStoreCreatesSequenceOneFirst)
{
    chooseOption ("DOUBLE");

    ASSERT_TRUE (engine.getSequenceEngine().containsSequence (1));
    EXPECT_EQ (sequence (1).name, "SEQUENCE 1");
    EXPECT_EQ (sequence (1).bars, 4) << "created with 2 bars, then doubled";
    EXPECT_EQ (page.getBarsStepper().getValueText(), "4");
    EXPECT_EQ (edits, (Log{"begin", "commit"})) << "creation and DOUBLE are one step";
}

TEST_F (SequencePage, ClicksInQuickSuccessionOnBarsAreOneEditBracket)
{
    makeSequence (2);
    openSelector();
    auto& next = page.getBarsStepper().getIncrementButton();

    // Each click comes 200 ms after the one before, inside the delay, and restarts it.
    for (const auto at : {0.0, 200.0, 400.0})
    {
        time.advanceTo (at);
        qo::test::click (next);
    }

    EXPECT_EQ (edits, (Log{"begin"})) << "still within the gesture";
    // The last click was at 400 ms and the delay is 350 ms, so at 749 the edit is still open and
    // at 750 it closes. The three clicks took the bars from 2 to 5.
    time.advanceTo (749.0);
    EXPECT_EQ (edits, (Log{"begin"}));
    time.advanceTo (750.0);
    EXPECT_EQ (edits, (Log{"begin", "commit"}));
    EXPECT_EQ (sequence (1).bars, 5);
    EXPECT_EQ (page.getBarsStepper().getValueText(), "5");
}

TEST_F (SequencePage, BarsStopAtOneAndSixtyFour)
{
    // The number of bars, then whether the buttons for one bar less and one bar more should be
    // enabled.
    struct Case
    {
        int bars;
        bool previous, next;
    };

    auto& stepper = page.getBarsStepper();

    for (const auto& c : {Case{1, false, true}, Case{2, true, true}, Case{63, true, true}, Case{64, true, false}})
    {
        // Each case makes a new sequence, which becomes current, so the same stepper shows the new
        // value without being fetched again.
        const auto number = makeSequence (c.bars);
        EXPECT_EQ (stepper.getValueText(), juce::String (c.bars));
        EXPECT_EQ (stepper.getDecrementButton().isEnabled(), c.previous) << c.bars;
        EXPECT_EQ (stepper.getIncrementButton().isEnabled(), c.next) << c.bars;

        // The two steps either cancel out or are both refused. With 2 bars they go to 1 and back
        // to 2; with 1 bar both go down and with 64 both go up, so the value must stay put.
        stepper.stepBy (c.next ? -1 : 1);
        stepper.stepBy (c.previous ? 1 : -1);
        EXPECT_EQ (sequence (number).bars, c.bars) << "a step past the end does nothing";
    }
}

TEST_F (SequencePage, TheSequenceStepperWalksTheListAndCreatesPastItsEnd)
{
    makeSequence (2);
    makeSequence (2);
    // The sequence made last is current, so the first is selected again to start the walk at the
    // top of the list.
    ASSERT_TRUE (session.selectSequence (engine, 1, true, false));
    openSelector();
    auto& stepper = page.getSequenceStepper();
    EXPECT_FALSE (stepper.getDecrementButton().isEnabled()) << "the first sequence";

    stepper.stepBy (1);
    EXPECT_EQ (page.getCurrentSequenceNumber(), 2);
    // Stepping also moves the engine's playback to the sequence shown.
    EXPECT_EQ (engine.getActivePlaybackSequenceNumber(), 2);

    stepper.stepBy (1);
    EXPECT_EQ (page.getCurrentSequenceNumber(), 3);
    EXPECT_EQ (sequence (3).name, "SEQUENCE 3");
    EXPECT_EQ (page.getSelectorButton().getButtonText(), "3");

    stepper.stepBy (-1);
    EXPECT_EQ (page.getCurrentSequenceNumber(), 2);
    // Stepping back leaves the sequence just created in the store.
    EXPECT_EQ (engine.getSequenceEngine().sequenceCount(), 3);
}

TEST_F (SequencePage, NextIsDisabledOnTheLastOfNinetyNineSequences)
{
    // One short of the limit, so that the stepper itself has to make the 99th.
    for (int i = 1; i <= 98; ++i)
        makeSequence (2);

    EXPECT_EQ (page.getCurrentSequenceNumber(), 98);
    auto& stepper = page.getSequenceStepper();
    stepper.stepBy (1);
    EXPECT_EQ (page.getCurrentSequenceNumber(), 99) << "the 99th is created";

    stepper.stepBy (1);
    EXPECT_EQ (engine.getSequenceEngine().sequenceCount(), 99);
    EXPECT_EQ (page.getCurrentSequenceNumber(), 99) << "no 100th";

    stepper.stepBy (-1);
    EXPECT_EQ (page.getCurrentSequenceNumber(), 98);
    stepper.stepBy (1);
    EXPECT_EQ (page.getCurrentSequenceNumber(), 99) << "next is enabled before the last";
}

TEST_F (SequencePage, PatternsDroppedIntoTheLanesLandOnTheBarUnderThePointer)
{
    const auto fourBars = makePattern (0, 4);
    const auto oneBar = makePattern (1, 1);
    makeSequence (2);

    // At 0.8 of 2 bars the pointer is over the second bar, but a pattern longer than the sequence
    // has to start at 0. The sequence then grows to the pattern's 4 bars.
    qo::test::dragFromTo (page, tileOf (fourBars), laneAt (0, 0.8f));
    EXPECT_EQ (slotStarts (1), (std::vector<Tick>{0})) << "a 4-bar pattern on 2 bars starts at the first";
    EXPECT_EQ (page.getBarsStepper().getValueText(), "4");
    EXPECT_EQ (edits, (Log{"begin", "commit"}));

    ASSERT_TRUE (session.setSequenceBars (engine, 1, 8));
    // The right edge of 8 bars would be the start of a ninth; the drop is held to the last bar,
    // which starts at 7 x 384 = 2688.
    qo::test::dragFromTo (page, tileOf (oneBar), laneAt (1, 1.0f));
    ASSERT_EQ (sequence (1).patternSlots.size(), 2u);
    EXPECT_EQ (sequence (1).patternSlots[1].startTick, 2688) << "the far right is bar 8";
    EXPECT_EQ (sequence (1).patternSlots[1].groupIndex, 1);

    // The row under the pointer does not choose the lane: a slot sits in its pattern's group.
    qo::test::dragFromTo (page, tileOf (oneBar), laneAt (6, 0.3f));
    // 0.3 of 8 bars is 2.4, so the third bar, at 2 x 384 = 768. The slot dropped last appears in
    // the middle, as slots are listed by their start; index 1 below is therefore the new one.
    EXPECT_EQ (slotStarts (1), (std::vector<Tick>{0, 768, 2688}));
    EXPECT_EQ (sequence (1).patternSlots[1].groupIndex, 1);
}

TEST_F (SequencePage, DropsOutsideTheLanesAndBlocksReleasedOutsideTheirRowChangeNothing)
{
    const auto pattern = makePattern (2, 1);
    makeSequence (4);
    // A copy of all sequences, so one comparison catches a change in any of their compared state.
    const auto before = engine.getSequenceEngine().sequences();

    // Released 120 px to the right of the tile, where there is still no lane.
    qo::test::dragFromTo (page, tileOf (pattern), tileOf (pattern) + juce::Point<float> (120.0f, 0.0f));
    EXPECT_EQ (engine.getSequenceEngine().sequences(), before);
    EXPECT_TRUE (edits.empty());
    // Pattern id 0 means that no drag is under way, so the failed drop has been cleaned up.
    EXPECT_EQ (page.getDraggedPatternId(), 0u);

    ASSERT_TRUE (session.assignPatternToSequence (engine, 1, pattern, Tick{384}));
    ASSERT_EQ (page.getSlotItems().size(), 1u);
    // The block is gripped at half its height, 10 px in from its left edge.
    const auto block = page.getSlotItems()[0].bounds.getCentre().toFloat().withX (
        static_cast<float> (page.getSlotItems()[0].bounds.getX() + 10));
    // The slot was placed through the session as preparation, so the log is emptied before the
    // drags being tested.
    edits.clear();

    qo::test::dragFromTo (page, block, laneAt (3, 0.9f));
    EXPECT_EQ (slotStarts (1), (std::vector<Tick>{384})) << "released in another row";
    EXPECT_TRUE (edits.empty());

    // The pattern belongs to group 2, so this is its own row. 0.9 of 4 bars is 3.6, which is the
    // fourth bar, at 3 x 384 = 1152.
    qo::test::dragFromTo (page, block, laneAt (2, 0.9f));
    EXPECT_EQ (slotStarts (1), (std::vector<Tick>{1152})) << "moved along its own row to bar 4";
    EXPECT_EQ (edits, (Log{"begin", "commit"}));
    EXPECT_EQ (page.getSlotItems()[0].startTick, 1152);
}

TEST_F (SequencePage, ARefusedDropLeavesThePageAsItWas)
{
    const auto first = makePattern (0, 2);
    const auto second = makePattern (0, 1);
    makeSequence (2);
    // The 2-bar pattern fills ticks 0 to 768, the whole length of the sequence. The drop below at
    // 0.6 points to the second bar, which is taken.
    ASSERT_TRUE (session.assignPatternToSequence (engine, 1, first, Tick{0}));
    const auto slotsBefore = page.getSlotItems().size();
    const auto state = engine.getSequenceEngine().sequences();

    // The lane of group A is full: the store refuses a second pattern on it.
    qo::test::dragFromTo (page, tileOf (second), laneAt (0, 0.6f));
    EXPECT_EQ (engine.getSequenceEngine().sequences(), state);
    EXPECT_EQ (page.getSlotItems().size(), slotsBefore);
    // A refused drop must not lengthen the sequence to make room either.
    EXPECT_EQ (page.getBarsStepper().getValueText(), "2");
}

TEST_F (SequencePage, ARemoveButtonRemovesOnlyItsSlot)
{
    const auto pattern = makePattern (4, 1);
    makeSequence (4);
    ASSERT_TRUE (session.assignPatternToSequence (engine, 1, pattern, Tick{0}));
    ASSERT_TRUE (session.assignPatternToSequence (engine, 1, pattern, Tick{768}));
    ASSERT_EQ (page.getSlotItems().size(), 2u);
    // A copy, because the page's list of slot items changes once the slot is removed.
    const auto second = page.getSlotItems()[1];
    EXPECT_EQ (second.startTick, 768);

    // The cursor tells the two zones apart: an arrow over the remove button, a hand where the
    // block can be dragged.
    qo::test::moveTo (page, second.removeButton.getCentre().toFloat());
    EXPECT_EQ (page.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    qo::test::moveTo (page, second.bounds.getTopLeft().toFloat() + juce::Point<float> (4.0f, 4.0f));
    EXPECT_EQ (page.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));

    qo::test::clickAt (page, second.removeButton.getCentre().toFloat());
    EXPECT_EQ (slotStarts (1), (std::vector<Tick>{0}));
    EXPECT_EQ (page.getSlotItems().size(), 1u);
    EXPECT_EQ (edits, (Log{"begin", "commit"}));
}

TEST_F (SequencePage, SlotBlocksFollowTheSequencesBarLength)
{
    const auto pattern = makePattern (0, 2);
    const auto number = makeSequence (4);
    // Set on the store directly, so the session has to be told before the page is asked for
    // lengths.
    ASSERT_TRUE (engine.getSequenceEngine().setSequenceSignature (number, 3, 4));
    session.notifySequencerStateChanged();

    // Three quarters of 96 ticks make 288. The pattern's 2 bars are counted in these bars, giving
    // 576 rather than the 768 of its own 4/4.
    EXPECT_EQ (page.currentBarTicks(), 288);
    EXPECT_EQ (page.patternLengthInSequence (pattern), 576) << "2 bars of 3/4, whatever the pattern's own 4/4";
    // An unknown pattern counts as one 4/4 bar of 384 ticks, not as one of this sequence's
    // 288-tick bars.
    EXPECT_EQ (page.patternLengthInSequence (987654), 384) << "unknown";
}

TEST_F (SequencePage, ClearResetsNameBarsTempoAndSignature)
{
    const auto pattern = makePattern (0, 1);
    const auto number = makeSequence (8);
    auto& sequences = engine.getSequenceEngine();
    // Every property that CLEAR resets is first moved away from its default; otherwise the checks
    // below would pass even if CLEAR did nothing to it.
    ASSERT_TRUE (sequences.renameSequence (number, "Verse"));
    ASSERT_TRUE (sequences.setSequenceTempo (number, 90.0));
    ASSERT_TRUE (sequences.setSequenceSignature (number, 3, 4));
    ASSERT_TRUE (session.assignPatternToSequence (engine, number, pattern, Tick{0}));
    EXPECT_EQ (page.sequenceTitle(), "VERSE");

    chooseOption ("CLEAR");

    // The name goes back to the one derived from the sequence's number, and the bars to the 2 of a
    // new sequence rather than to 1 or the 8 it had.
    EXPECT_EQ (sequence (number).name, "SEQUENCE 1");
    EXPECT_EQ (sequence (number).bars, 2);
    EXPECT_EQ (sequence (number).tempoBpm, 120.0);
    EXPECT_EQ (sequence (number).signatureNumerator, 4);
    EXPECT_EQ (sequence (number).signatureDenominator, 4);
    EXPECT_TRUE (sequence (number).patternSlots.empty());
    EXPECT_EQ (page.sequenceTitle(), "SEQUENCE 1");
    EXPECT_TRUE (page.getSlotItems().empty());
}

TEST_F (SequencePage, TheOptionsMenuListsFourEntriesAndDuplicateMakesTheCopyCurrent)
{
    makeSequence (3);
    openSelector();
    qo::test::click (page.getOptionsButton());
    EXPECT_FALSE (page.isSelectorPopupOpen()) << "the menu closes the popup first";
    EXPECT_EQ (qo::test::dropdownMenuItemTexts (overlay), (Log{"1 RENAME", "3 DUPLICATE", "4 DOUBLE", "5 CLEAR"}));
    // Closed again so that chooseOption, which clicks the options button itself, starts without an
    // open menu.
    overlay.dismiss();

    chooseOption ("DUPLICATE");
    EXPECT_EQ (page.getCurrentSequenceNumber(), 2);
    EXPECT_EQ (sequence (2).name, "SEQUENCE 2");
    EXPECT_EQ (sequence (2).bars, 3);
    EXPECT_EQ (page.getSequenceStepper().getValueText(), "2");
}

TEST_F (SequencePage, APressOutsideTheOpenPopupOnlyClosesIt)
{
    const auto pattern = makePattern (0, 1);
    makeSequence (2);
    openSelector();

    // With the popup closed this drag would place the pattern in its lane, so an empty sequence
    // proves that the press was used up by closing the popup.
    qo::test::dragFromTo (page, tileOf (pattern), laneAt (0, 0.1f));
    EXPECT_FALSE (page.isSelectorPopupOpen());
    EXPECT_TRUE (sequence (1).patternSlots.empty()) << "the press closed the popup and ended there";
    EXPECT_FALSE (page.getBarsStepper().isVisible());
}

TEST_F (SequencePage, TheWheelAndTheScrollBarScrollThePalette)
{
    for (int i = 0; i < 5; ++i)
        makePattern (0, 1);

    const auto column = page.getPaletteColumn (0);
    const auto listPoint = column.getCentre().toFloat();
    const auto largest = qo::desktop::paletteColumnMaxScroll (column.getHeight(), 5);
    // Makes sure that one wheel step fits; with a smaller limit the scroll would stop short of the
    // 92 px expected next.
    ASSERT_GT (largest, 92);

    qo::test::wheelAt (page, listPoint, -1.0f);
    EXPECT_EQ (page.getColumnScroll (0), 92);
    // The first tile begins 32 px below the column's top when unscrolled, so after one step it
    // lies 60 px above that top.
    EXPECT_EQ (page.getPaletteItems()[0].bounds.getY(), column.getY() + 32 - 92);
    // Ten more steps would ask for 920 px, far beyond five tiles, so the scroll is held at the
    // limit.
    qo::test::wheelAt (page, listPoint, -10.0f);
    EXPECT_EQ (page.getColumnScroll (0), largest) << "stops at the last tile";
    qo::test::wheelAt (page, page.getPaletteColumn (1).getCentre().toFloat(), -1.0f);
    EXPECT_EQ (page.getColumnScroll (1), 0) << "an empty column does not scroll";

    const auto bar = page.getHeaderLayout().scrollBar;
    const auto extra = qo::desktop::paletteMaxScroll (page.getHeaderLayout().palette);
    // 1000 px is wider than the whole window, so the bar is pulled past its end and the scroll has
    // to stop at the largest value.
    qo::test::dragFromTo (page, bar.getCentre().toFloat(),
                          bar.getCentre().toFloat() + juce::Point<float> (1000.0f, 0.0f));
    EXPECT_EQ (page.getPaletteScroll(), extra);
    // Fully scrolled, the eighth and last column ends flush with the palette's right edge.
    EXPECT_EQ (page.getPaletteColumn (7).getRight(), page.getHeaderLayout().palette.getRight());
}

TEST_F (SequencePage, RenameShowsTheTrimmedNameAndRenamesOnlyOnCommit)
{
    const auto number = makeSequence (2);
    // The spaces around the name are there to show that the editor opens with the trimmed text.
    ASSERT_TRUE (engine.getSequenceEngine().renameSequence (number, "  Verse  "));
    auto& rename = page.getRenameOverlay();
    EXPECT_FALSE (rename.isVisible());

    chooseOption ("RENAME");
    ASSERT_TRUE (rename.isVisible());
    EXPECT_EQ (rename.getBounds(), page.getLocalBounds());
    EXPECT_EQ (rename.getTitle(), "RENAME SEQUENCE");
    EXPECT_EQ (rename.getEditor().getText(), "Verse");
    EXPECT_TRUE (edits.empty()) << "opening the overlay changes nothing";

    qo::test::typeText (rename.getEditor(), "  Chorus  ");
    // The typed name also has spaces around it: it is stored as Chorus, and the title shows it in
    // capitals without changing the stored name.
    qo::test::click (rename.getRenameButton());
    EXPECT_FALSE (rename.isVisible());
    EXPECT_EQ (sequence (number).name, "Chorus");
    EXPECT_EQ (page.sequenceTitle(), "CHORUS");
    EXPECT_EQ (edits, (Log{"begin", "commit"}));

    chooseOption ("RENAME");
    qo::test::typeText (rename.getEditor(), "Bridge");
    // The key must be reported as handled. The log keeps its two entries from the first rename, so
    // cancelling opens no bracket.
    EXPECT_TRUE (qo::test::pressKey (rename, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (rename.isVisible());
    EXPECT_EQ (sequence (number).name, "Chorus") << "Escape renames nothing";
    EXPECT_EQ (edits.size(), 2u);
}
