/*
 * Checks tempo and signature edits as undo steps. A gesture runs from begin through steps or typed
 * texts to finish, and leaves one named step, or none if the value ends where it began. When clips
 * hold their tempo, finish starts a chain instead of committing at once: one stretch is requested,
 * its completion leads to the next, and the commit follows the last. The fixture keeps the
 * completion callback, so a test decides when each stretch ends.
 */
#include "desktop/chrome/DesktopTempoSignatureChanges.h"

#include "tests/desktop/undo/UndoTestFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace qo::desktop::test
{

namespace desktop_tempo_signature_changes_test
{

    /** The tempo and signature operations over the undo fixture, with a stretcher the test
        completes by hand. */
    struct TempoSignatureChangesTest : UndoFixture
    {
        TempoSignatureChangesTest()
        {
            // Answering started makes the chain wait for the callback. A single slot is enough to
            // keep it, because the next stretch is requested only after the previous one has
            // completed.
            changes.requestStretch = [this] (std::uint64_t clipId, std::int64_t, std::int64_t,
                                             DesktopTempoSignatureChanges::StretchCallback callback)
            {
                requested.push_back (clipId);
                pending = std::move (callback);
                return runtime::TimelineAudioStretchOutcome::started;
            };
            changes.showStretchFailure = [this] (const juce::String& message) { failures.add (message); };
        }

        std::uint64_t addHeldTempoClip (sequencer::Tick start)
        {
            auto& arrangement = engine.getArrangement();

            // The lane id starts at 0, which finds no lane, so the first call creates the asset
            // and the lane and later calls add their clips to the same lane.
            if (arrangement.findAudioLane (lane) == nullptr)
            {
                sequencer::ArrangementAudioAsset asset;
                // The clip added below refers to the asset by this id, so the two numbers have to
                // match.
                asset.audioAssetId = 7;
                asset.sourceLengthSamples = 48000;
                asset.sourceSampleRate = 48000.0;
                asset.numChannels = 2;
                asset.asset.packageRelativeAssetPath = "assets/clip.wav";
                EXPECT_TRUE (arrangement.addAudioAsset (asset));
                lane = arrangement.addAudioLane (1, false);
            }

            const auto id = arrangement.addAudioClip (lane, 7, start, 384, 0, 48000);
            EXPECT_TRUE (arrangement.setAudioClipHoldTempo (id, true));
            return id;
        }

        void completeStretch (std::int32_t status = 0, const juce::String& message = {})
        {
            // The callback is taken out of the slot before it runs, because running it can request
            // the next stretch, which fills the slot again. Clearing the slot afterwards would
            // lose that new callback.
            auto callback = std::exchange (pending, nullptr);
            // Fails when no stretch is waiting. ASSERT returns from this helper only, so the
            // calling test runs on after a failure here.
            ASSERT_NE (callback, nullptr);
            callback (runtime::TimelineAudioStretchCompletion{status, message});
        }

        DesktopTempoSignatureChanges changes{session, engine, transactions, history};
        std::vector<std::uint64_t> requested;
        DesktopTempoSignatureChanges::StretchCallback pending;
        juce::StringArray failures;
        std::uint64_t lane = 0;
    };

} // namespace desktop_tempo_signature_changes_test

using namespace desktop_tempo_signature_changes_test;

TEST_F (TempoSignatureChangesTest, ADragFrom120To140IsOneNamedStep)
{
    ASSERT_EQ (changes.tempoText(), "120");

    changes.beginTempoChange();
    // Twenty steps of 1 lead from 120 to 140. The single undo further down returns straight to
    // 120, which shows that the tempos in between were not recorded.
    for (int i = 0; i < 20; ++i)
        changes.stepTempo (1);
    changes.finishTempoChange();

    EXPECT_EQ (changes.tempoText(), "140");
    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"Change TEMPO to 140"}));
    EXPECT_FALSE (transactions.isProjectEditOpen());

    ASSERT_TRUE (history.undo());
    EXPECT_DOUBLE_EQ (engine.getTempoBpm(), 120.0);
}

