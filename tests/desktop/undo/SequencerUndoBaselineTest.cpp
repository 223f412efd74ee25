/*
 * Checks how sequencer changes become named undo steps. The fixture listens to the session and has
 * the baseline capture each announced change, which compares the new state with the last one it
 * held. The current page and any open edit decide whether a step is recorded, while the baseline
 * moves on either way, so that the next step starts from the right state.
 */
#include "tests/desktop/undo/UndoTestFixture.h"

#include "desktop/undo/SequencerUndoBaseline.h"

using qo::desktop::Page;

namespace sequencer_undo_baseline_test
{
/** The undo fixture with the baseline's capture on the session's sequencer announcements, as
    the controller wires it. */
struct SequencerBaseline : qo::desktop::test::UndoFixture, private qo::runtime::ProjectSessionListener
{
    // The baseline member is built before this body runs, so it is reset once the pattern exists.
    // Listening starts last, which keeps the creation of the pattern out of the undo history the
    // tests count.
    SequencerBaseline()
    {
        patternId = createPattern ("BEAT");
        baseline.resetSequencerUndoBaseline();
        session.addListener (this);
    }

    ~SequencerBaseline() override { session.removeListener (this); }

    void sequencerStateChanged (qo::runtime::ProjectSession&) override { baseline.captureSequencerChange(); }

    std::uint64_t addEvent (qo::sequencer::Tick tick)
    {
        qo::sequencer::PhraseEventSettings settings;
        settings.velocity = 100;
        settings.lengthTicks = 24;
        return session.addPatternEvent (engine, patternId, 0, tick, settings);
    }

    // Needs the pattern to exist. The constructor makes it before the first step, so undoing the
    // steps recorded here never removes it.
    std::size_t eventCount() const { return engine.getPatternEngine().findPattern (patternId)->eventCount(); }

    int swing() const { return engine.getPatternEngine().findPattern (patternId)->swingPercent; }

    qo::desktop::SequencerUndoBaseline baseline{session, engine, history, transactions};
    std::uint64_t patternId = 0;
};
} // namespace sequencer_undo_baseline_test

using namespace sequencer_undo_baseline_test;

TEST_F (SequencerBaseline, AChangeOnAnEditorPageIsOneNamedStepAndTheBaselineFollowsUndoAndRedo)
{
    ASSERT_NE (addEvent (96), 0u);
    ASSERT_TRUE (session.setPatternSwing (engine, patternId, 62));

    // Tick 96 is named step 05, which fits 24 ticks to a step: 96 / 24 = 4 steps lie before it.
    EXPECT_EQ (undoNames(), (std::vector<juce::String>{"Add step 05 for GROUP A PAD 01",
                                                       "Change SWING 50 to 62 for BEAT for GROUP A"}));

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (swing(), 50);
    EXPECT_EQ (undoNames().size(), 1u) << "the undo recorded nothing";
    EXPECT_TRUE (history.canRedo());

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (eventCount(), 0u);
    // Only the event comes back; the swing step can still be redone. That makes the later canRedo
    // check meaningful, since the new note has to discard it.
    ASSERT_TRUE (history.redo());
    EXPECT_EQ (eventCount(), 1u);

    page = Page::piano;
    ASSERT_NE (addEvent (0), 0u);
    EXPECT_EQ (undoNames().back(), "Add note 01 for GROUP A PAD 01") << "compared with the state the redo left";
    EXPECT_FALSE (history.canRedo());
}

TEST_F (SequencerBaseline, AChangeOnAnotherPageRecordsNothingButMovesTheBaseline)
{
    page = Page::mixer;
    ASSERT_NE (addEvent (96), 0u);
    EXPECT_TRUE (undoNames().empty());

    page = Page::steps;
    EXPECT_FALSE (history.canUndo());
    // The baseline already holds the event added on the mixer page, so this step covers the swing
    // alone and undoing it leaves the event in place.
    ASSERT_TRUE (session.setPatternSwing (engine, patternId, 55));
    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"Change SWING 50 to 55 for BEAT for GROUP A"}));

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (swing(), 50);
    EXPECT_EQ (eventCount(), 1u) << "the change made on MIXER stays";
}

TEST_F (SequencerBaseline, OpenEditsRecordTheirOwnStepAndTransportChangesNone)
{
    transactions.beginSequencerEdit ({});
    ASSERT_NE (addEvent (96), 0u);
    // The events are added against tick order, so the name shows that the one added first counts,
    // not the one at the lowest tick.
    ASSERT_NE (addEvent (0), 0u);
    EXPECT_TRUE (undoNames().empty()) << "nothing while the edit is open";
    transactions.commitSequencerEdit();
    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"Add step 05 for GROUP A PAD 01"}))
        << "one step, named after the first new event";

    transactions.beginProjectEdit ("Change LEVEL");
    ASSERT_TRUE (session.setPatternSwing (engine, patternId, 60));
    transactions.commitProjectEdit();
    EXPECT_EQ (undoNames().back(), "Change LEVEL") << "the project edit records the change once";
    EXPECT_EQ (history.getUndoTransactionCount(), 2);

    // Copied, because the getter returns a reference and the text would otherwise be compared with
    // itself.
    const auto before = baseline.getBaselineState();
    ASSERT_TRUE (session.setTempo (engine, 133.0));
    EXPECT_EQ (undoNames().size(), 2u) << "the tempo is no pattern or sequence change";
    EXPECT_NE (baseline.getBaselineState(), before) << "but the baseline moved";

    ASSERT_TRUE (session.setPatternSwing (engine, patternId, 65));
    EXPECT_EQ (undoNames().back(), "Change SWING 60 to 65 for BEAT for GROUP A");
    // Undo puts back the sequencer state from before the step, tempo included. Had the baseline
    // missed the tempo change, this would also take the tempo back to its value before 133.
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (swing(), 60);
    EXPECT_DOUBLE_EQ (engine.getTempoBpm(), 133.0) << "the step's before is the baseline after the tempo";
}

TEST_F (SequencerBaseline, TheBaselineTakesTheTextTheSessionStoredWithoutSerializingAgain)
{
    ASSERT_NE (addEvent (96), 0u);
    // Comparing addresses proves that the text is shared; an equal but separately serialized copy
    // would fail.
    EXPECT_EQ (&baseline.getBaselineState(), &session.getProject().sequencerStateJson())
        << "the session's text of the change is the baseline";
    EXPECT_EQ (baseline.getBaselineState(), engine.serializeSequencerState());
}
