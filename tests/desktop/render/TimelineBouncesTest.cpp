/*
 * Runs real offline bounces against a session, an engine and an undo history, and checks what is
 * left in the arrangement afterwards. Each test places source clips, hands a selection to the
 * bouncer and then looks the clips up again by id. The bouncer changes the project through the
 * edit transactions, which write to the history, and reports failures through a callback that the
 * bench collects. The bench has to outlive the bouncer, because the context refers to its members.
 */
#include "desktop/render/TimelineBounces.h"

#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/UndoSnapshotRegistry.h"
#include "tests/runtime/render/TimelineRenderBench.h"

#include <gtest/gtest.h>

// The song page's offline bounces: to a new track with its sources muted, in place with its
// items removed, each one undo step, and a failure that leaves neither change nor step.

using namespace qo::desktop;

namespace qo::test::timeline_bounces
{

// Owns everything a bounce touches. Member order matters: the transactions are built from the
// session, the engine and the history, so those must be declared first and are destroyed last.
struct BounceBench
{
    BounceBench()
    {
        transactions.currentPage = [] { return Page::pads; };
    }

    TimelineBounces::Context context()
    {
        // The callback captures this bench, so the message list shows exactly which failures would
        // have reached the user.
        return {bench.session, *bench.engine, transactions,
                [this] (const juce::String& message) { failures.add (message); }};
    }

    const sequencer::AudioClip* clip (std::uint64_t id) const
    {
        // Looks the clip up afresh on each call, so a test sees its state after the latest bounce
        // or undo. Returns null once the clip is gone.
        return bench.engine->getArrangement().findAudioClip (id);
    }

    TimelineRenderBench bench{48000.0};
    DesktopUndoHistory history;
    DesktopEditTransactions transactions{bench.session, *bench.engine, history,
                                         std::make_shared<UndoSnapshotRegistry>()};
    juce::StringArray failures;
};

} // namespace qo::test::timeline_bounces

using qo::test::timeline_bounces::BounceBench;

TEST (TimelineBounces, ANewTrackTakesTheBounceAtTheSelectionsStartAndOneUndoTakesItAllBack)
{
    BounceBench bench;
    const auto first = bench.bench.addClip (bench.bench.tone ("one.wav", 0.5, 0.5f), 768);
    const auto second = bench.bench.addClip (bench.bench.tone ("two.wav", 0.5, 0.5f), 960);
    // Taken after the clips are placed, so the later comparison counts only the step the bounce
    // itself adds.
    const auto stepsBefore = bench.history.getUndoStepNames().size();
    TimelineBounces bounces (bench.context());

    TimelineBounceSelection selection;
    // Starts at the first clip and reaches past the start of the second, so one bounce has to
    // cover both sources.
    selection.startTick = 768;
    selection.endTick = 1152;
    selection.audioClipIds = {first.clipId, second.clipId};
    const auto outcome = bounces.bounceToNewTrack (selection);
    ASSERT_TRUE (outcome.bounced) << outcome.error;
    EXPECT_TRUE (bench.failures.isEmpty());

    const auto* track = bench.bench.session.findAudioTrack (outcome.audioTrackId);
    ASSERT_NE (track, nullptr);
    // The new track's id is part of its name, and the imported audio carries the same name.
    const auto name = "BOUNCE " + juce::String (outcome.audioTrackId);
    EXPECT_EQ (juce::String (track->name()), name);
    const auto* made = bench.clip (outcome.audioClipId);
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->timelineStartTick, 768);
    qo::sequencer::ArrangementAudioAsset asset;
    ASSERT_TRUE (bench.bench.engine->getArrangement().getAudioAsset (made->audioAssetId, asset));
    EXPECT_EQ (juce::String (asset.asset.displayName), name);
    EXPECT_TRUE (bench.clip (first.clipId)->muted && bench.clip (second.clipId)->muted) << "the sources fall silent";
    EXPECT_EQ (bench.bench.filesIn ("bounces"), 0) << "the temporary render is deleted";

    ASSERT_EQ (bench.history.getUndoStepNames().size(), stepsBefore + 1);
    EXPECT_EQ (bench.history.getUndoStepNames().back(), "Bounce to new track");
    // A single undo must both remove the track and unmute the sources, which proves that the whole
    // bounce was recorded as one step.
    ASSERT_TRUE (bench.history.undo());
    EXPECT_EQ (bench.bench.session.findAudioTrack (outcome.audioTrackId), nullptr);
    EXPECT_FALSE (bench.clip (first.clipId)->muted || bench.clip (second.clipId)->muted);

    // Start equals end, so there is nothing to render. Unlike a failed render, this refusal never
    // reaches the failure callback.
    EXPECT_FALSE (bounces.bounceToNewTrack ({768, 768, {}, {}, {first.clipId}, {}}).bounced) << "an empty range";
    EXPECT_TRUE (bench.failures.isEmpty()) << "does nothing without a word";
}

