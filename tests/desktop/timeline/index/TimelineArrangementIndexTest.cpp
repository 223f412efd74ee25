/*
 * Fills real sequencer stores with patterns, sequences, audio lanes and clips, then builds an
 * index from them and compares its order, names and lookups with what was placed. The fixture owns
 * the stores, and an index is built only after they are filled, because a later edit does not
 * reach an index that already exists. Two tests pin down the sort order, one the display names,
 * one the lookups, and the last the key that tells an index from the current state of the stores.
 */
#include "desktop/timeline/index/TimelineArrangementIndex.h"

#include "audio/engine/PadAuditionEngine.h"
#include "tests/desktop/sequencer/SequencerTestEngine.h"

#include <gtest/gtest.h>

// The song timeline's index over the arrangement and the stores: the one item order it shares
// with the tool service, names and labels, the lookups by lane, track, pad, group and pattern
// clip, and when it is stale.

using qo::desktop::TimelineArrangementIndex;
using qo::desktop::TimelineIndexEntry;
using qo::sequencer::Tick;

namespace timeline_arrangement_index_test
{
// GoogleTest creates a new fixture for each test, so ids and revisions from one test do not carry
// over into another.
struct IndexFixture : ::testing::Test
{
    // Reads the stores as they are at the moment of the call. A test that edits them afterwards
    // has to call this again to see the change.
    TimelineArrangementIndex build() const
    {
        return TimelineArrangementIndex::build (stores.engine.getArrangement(), stores.engine.getPatternEngine(),
                                                stores.engine.getSequenceEngine());
    }

    qo::sequencer::SequencerArrangement& arrangement() { return stores.engine.getArrangement(); }

    // Registers an asset under an id chosen by the test, so that audio clips can refer to it. The
    // audio data is only described: 48000 samples at 48000 Hz make one second of stereo.
    std::uint64_t addAsset (std::uint64_t id, const std::string& displayName)
    {
        qo::sequencer::ArrangementAudioAsset asset;
        asset.audioAssetId = id;
        asset.sourceLengthSamples = 48000;
        asset.sourceSampleRate = 48000.0;
        asset.numChannels = 2;
        asset.asset.displayName = displayName;
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // so do not compile in a function that returns one.
        EXPECT_TRUE (arrangement().addAudioAsset (asset));
        return id;
    }

    qo::test::SequencerTestEngine stores;
};
} // namespace timeline_arrangement_index_test

using namespace timeline_arrangement_index_test;

TEST_F (IndexFixture, EqualStartsSortByLaneIndexFirstThenByIdWithinAKind)
{
    // At tick 0: two MIDI clips (lane -1), a pad clip of pad 1 (lane 1) and an audio clip on the
    // arrangement's first lane (lane 0).
    const auto pattern = stores.addPattern (0, "BEAT", {{1, 0}});
    // Adding a pattern returns the new item's id, and 0 means that nothing was placed. Stopping
    // here keeps a failed setup from looking like a sorting error.
    ASSERT_NE (stores.engine.addPatternToArrangement (pattern, 0, 384), 0u);
    const auto lane = arrangement().addAudioLane (70, false);
    addAsset (5, "kick");
    ASSERT_NE (arrangement().addAudioClip (lane, 5, 0, 96, 0, 1000), 0u);
    // The two MIDI clips are on tracks 9 and 8, in that order. Both still get lane index -1, so
    // the track number plays no part and the clip id has to break the tie.
    const auto midiA = arrangement().addMidiClip (9, 0, 96);
    const auto midiB = arrangement().addMidiClip (8, 0, 96);

    const auto index = build();
    const auto& entries = index.getEntries();
    ASSERT_EQ (entries.size(), 4u);

    struct Expected
    {
        std::int32_t kind, laneIndex;
    };
    // Start ticks are all 0, so lane index alone puts MIDI (-1) before audio (0) and audio before
    // the pad clip (1), although the pad clip was placed first.
    const Expected expected[] = {{TimelineIndexEntry::midiClip, -1},
                                 {TimelineIndexEntry::midiClip, -1},
                                 {TimelineIndexEntry::audioClip, 0},
                                 {TimelineIndexEntry::padClip, 1}};

    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (entries[i].kind, expected[i].kind) << i;
        EXPECT_EQ (entries[i].laneIndex, expected[i].laneIndex) << i;
    }

    // Min and max keep the check independent of which of the two calls received the lower id.
    EXPECT_EQ (entries[0].id, std::min (midiA, midiB));
    EXPECT_EQ (entries[1].id, std::max (midiA, midiB));
}

