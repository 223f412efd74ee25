/*
 * Checks SequencerArrangement::moveItems against the single move calls. MoveScene fills two
 * engines and an arrangement with pad clips, one sequence block, audio clips and MIDI clips, and
 * everythingMoved turns the current state into a list of moves. The main test copies the
 * arrangement, runs applyOneByOne on the copy and moveItems on the original, and compares the two
 * through expectSameLists. The list has to be built before either run, because its target ticks
 * are read from the current positions. The other tests feed in moves that must be refused, and
 * audio lanes that lose their last clip part way through a batch.
 */
#include "sequencer/SequencerArrangement.h"
#include "tests/sequencer/SequencerArrangementTestSupport.h"

#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

// The batch move of a big timeline selection: the same result as the single moves one after
// the other, in one revision, with refused moves left out and clips free to trade lanes.

using namespace qo::sequencer;
using Move = ArrangementItemMove;

namespace
{
constexpr int patternsPlaced = 100; // x 2 pads: 200 linked pad clips
constexpr int audioLanes = 4;
constexpr int clipsPerAudioLane = 25;

/** Pad clips, a sequence block, audio clips on four lanes and MIDI clips, in one arrangement. */
struct MoveScene
{
    MoveScene()
    {
        const auto pattern = patterns.createPattern (0, "P");
        patterns.addEvent (pattern, 0, 0, {});
        patterns.addEvent (pattern, 1, 48, {});

        // Placement i covers ticks i * 384 up to (i + 1) * 384, so the last one ends at 38400.
        // Both pads of a placement share one start, which is why the order check on pad clips
        // further down allows equal neighbours.
        for (int i = 0; i < patternsPlaced; ++i)
            EXPECT_NE (arrangement.placePattern (patterns, pattern, i * 384, 384), 0u);

        const auto sequence = sequences.createSequence ("S");
        EXPECT_TRUE (sequences.addPatternSlot (patterns, sequence, 0, pattern, 0));
        // Tick 76800 lies well past the last placement, so the block's clips come last in start
        // order. The refusal test relies on this when it takes padClips().back().
        block = arrangement.placeSequence (patterns, sequences, sequence, 384 * 200);
        EXPECT_NE (block, 0u);

        ArrangementAudioAsset asset;
        asset.audioAssetId = 1;
        asset.sourceLengthSamples = 48000;
        asset.sourceSampleRate = 48000.0;
        asset.numChannels = 2;
        asset.asset.assetId = "take";
        asset.asset.packageRelativeAssetPath = "assets/take.wav";
        asset.asset.displayName = "TAKE";
        EXPECT_TRUE (arrangement.addAudioAsset (asset));

        for (int lane = 0; lane < audioLanes; ++lane)
        {
            // With false the lane outlives its last clip. The one-by-one run needs that: lane 0
            // hands all 25 clips to lane 1 and stays empty until the clips of lane 3 arrive. The
            // lane-trading test passes true and sees an emptied lane removed.
            lanes.push_back (arrangement.addAudioLane (static_cast<std::uint64_t> (10 + lane), false));

            // Lane 0 gets starts 0, 1536, 3072 and so on, lane 1 gets 384, 1920 and so on. Starts
            // within a lane are 1536 ticks apart, so they stay distinct after every clip shifts by
            // the same amount.
            for (int clip = 0; clip < clipsPerAudioLane; ++clip)
                audioClips.push_back (
                    arrangement.addAudioClip (lanes.back(), 1, (clip * 4 + lane) * 384, 384, 0, 48000));
        }

        for (int clip = 0; clip < 20; ++clip)
            midiClips.push_back (arrangement.addMidiClip (99, clip * 768, 96));
    }

    /** Every pad clip 96 ticks later, the block a bar later, each audio clip a lane down (the
        last lane's to the first) and 48 ticks earlier, every MIDI clip a bar later. */
    std::vector<Move> everythingMoved() const
    {
        std::vector<Move> moves;

        // Local clips are skipped because here they belong to the block, and the block's own move
        // carries them along. Listing them too would shift them twice.
        for (const auto& clip : arrangement.padClips())
            if (! clip.isLocal())
                moves.push_back ({Move::Kind::padClip, clip.clipId, clip.timelineStartTick + 96});

        moves.push_back (
            {Move::Kind::sequenceBlock, block, arrangement.findSequenceBlock (block)->timelineStartTick + 384});

        for (std::size_t i = 0; i < audioClips.size(); ++i)
        {
            const auto* clip = arrangement.findAudioClip (audioClips[i]);
            // The clips were added lane by lane, so i / 25 gives the lane index. Clip 30 is on
            // lane 1 and goes to lane 2; clip 80 is on lane 3 and (3 + 1) % 4 brings it to lane 0.
            const auto lane = lanes[(i / clipsPerAudioLane + 1) % lanes.size()];
            // The start grows by 336, which is 384 - 48: the clip lands 48 ticks before the place
            // one step further on. The first clip of lane 0 goes from 0 to 336, where lane 1 had
            // its first clip at 384.
            moves.push_back ({Move::Kind::audioClip, clip->audioClipId, clip->timelineStartTick + 336, lane});
        }

        for (const auto id : midiClips)
            moves.push_back ({Move::Kind::midiClip, id, arrangement.findMidiClip (id)->timelineStartTick + 384});

        return moves;
    }