TEST (TimelineBounces, AFailedRenderShowsItsReasonAndLeavesNoTrackAndNoStep)
{
    BounceBench bench;
    TimelineBounces bounces (bench.context());

    // A file where the bounces folder belongs: the render cannot be written.
    const auto clip = bench.bench.addClip (bench.bench.tone ("blocked.wav", 0.5, 0.5f), 0);
    const auto tracksBefore = bench.bench.session.getProject().audioTracks().size();
    const auto stepsBefore = bench.history.getUndoStepNames().size();
    // Puts a plain file at the path of the folder, so the folder cannot be created and the bounce
    // fails before it has a render to import.
    ASSERT_TRUE (bench.bench.session.getSessionDirectory().getChildFile ("bounces").replaceWithText ("in the way"));

    const auto outcome = bounces.bounceToNewTrack ({0, 384, {}, {}, {clip.clipId}, {}});
    EXPECT_FALSE (outcome.bounced);
    EXPECT_EQ (outcome.error, "Could not create the bounce file.");
    // Compares the whole list, so the reason must be reported once only and with the same text as
    // the outcome.
    EXPECT_EQ (bench.failures, juce::StringArray ({outcome.error}));
    EXPECT_FALSE (bench.clip (clip.clipId)->muted);
    EXPECT_EQ (bench.bench.session.getProject().audioTracks().size(), tracksBefore);
    EXPECT_EQ (bench.history.getUndoStepNames().size(), stepsBefore);
}

TEST (TimelineBounces, InPlaceOneClipBounceReplacesTheBlockAndTheClipOnTheLane)
{
    BounceBench bench;
    auto& engine = *bench.bench.engine;
    auto& patterns = engine.getPatternEngine();
    const auto pattern = patterns.createPattern (0, "BEAT");
    ASSERT_NE (patterns.addEvent (pattern, 0, 0, {}), 0u);
    const auto block = engine.addPatternToArrangement (pattern, 0, 384);
    ASSERT_NE (block, 0u);
    // The pattern and block were made directly on the engine, so this commits them to the session
    // before the bounce edits it.
    bench.bench.session.commitSequencerEdit (engine, false);
    const auto clip = bench.bench.addClip (bench.bench.tone ("here.wav", 0.5, 0.5f), 96);
    // Copied now, because a successful bounce removes the clip and the lane could no longer be
    // read from it.
    const auto lane = bench.clip (clip.clipId)->audioLaneId;
    TimelineBounces bounces (bench.context());

    // Tried first, while the sources are intact: lane 0 is refused and must leave the clip in
    // place, so the same selection can be used again below.
    EXPECT_FALSE (bounces.bounceInPlace ({0, 384, {block}, {}, {clip.clipId}, {}}, 0).bounced) << "lane 0";
    EXPECT_NE (bench.clip (clip.clipId), nullptr);

    const auto outcome = bounces.bounceInPlace ({0, 384, {block}, {}, {clip.clipId}, {}}, lane);
    ASSERT_TRUE (outcome.bounced) << outcome.error;
    const auto& arrangement = engine.getArrangement();
    EXPECT_EQ (arrangement.findSequenceBlock (block), nullptr);
    EXPECT_EQ (bench.clip (clip.clipId), nullptr);
    // Exactly one clip is left on the timeline, the bounce itself. It starts at tick 0, where the
    // selection starts, and not at 96, where the removed clip stood.
    ASSERT_EQ (arrangement.audioClips().size(), 1u);
    EXPECT_EQ (arrangement.audioClips()[0].audioLaneId, lane);
    EXPECT_EQ (arrangement.audioClips()[0].timelineStartTick, 0);
    qo::sequencer::ArrangementAudioAsset asset;
    ASSERT_TRUE (arrangement.getAudioAsset (arrangement.audioClips()[0].audioAssetId, asset));
    // An in-place bounce makes no track, so its name carries no number.
    EXPECT_EQ (juce::String (asset.asset.displayName), "BOUNCE");
    EXPECT_EQ (bench.history.getUndoStepNames().back(), "Bounce in place");
}
