/*
 * Changes pads in a project session and checks that an undo action holding a pad's snapshots from
 * before and after can restore either one. A step is built after the session has changed: the
 * caller supplies the earlier snapshot and stepFor() captures the current one. The first perform()
 * is therefore skipped, and undo() and later performs write to the session. The tests also follow
 * merging, and the registry that knows which sample assets living steps and snapshots still need.
 */
#include "desktop/undo/PadTrackSnapshotUndoAction.h"

#include "tests/desktop/undo/UndoTestFixture.h"

using qo::desktop::PadTrackSnapshot;
using qo::desktop::PadTrackSnapshotUndoAction;
using qo::desktop::test::UndoFixture;

namespace pad_track_snapshot_undo_action_test
{
const auto pad1 = qo::domain::PadTrackId::fromGroupAndPad (1, 1);
const auto pad2 = qo::domain::PadTrackId::fromGroupAndPad (1, 2);

// The id also forms the path and the name, so samples made from different ids differ in all three
// and can be told apart by the id alone.
qo::domain::AudioSampleSource padTrackSnapshotUndoActionMakeSample (const std::string& id)
{
    qo::domain::AudioSampleSource sample;
    sample.asset.assetId = id;
    sample.asset.packageRelativeAssetPath = "assets/" + id + ".wav";
    sample.asset.displayName = id;
    sample.asset.fileExtension = ".wav";
    sample.metadata.sampleRate = 44100.0;
    sample.metadata.numChannels = 2;
    sample.metadata.lengthInSamples = 1000;
    sample.metadata.durationSeconds = 1.0;
    return sample;
}

qo::domain::ExternalPluginInsertState padTrackSnapshotUndoActionMakePlugin()
{
    qo::domain::ExternalPluginInsertState plugin;
    plugin.name = "Synth";
    plugin.formatName = "VST3";
    plugin.identifier = "vst3:synth";
    return plugin;
}

struct PadSnapshots : UndoFixture
{
    // The captured result is used without a check, so the pad has to exist in the session.
    PadTrackSnapshot now (const qo::domain::PadTrackId& padId) { return *PadTrackSnapshot::capture (session, padId); }

    // Call it once the change is made, since the state at the time of the call becomes the after
    // side.
    std::unique_ptr<PadTrackSnapshotUndoAction> stepFor (const qo::domain::PadTrackId& padId, PadTrackSnapshot before)
    {
        return std::make_unique<PadTrackSnapshotUndoAction> (session, padId, std::move (before), now (padId), registry);
    }
};
} // namespace pad_track_snapshot_undo_action_test

using namespace pad_track_snapshot_undo_action_test;

TEST_F (PadSnapshots, UndoPutsBackEverySourceKindWithMixAndChain)
{
    qo::domain::MidiInstrumentSource midi;
    midi.midiOutputIdentifier = "out-1";
    midi.rootNoteMidi = 48;

    struct Case
    {
        const char* name;
        std::function<bool (qo::runtime::ProjectSession&)> setUp;
    };

    // The result of clearing is ignored in the last case, because the pad only has to end up
    // empty.
    const Case cases[] = {
        {"sample",
         [] (auto& s) { return s.setPadAudioSampleSource (pad1, padTrackSnapshotUndoActionMakeSample ("kick")); }},
        {"plug-in", [] (auto& s) { return s.setPadInstrumentPlugin (pad1, padTrackSnapshotUndoActionMakePlugin()); }},
        {"MIDI",
         [midi] (auto& s) { return s.setPadSource (pad1, qo::domain::PadTrackSource::fromMidiInstrument (midi)); }},
        {"empty", [] (auto& s) { return s.clearPadSource (pad1) || true; }},
    };

    // The cases share one session, so from the second on the pad still holds "other" from the
    // round before until setUp replaces it.
    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.setUp (session)) << c.name;
        auto mix = session.findPadTrack (pad1)->mix();
        mix.pan = -0.5;
        ASSERT_TRUE (session.setPadTrackMix (pad1, mix)) << c.name;
        ASSERT_TRUE (session.setPadTrackInsertChain (
            pad1, {qo::domain::makeInternalInsertEffect (qo::domain::InsertEffectType::delay)}))
            << c.name;
        // Taken only once source, pan and chain are all set, so the comparison after undo covers
        // the three together.
        const auto before = now (pad1);

        // Source, mix and chain are each changed, so an undo that left one of them out would not
        // match the earlier snapshot.
        ASSERT_TRUE (session.setPadAudioSampleSource (pad1, padTrackSnapshotUndoActionMakeSample ("other")));
        mix.pan = 0.75;
        ASSERT_TRUE (session.setPadTrackMix (pad1, mix));
        ASSERT_TRUE (session.setPadTrackInsertChain (pad1, {}));

        auto step = stepFor (pad1, before);
        ASSERT_TRUE (step->perform()) << "the first perform is skipped";
        ASSERT_TRUE (step->undo()) << c.name;
        EXPECT_EQ (now (pad1), before) << c.name;

        // The skip applies only once; this call has to write the after snapshot.
        ASSERT_TRUE (step->perform()) << c.name;
        EXPECT_EQ (now (pad1).source.audioSample->asset.assetId, "other") << c.name;
        EXPECT_TRUE (now (pad1).insertChain.empty()) << c.name;
    }
}