    SequencerPatternEngine patterns;
    SequencerSequenceEngine sequences;
    SequencerArrangement arrangement;
    std::uint64_t block = 0;
    std::vector<std::uint64_t> lanes, audioClips, midiClips;
};

// Compares contents and order of the lists but not the revision, which the callers check
// themselves. Two arrangements that took a different number of steps can therefore still match.
void expectSameLists (const SequencerArrangement& a, const SequencerArrangement& b)
{
    EXPECT_EQ (a.padClips(), b.padClips());
    EXPECT_EQ (a.padLanes(), b.padLanes());
    EXPECT_EQ (a.sequenceBlocks(), b.sequenceBlocks());
    EXPECT_EQ (a.audioClips(), b.audioClips());
    EXPECT_EQ (a.audioLanes(), b.audioLanes());
    EXPECT_EQ (a.midiClips(), b.midiClips());
}

/** The single moves the batch stands for, one after the other. */
int applyOneByOne (SequencerArrangement& arrangement, const std::vector<Move>& moves)
{
    // Each call's result is added as 0 or 1, so the sum is the number of moves that were accepted
    // and can be compared with what moveItems returns.
    auto applied = 0;

    for (const auto& move : moves)
    {
        switch (move.kind)
        {
        case Move::Kind::padClip:
            applied += arrangement.movePadClip (move.itemId, move.startTick);
            break;
        case Move::Kind::sequenceBlock:
            applied += arrangement.moveSequenceBlock (move.itemId, move.startTick);
            break;
        case Move::Kind::midiClip:
            applied += arrangement.moveMidiClip (move.itemId, move.startTick);
            break;
        case Move::Kind::audioClip:
            // Lane id 0 stands for staying on the current lane, so only a nonzero id goes through
            // the call that changes lanes.
            applied += move.audioLaneId != 0
                           ? arrangement.moveAudioClipToLane (move.itemId, move.audioLaneId, move.startTick)
                           : arrangement.moveAudioClip (move.itemId, move.startTick);
            break;
        }
    }

    return applied;
}
} // namespace

TEST (SequencerArrangementMoves, ABatchEndsWhereTheSingleMovesEndInOneRevision)
{
    MoveScene scene;
    const auto moves = scene.everythingMoved();
    // The scene gives 200 pad moves, 1 block move, 100 audio moves and 20 MIDI moves, 321 in all.
    ASSERT_GT (moves.size(), 300u);

    // The single moves trade no lanes: each audio clip goes to a lane that keeps other clips.
    auto reference = scene.arrangement;
    const auto expected = applyOneByOne (reference, moves);
    ASSERT_EQ (expected, static_cast<int> (moves.size()));

    const auto revision = scene.arrangement.revision();
    EXPECT_EQ (scene.arrangement.moveItems (moves), expected);
    EXPECT_EQ (scene.arrangement.revision(), revision + 1) << "one change, however many items";
    expectSameLists (scene.arrangement, reference);

    // The block's own clips moved with it, once.
    const auto* block = scene.arrangement.findSequenceBlock (scene.block);
    EXPECT_EQ (block->timelineStartTick, 384 * 201);

    // The only slot of the sequence sits at its tick 0, so both clips start exactly where the
    // block starts. A second shift would show up as 384 * 202.
    for (const auto id : block->padClipIds)
        EXPECT_EQ (scene.arrangement.findPadClip (id)->timelineStartTick, 384 * 201);

    // Sorted: each list and each lane's ids run by start.
    for (std::size_t i = 1; i < scene.arrangement.padClips().size(); ++i)
        EXPECT_LE (scene.arrangement.padClips()[i - 1].timelineStartTick,
                   scene.arrangement.padClips()[i].timelineStartTick);

    for (const auto& lane : scene.arrangement.audioLanes())
    {
        ASSERT_EQ (lane.audioClipIds.size(), static_cast<std::size_t> (clipsPerAudioLane));

        for (std::size_t i = 1; i < lane.audioClipIds.size(); ++i)
            EXPECT_LT (scene.arrangement.findAudioClip (lane.audioClipIds[i - 1])->timelineStartTick,
                       scene.arrangement.findAudioClip (lane.audioClipIds[i])->timelineStartTick);
    }
}