TEST_F (TempoSignatureChangesTest, AGestureEndingWhereItBeganLeavesNoStep)
{
    changes.beginTempoChange();
    // The detour to 150 does not count, since only start and end of the gesture are compared. The
    // end is 0.0005 away from 120, which is close enough to pass as unchanged.
    changes.commitTempoText ("150");
    changes.commitTempoText ("120.0005");
    changes.finishTempoChange();

    EXPECT_TRUE (undoNames().empty());
    EXPECT_FALSE (transactions.isProjectEditOpen());
    EXPECT_FALSE (changes.isTempoChangePending());
}

TEST_F (TempoSignatureChangesTest, TempoStepsStopAtTheRangeAndTypedTextIsHeldInIt)
{
    // Typed text works without an open gesture. A number outside 30 to 320 is moved to the nearer
    // limit, so 999 becomes 320 and 10 becomes 30, and stepping is then refused in that direction.
    changes.commitTempoText ("999");
    EXPECT_EQ (changes.tempoText(), "320");
    EXPECT_FALSE (changes.canStepTempo (1));
    EXPECT_TRUE (changes.canStepTempo (-1));

    // Text that is not a number leaves the tempo as it was.
    changes.commitTempoText ("1.2.3");
    EXPECT_EQ (changes.tempoText(), "320");

    changes.commitTempoText ("10");
    EXPECT_EQ (changes.tempoText(), "30");
    EXPECT_FALSE (changes.canStepTempo (-1));
}

TEST_F (TempoSignatureChangesTest, ASignatureGestureIsOneStepNamedFromAndTo)
{
    changes.beginSignatureChange();
    // One step up from 4/4 lands on 3/4, so the step order does not follow the number of beats.
    changes.stepSignature (1);
    changes.finishSignatureChange();
    EXPECT_EQ (changes.signatureText(), "3/4");

    // Up and back again ends on 3/4, where this gesture began, so it adds no name to the list
    // checked at the end.
    changes.beginSignatureChange();
    changes.stepSignature (1);
    changes.stepSignature (-1);
    changes.finishSignatureChange();

    // The name joins the first and last signature of the gesture, 3/4 and 7/8, and leaves out the
    // 2/4 in between. Spaces around the slash are accepted.
    changes.beginSignatureChange();
    changes.commitSignatureText ("2/4");
    changes.commitSignatureText ("7 / 8");
    changes.finishSignatureChange();

    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"Change SIGNATURE 4/4 to 3/4", "Change SIGNATURE 3/4 to 7/8"}));
}

TEST_F (TempoSignatureChangesTest, EndingAGestureThatNeverBeganLeavesAnotherEditOpen)
{
    // A strip drag holds the project edit: the tempo gesture joins it and ends without
    // closing it, and so does a finish with no gesture at all.
    transactions.beginProjectEdit ("Change PAN for GROUP A PAD 01");
    changes.beginTempoChange();
    changes.stepTempo (1);
    changes.finishTempoChange();
    changes.finishSignatureChange();

    EXPECT_TRUE (transactions.isProjectEditOpen());
    EXPECT_EQ (transactions.getProjectEditName(), "Change PAN for GROUP A PAD 01");

    // The tempo change was made inside the outer edit, so it is committed under the outer name and
    // gets no step of its own.
    transactions.commitProjectEdit();
    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"Change PAN for GROUP A PAD 01"}));
}