// The first step runs from the original to "a" and the second from "a" to "b". Merged, they must
// run from the original straight to "b", without stopping at the middle state.
TEST_F (PadSnapshots, StepsOfOnePadMergeAndStepsOfAnotherPadDoNot)
{
    const auto original = now (pad1);
    ASSERT_TRUE (session.setPadAudioSampleSource (pad1, padTrackSnapshotUndoActionMakeSample ("a")));
    auto first = stepFor (pad1, original);
    const auto middle = now (pad1);
    ASSERT_TRUE (session.setPadAudioSampleSource (pad1, padTrackSnapshotUndoActionMakeSample ("b")));
    auto second = stepFor (pad1, middle);
    auto other = stepFor (pad2, now (pad2));

    EXPECT_EQ (first->createCoalescedAction (other.get()), nullptr);

    // createCoalescedAction() returns a plain pointer to a new action that the caller owns, hence
    // the unique_ptr.
    std::unique_ptr<juce::UndoableAction> merged (first->createCoalescedAction (second.get()));
    ASSERT_NE (merged, nullptr);
    ASSERT_TRUE (merged->undo());
    EXPECT_EQ (now (pad1), original);
    // Both changes were already made when the steps were built, but the undo above has reversed
    // them, so this perform() has real work to do.
    ASSERT_TRUE (merged->perform()) << "a merged step is not skipped";
    EXPECT_EQ (now (pad1).source.audioSample->asset.assetId, "b");
}

TEST_F (PadSnapshots, APadThatIsGoneFailsTheStep)
{
    const auto missing = qo::domain::PadTrackId::fromGroupAndPad (9, 1);
    // The snapshots come from pad1, as capturing the missing pad would give nothing to
    // dereference. They are usable, so the failure comes from the target.
    PadTrackSnapshotUndoAction step (session, missing, now (pad1), now (pad1), registry);

    EXPECT_FALSE (step.undo());
}

TEST_F (PadSnapshots, TheSnapshotsOfAKeptStepKeepTheirSampleAssetsNeeded)
{
    const auto kick = padTrackSnapshotUndoActionMakeSample ("kick");
    ASSERT_TRUE (session.setPadAudioSampleSource (pad1, kick));
    auto step = stepFor (pad1, now (pad1));

    EXPECT_TRUE (registry->namesAsset (kick.asset));
    EXPECT_FALSE (registry->namesAsset (padTrackSnapshotUndoActionMakeSample ("snare").asset));

    // The pad in the session still plays the sample, yet the registry lets go of it: it answers
    // for the living steps, not for the session.
    step.reset();
    EXPECT_FALSE (registry->namesAsset (kick.asset));
}

TEST_F (UndoFixture, AProjectSnapshotKeepsItsPadAssetsNeededWhileItLives)
{
    const auto kick = padTrackSnapshotUndoActionMakeSample ("kick");
    ASSERT_TRUE (session.setPadAudioSampleSource (pad1, kick));

    auto snapshot = transactions.captureProjectSnapshot();
    // With the pad cleared, the snapshot is what still needs the sample.
    ASSERT_TRUE (session.clearPadSource (pad1));

    EXPECT_TRUE (registry->namesAsset (kick.asset));

    snapshot.reset();
    EXPECT_FALSE (registry->namesAsset (kick.asset));
}