TEST_F (IndexFixture, SameStartAndLaneOrdersBlockBeforePadClipBeforeAudioBeforeMidi)
{
    // Everything on lane index -1 or 0 at tick 0: a block (-1), MIDI (-1), a pad clip of pad 0 (0)
    // and an audio clip of the first lane (0).
    const auto pattern = stores.addPattern (0, "BEAT", {{0, 0}});
    const auto sequence = stores.sequences().createSequence ("SONG");
    ASSERT_TRUE (stores.sequences().addPatternSlot (stores.patterns(), sequence, 0, pattern, 0));
    // Placing the sequence creates both the block and its pad clip, so four entries come from
    // three placed items.
    const auto block = arrangement().placeSequence (stores.patterns(), stores.sequences(), sequence, 0);
    const auto midi = arrangement().addMidiClip (4, 0, 96);
    // The lane uses the same track id, 4, as the MIDI clip. The audio clip still sorts by its lane
    // index 0 and the MIDI clip by -1.
    const auto lane = arrangement().addAudioLane (4, false);
    addAsset (1, "loop");
    const auto audio = arrangement().addAudioClip (lane, 1, 0, 96, 0, 1000);
    ASSERT_NE (block, 0u);
    ASSERT_NE (audio, 0u);

    const auto index = build();
    const auto& entries = index.getEntries();
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (entries[0].kind, TimelineIndexEntry::sequenceBlock);
    EXPECT_EQ (entries[1].kind, TimelineIndexEntry::midiClip);
    EXPECT_EQ (entries[1].id, midi);
    // The pad clip and the audio clip tie on both start 0 and lane 0, so only the kind separates
    // them. The block and the MIDI clip tie in the same way at -1.
    EXPECT_EQ (entries[2].kind, TimelineIndexEntry::padClip);
    EXPECT_EQ (entries[3].kind, TimelineIndexEntry::audioClip);
    // The parent depends on the kind: an audio clip points to its lane, a pad clip to the sequence
    // block it came from.
    EXPECT_EQ (entries[3].parentId, lane);
    EXPECT_EQ (entries[2].parentId, block);
}

TEST_F (IndexFixture, NamesAndLabelsFallBackWhenBlank)
{
    // The surrounding spaces and lower case are deliberate: a shown name is trimmed and put in
    // capitals, so this one becomes GROOVE.
    const auto named = stores.addPattern (0, "  groove ", {{0, 0}});
    const auto blank = stores.addPattern (0, "  ", {{1, 0}});
    ASSERT_TRUE (stores.sequences().containsSequence (1) || stores.sequences().createSequence ("") == 1);

    // Sequence 7 with a blank name, holding the named pattern.
    for (int n = stores.sequences().sequenceCount(); n < 7; ++n)
        stores.sequences().createSequence ("");

    // The fallback label contains the sequence's id, so the test needs a sequence whose id is
    // exactly 7 and stops if the loop did not produce it.
    ASSERT_TRUE (stores.sequences().containsSequence (7));
    ASSERT_TRUE (stores.sequences().renameSequence (7, "   "));
    ASSERT_TRUE (stores.sequences().addPatternSlot (stores.patterns(), 7, 0, named, 0));
    // The three placements start at ticks 768, 0 and 1536, so each pattern is found under its own
    // clip id.
    const auto fromSequence = arrangement().placeSequence (stores.patterns(), stores.sequences(), 7, 768);
    const auto fromBlank = stores.engine.addPatternToArrangement (blank, 0, 384);
    const auto fromNamed = stores.engine.addPatternToArrangement (named, 1536, 384);
    ASSERT_NE (fromSequence, 0u);
    ASSERT_NE (fromBlank, 0u);
    ASSERT_NE (fromNamed, 0u);

    const auto lane = arrangement().addAudioLane (3, false);
    addAsset (11, "  my take ");
    addAsset (12, "   ");
    const auto namedClip = arrangement().addAudioClip (lane, 11, 0, 96, 0, 1000);
    const auto unnamedClip = arrangement().addAudioClip (lane, 12, 200, 96, 0, 1000);

    const auto index = build();
    EXPECT_EQ (index.getPadClipName (fromBlank), "PATTERN");
    EXPECT_EQ (index.getPadClipName (fromNamed), "GROOVE");

    // A block's clips play phrases of their own yet follow their sequence: no copies.
    for (const auto& clip : arrangement().padClips())
    {
        if (clip.sequenceBlockId == fromSequence)
        {
            EXPECT_EQ (index.getPadClipName (clip.clipId), "GROOVE");
        }
    }
    EXPECT_EQ (index.getAudioClipName (namedClip), "MY TAKE");
    EXPECT_EQ (index.getAudioClipName (unnamedClip), "AUDIO");
    // An id that belongs to no clip gets the same fallback as a clip whose asset name is blank.
    EXPECT_EQ (index.getAudioClipName (999), "AUDIO");

    // Keyed by block id, so the check does not depend on the order of the labels. A block without
    // a label would read as an empty string and fail the comparison.
    std::map<std::uint64_t, juce::String> labels;

    for (const auto& label : index.getSequenceBlockLabels())
        labels[label.block->blockId] = label.label;

    EXPECT_EQ (labels[fromSequence], "SEQUENCE 7");

    // A block carrying a single pattern: the pattern's name, "SEQUENCE" for a blank one.
    std::uint64_t splitRight = 0;
    ASSERT_TRUE (arrangement().splitSequenceBlock (stores.patterns(), fromSequence, 768 + 192, splitRight));
    // The pattern is blanked after the split, so the right part has neither a sequence name nor a
    // pattern name to show. The index is then built again to pick up both changes.
    stores.patterns().renamePattern (named, " ");
    const auto relabelled = build();

    // Without this flag the test would pass if no label belonged to the right part, since the
    // comparison inside the loop would not run.
    auto checked = false;

    for (const auto& label : relabelled.getSequenceBlockLabels())
    {
        if (label.block->blockId == splitRight)
        {
            EXPECT_EQ (label.label, "SEQUENCE");
            checked = true;
        }
    }

    EXPECT_TRUE (checked);
}