TEST_F (TempoSignatureChangesTest, HeldTempoClipsAreStretchedInOrderBeforeTheOneStepCommits)
{
    const auto first = addHeldTempoClip (0);
    const auto second = addHeldTempoClip (400);
    const auto third = addHeldTempoClip (800);

    changes.beginTempoChange();
    changes.commitTempoText ("140");
    changes.finishTempoChange();

    // Finish has requested the first clip alone. The project edit stays open until the chain ends,
    // so that the tempo and the stretched clips form one undo step.
    ASSERT_EQ (requested, std::vector<std::uint64_t> ({first}));
    EXPECT_TRUE (transactions.isProjectEditOpen());

    // The second clip goes while the first stretches; another commit meanwhile leaves the
    // chain's edit open.
    ASSERT_TRUE (engine.getArrangement().removeAudioClip (second));
    transactions.commitProjectEdit ("Something else");
    EXPECT_TRUE (transactions.isProjectEditOpen());

    // The first completion moves the chain on. The second clip no longer exists, so the next
    // request is for the third, and history is still empty.
    completeStretch();
    ASSERT_EQ (requested, std::vector<std::uint64_t> ({first, third}));
    EXPECT_TRUE (undoNames().empty());

    // No clip is left after this completion, so it commits the edit under the name of the tempo
    // change.
    completeStretch();
    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"Change TEMPO to 140"}));
    EXPECT_FALSE (transactions.isProjectEditOpen());
    EXPECT_TRUE (failures.isEmpty());
}

TEST_F (TempoSignatureChangesTest, AFailedStretchIsShownAndTheChainStillCommits)
{
    const auto clip = addHeldTempoClip (0);

    changes.beginTempoChange();
    changes.stepTempo (-10);
    changes.finishTempoChange();
    // A status of 1 reports failure, where the helper's default of 0 reports success. The failure
    // is shown with the clip id, yet the tempo change from 120 to 110 is still committed.
    completeStretch (1);

    EXPECT_EQ (failures, juce::StringArray ("HOLD TEMPO TIMESTRETCH FAILED FOR AUDIO CLIP " + juce::String (clip)));
    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"Change TEMPO to 110"}));
}

TEST_F (TempoSignatureChangesTest, RefusedStretchesAreSkippedAndTheStepCommitsAtOnce)
{
    addHeldTempoClip (0);
    // This stretcher refuses and drops the callback without calling it. A chain that waited for it
    // would never end and would hold the project edit open.
    changes.requestStretch =
        [] (std::uint64_t, std::int64_t, std::int64_t, DesktopTempoSignatureChanges::StretchCallback)
    { return runtime::TimelineAudioStretchOutcome::clipBusy; };

    changes.beginTempoChange();
    changes.stepTempo (5);
    changes.finishTempoChange();

    // With its only clip refused, the chain has run to its end inside finishTempoChange, and the
    // step to 120 + 5 = 125 is already in history.
    EXPECT_FALSE (changes.isHeldTempoStretchRunning());
    EXPECT_EQ (undoNames(), std::vector<juce::String> ({"Change TEMPO to 125"}));
}

TEST_F (TempoSignatureChangesTest, ACompletionAfterTheOperationsAreGoneIsDropped)
{
    addHeldTempoClip (0);
    // Declared outside the block so that the callback outlives the object that handed it out.
    DesktopTempoSignatureChanges::StretchCallback kept;
    {
        DesktopTempoSignatureChanges shortLived{session, engine, transactions, history};
        shortLived.requestStretch =
            [&kept] (std::uint64_t, std::int64_t, std::int64_t, DesktopTempoSignatureChanges::StretchCallback callback)
        {
            kept = std::move (callback);
            return runtime::TimelineAudioStretchOutcome::started;
        };
        shortLived.beginTempoChange();
        shortLived.stepTempo (1);
        shortLived.finishTempoChange();
    }

    ASSERT_NE (kept, nullptr);
    // The edit was waiting for this completion, but the object that would commit it has been
    // destroyed. The callback has to notice that and touch nothing, so no step appears.
    kept (runtime::TimelineAudioStretchCompletion{0, {}});
    EXPECT_TRUE (undoNames().empty());
}

} // namespace qo::desktop::test