TEST (SequencerArrangementMoves, RefusedMovesAreLeftOutAndAllRefusedChangesNothing)
{
    MoveScene scene;
    const auto firstAudio = scene.audioClips.front();
    const auto firstMidi = scene.midiClips.front();
    const auto midiStart = scene.arrangement.findMidiClip (firstMidi)->timelineStartTick;

    struct Case
    {
        std::string what;
        Move move;
    };
    // A move without a fourth value keeps audioLaneId at its default. The overflow case starts 10
    // ticks below the largest Tick, so adding the clip's 384 ticks would not fit. The MIDI case
    // repeats the current start, since a move that changes nothing counts as refused.
    const Case refused[] = {
        {"no such pad clip", {Move::Kind::padClip, 999999, 0}},
        {"a pad clip before the start", {Move::Kind::padClip, scene.arrangement.padClips().front().clipId, -1}},
        {"no such block", {Move::Kind::sequenceBlock, 999999, 0}},
        {"an audio clip on no lane", {Move::Kind::audioClip, firstAudio, 0, 999999}},
        {"an audio clip past 64 bits", {Move::Kind::audioClip, firstAudio, std::numeric_limits<Tick>::max() - 10}},
        {"a MIDI clip kept in place", {Move::Kind::midiClip, firstMidi, midiStart}},
        {"id 0", {Move::Kind::midiClip, 0, 0}},
    };

    for (const auto& test : refused)
    {
        SCOPED_TRACE (test.what);
        const auto before = scene.arrangement;
        EXPECT_EQ (scene.arrangement.moveItems ({test.move}), 0);
        EXPECT_EQ (scene.arrangement.revision(), before.revision());
        expectSameLists (scene.arrangement, before);
    }

    // Among good moves a refused one is passed over.
    const auto pad = scene.arrangement.padClips().back().clipId;
    // The pad clip comes from the far end of the list. The next placement starts at 384, so tick 7
    // puts it at index 2, directly behind the pair at 0.
    EXPECT_EQ (scene.arrangement.moveItems ({refused[0].move, {Move::Kind::padClip, pad, 7}, refused[3].move}), 1);
    EXPECT_EQ (scene.arrangement.findPadClip (pad)->timelineStartTick, 7);
    EXPECT_EQ (scene.arrangement.padClips()[2].clipId, pad) << "sorted after the batch, after the two clips at 0";
}

TEST (SequencerArrangementMoves, ClipsTradeLanesThatGoOnceEmpty)
{
    SequencerArrangement arrangement;
    ArrangementAudioAsset asset;
    asset.audioAssetId = 1;
    asset.sourceLengthSamples = 48000;
    asset.sourceSampleRate = 48000.0;
    asset.numChannels = 1;
    asset.asset.assetId = "take";
    asset.asset.packageRelativeAssetPath = "assets/take.wav";
    ASSERT_TRUE (arrangement.addAudioAsset (asset));
    const auto laneA = arrangement.addAudioLane (1, true);
    const auto laneB = arrangement.addAudioLane (2, true);
    // Each lane holds a single clip, so either move on its own would leave its source lane empty.
    // Lanes must be judged only after the whole batch is applied.
    const auto onA = arrangement.addAudioClip (laneA, 1, 0, 384, 0, 48000);
    const auto onB = arrangement.addAudioClip (laneB, 1, 384, 384, 0, 48000);

    // One at a time, the first move would empty lane A and so remove it before the second.
    EXPECT_EQ (
        arrangement.moveItems ({{Move::Kind::audioClip, onA, 0, laneB}, {Move::Kind::audioClip, onB, 384, laneA}}), 2);
    EXPECT_EQ (arrangement.findAudioClip (onA)->audioLaneId, laneB);
    EXPECT_EQ (arrangement.findAudioClip (onB)->audioLaneId, laneA);
    EXPECT_EQ (arrangement.findAudioLane (laneA)->audioClipIds, std::vector<std::uint64_t>{onB});
    EXPECT_EQ (arrangement.findAudioLane (laneB)->audioClipIds, std::vector<std::uint64_t>{onA});

    // Both to lane B: lane A is empty at the end and goes.
    EXPECT_EQ (arrangement.moveItems ({{Move::Kind::audioClip, onB, 768, laneB}}), 1);
    EXPECT_EQ (arrangement.findAudioLane (laneA), nullptr);
    EXPECT_EQ (arrangement.findAudioLane (laneB)->audioClipIds, (std::vector<std::uint64_t>{onA, onB}));
}