TEST_F (IndexFixture, LookupsByLaneTrackPadGroupAndPatternClip)
{
    const auto pattern = stores.addPattern (1, "HATS", {{16, 0}, {18, 0}});
    // Two pads of group B: 16 with events, 18 with events, and the clips placed twice.
    ASSERT_NE (stores.engine.addPatternToArrangement (pattern, 0, 384), 0u);
    // Two pads with events times two placements give the four clips expected for the group, and
    // two for pad 16 alone.
    ASSERT_NE (stores.engine.addPatternToArrangement (pattern, 768, 384), 0u);
    const auto lane = arrangement().addAudioLane (5, false);
    addAsset (1, "a");
    // The later clip is added first, so the order of creation differs from the order in time. The
    // check below accepts either.
    const auto late = arrangement().addAudioClip (lane, 1, 500, 96, 0, 1000);
    const auto early = arrangement().addAudioClip (lane, 1, 0, 96, 0, 1000);
    const auto midi = arrangement().addMidiClip (6, 0, 96);

    const auto index = build();
    EXPECT_EQ (index.padClipsOfGroup (2).size(), 4u);
    EXPECT_EQ (index.padClipsOfPad (16).size(), 2u);
    // Pad 17 is in the same group but has no events in the pattern, so no clip exists for it.
    // Group 9 and pad 200, which are out of range, also give empty lists.
    EXPECT_EQ (index.padClipsOfPad (17).size(), 0u);
    EXPECT_TRUE (index.padClipsOfGroup (9).empty());
    EXPECT_TRUE (index.padClipsOfPad (200).empty());

    // The same pattern is placed twice, so the start tick 768 is needed to pick the second
    // placement. It returns one clip for each pad with events.
    const auto& second = index.padClipsOfPatternClip (0, pattern, 768);
    ASSERT_EQ (second.size(), 2u);
    EXPECT_EQ (index.getSiblingPads (second[0]->clipId), (std::vector<std::uint8_t>{16, 18}));

    const auto& laneClips = index.audioClipsOfLane (lane);
    ASSERT_EQ (laneClips.size(), 2u);
    EXPECT_TRUE ((laneClips[0]->audioClipId == early && laneClips[1]->audioClipId == late) ||
                 (laneClips[0]->audioClipId == late && laneClips[1]->audioClipId == early))
        << "the lane's own order";
    ASSERT_EQ (index.midiClipsOfTrack (6).size(), 1u);
    EXPECT_EQ (index.midiClipsOfTrack (6)[0]->midiClipId, midi);
    EXPECT_EQ (index.findAudioClip (late)->timelineStartTick, 500);
    EXPECT_EQ (index.findAudioAsset (1)->asset.displayName, "a");
    EXPECT_EQ (index.findAudioAsset (2), nullptr);
}

TEST_F (IndexFixture, TheKeyIsTheThreeRevisions)
{
    const auto index = build();
    const auto& engine = stores.engine;
    EXPECT_EQ (index.getKey(), TimelineArrangementIndex::keyOf (engine.getArrangement(), engine.getPatternEngine(),
                                                                engine.getSequenceEngine()));
    EXPECT_FALSE (TimelineArrangementIndex().isValid());

    // Only the pattern store changes here; nothing is placed in the arrangement. That alone must
    // make the key differ, since names in the index come from the patterns.
    stores.addPattern (0, "NEW");
    EXPECT_NE (index.getKey(), TimelineArrangementIndex::keyOf (engine.getArrangement(), engine.getPatternEngine(),
                                                                engine.getSequenceEngine()));
}
