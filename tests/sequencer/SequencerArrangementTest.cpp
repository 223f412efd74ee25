/*
 * Checks with GoogleTest how an arrangement places patterns and sequences from two separate stores
 * on a timeline as pad clips, pad lanes, sequence blocks and local phrases. A typical test fills
 * the stores, places their content, calls an editing operation and reads back the clips, blocks,
 * lanes and revision. Placing a pattern makes clips linked to the pattern store, while placing a
 * sequence copies the phrases into the arrangement and groups the clips in a block. The stores are
 * handed to the calls that need them, so they must be filled before anything is placed. Refusals
 * are mostly checked against a snapshot taken just before the call.
 */
#include "sequencer/SequencerArrangement.h"
#include "tests/sequencer/SequencerArrangementTestSupport.h"

#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace qo::sequencer;

namespace
{
// Source data for one test. Sequence slots refer to patterns by id, so both stores are kept
// together and the pattern store is passed along whenever a slot is added or a sequence is placed.
struct Stores
{
    SequencerPatternEngine patterns;
    SequencerSequenceEngine sequences;

    // Length follows from bars and signature: with 96 ticks to a quarter note, a 4/4 bar is 384
    // ticks and a 3/4 bar is 288. The setter results are not checked here, so callers must pass
    // values the store accepts.
    std::uint64_t makePattern (int group, int bars, int numerator = 4, int denominator = 4)
    {
        const auto id = patterns.createPattern (group, "P");
        patterns.setPatternSignature (id, numerator, denominator);
        patterns.setPatternBars (id, bars);
        return id;
    }

    // Start and length are in ticks, so the default length of 24 is a sixteenth note. The returned
    // id is 0 when the store refuses the event, which some tests assert against to be sure their
    // setup worked.
    std::uint64_t addEvent (std::uint64_t patternId, int pad, Tick start, Tick length = 24)
    {
        PhraseEventSettings settings;
        settings.lengthTicks = length;
        return patterns.addEvent (patternId, pad, start, settings);
    }

    // No bar count is set, so the sequence keeps its default length. Tests below rely on that
    // being two bars: 768 ticks in 4/4 and 576 in 3/4.
    int makeSequence (int numerator = 4, int denominator = 4)
    {
        const auto number = sequences.createSequence ("");
        sequences.setSequenceSignature (number, numerator, denominator);
        return number;
    }

    /** A 1-bar 4/4 pattern of group 0 with events on pads 0 and 1. */
    std::uint64_t makeTwoPadPattern()
    {
        // Three events but two phrases, since both events on pad 0 share one. Placing this pattern
        // therefore adds two clips, and the clip counts in the tests below build on that.
        const auto id = makePattern (0, 1);
        addEvent (id, 0, 0);
        addEvent (id, 0, 96);
        addEvent (id, 1, 48);
        return id;
    }
};

// Clips are ordered by start tick, with the clip id breaking ties, and lanes by pad index. The
// edit operations must restore both orders, so tests call this after placing, moving or
// duplicating.
void expectCanonicalOrder (const SequencerArrangement& arrangement)
{
    const auto& clips = arrangement.padClips();

    // Comparing neighbours is enough to prove the whole order. Starting at 1 lets an empty or
    // one-clip list pass without an out-of-range read.
    for (std::size_t i = 1; i < clips.size(); ++i)
        EXPECT_TRUE (
            clips[i - 1].timelineStartTick < clips[i].timelineStartTick ||
            (clips[i - 1].timelineStartTick == clips[i].timelineStartTick && clips[i - 1].clipId < clips[i].clipId));

    const auto& lanes = arrangement.padLanes();

    // The strict comparison also proves that no pad has two lanes.
    for (std::size_t i = 1; i < lanes.size(); ++i)
        EXPECT_LT (lanes[i - 1].globalPadIndex, lanes[i].globalPadIndex);

    for (const auto& lane : lanes)
        for (std::size_t i = 1; i < lane.clipIds.size(); ++i)
        {
            // A lane holds ids, not clips, so the start ticks have to be looked up. An id that
            // finds no clip is a failure here, and the assertion stops this helper before a null
            // pointer is read; the calling test still goes on.
            const auto* a = arrangement.findPadClip (lane.clipIds[i - 1]);
            const auto* b = arrangement.findPadClip (lane.clipIds[i]);
            ASSERT_TRUE (a != nullptr && b != nullptr);
            EXPECT_TRUE (a->timelineStartTick < b->timelineStartTick ||
                         (a->timelineStartTick == b->timelineStartTick && a->clipId < b->clipId));
        }
}
} // namespace

//==============================================================================
TEST (SequencerArrangement, StartsEmptyOnTheSixteenthGrid)
{
    const SequencerArrangement arrangement;
    EXPECT_EQ (arrangement.songTimelineGrid(), 5);
    // The revision counts changes from 0, so most tests compare it before and after a call to see
    // whether the call counted as an edit.
    EXPECT_EQ (arrangement.revision(), 0u);
    EXPECT_EQ (arrangement.padClipCount(), 0);
    EXPECT_EQ (arrangement.sequenceBlockCount(), 0);
    // Index access outside the list gives null instead of failing, both at the end of an empty
    // list and below zero.
    EXPECT_EQ (arrangement.padClipAt (0), nullptr);
    EXPECT_EQ (arrangement.sequenceBlockAt (-1), nullptr);
}

// The revision must not rise when there is nothing to clear, or anything watching it would see a
// change that did not happen.
TEST (SequencerArrangement, ClearChangesOnlyWhatIsNotAlreadyClear)
{
    SequencerArrangement arrangement;
    arrangement.clear();
    EXPECT_EQ (arrangement.revision(), 0u);

    // With no clips or blocks present, a grid other than the default is enough to make the next
    // clear a real change.
    ASSERT_TRUE (arrangement.setSongTimelineGrid (3));
    const auto revision = arrangement.revision();
    arrangement.clear();
    EXPECT_EQ (arrangement.songTimelineGrid(), 5);
    // Resetting the grid and emptying the contents count together as one revision.
    EXPECT_EQ (arrangement.revision(), revision + 1);
}

// An audio asset without any clip that uses it must still make the arrangement count as not clear.
TEST (SequencerArrangement, ClearEmptiesTheAudioSideToo)
{
    SequencerArrangement arrangement;
    ArrangementAudioAsset asset;
    // The asset is filled with a non-zero id, length, sample rate and channel count before it is
    // added; the assertion below makes sure it was accepted, as otherwise clear would have nothing
    // to remove.
    asset.audioAssetId = 5;
    asset.sourceLengthSamples = 1000;
    asset.sourceSampleRate = 44100.0;
    asset.numChannels = 2;
    ASSERT_TRUE (arrangement.addAudioAsset (asset));
    const auto revision = arrangement.revision();

    arrangement.clear();
    EXPECT_EQ (arrangement.audioAssetCount(), 0);
    EXPECT_EQ (arrangement.revision(), revision + 1);
}

// Ids go on counting after a clear, so an id kept from before cannot come to name a newer clip,
// lane or block.
TEST (SequencerArrangement, ClearKeepsTheIdCounters)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    const auto sequence = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 0));

    SequencerArrangement arrangement;
    const auto firstClip = arrangement.placePattern (stores.patterns, pattern, 0, 384);
    const auto firstBlock = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 0);
    // Both first ids are 1 because clips and blocks count separately. An id therefore means
    // nothing without knowing which kind of object it names.
    ASSERT_EQ (firstClip, 1u);
    ASSERT_EQ (firstBlock, 1u);
    const auto lastLaneId = arrangement.padLanes().back().laneId;
    // Each placement made two clips, so this is 4 and the next clip must get id 5. No clip was
    // removed in between, which is what makes the count equal to the highest id used.
    const auto clipsUsed = static_cast<std::uint64_t> (arrangement.padClipCount());

    arrangement.clear();
    EXPECT_EQ (arrangement.padClipCount(), 0);
    EXPECT_TRUE (arrangement.padLanes().empty());
    EXPECT_TRUE (arrangement.localPadPhrases().empty());

    EXPECT_EQ (arrangement.placePattern (stores.patterns, pattern, 0, 384), clipsUsed + 1);
    // Both placements use pads 0 and 1 and share their lanes. After the clear the pads need new
    // lanes, and the first of them takes the id after the last one handed out.
    EXPECT_EQ (arrangement.padLanes().front().laneId, lastLaneId + 1);
    EXPECT_EQ (arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 0), firstBlock + 1);
}

// Valid grids are 0 to 6. An accepted call is not the same as a change: choosing the current grid
// returns true but leaves the revision alone.
TEST (SequencerArrangement, SetSongTimelineGridAcceptsOnlyTheSevenGrids)
{
    struct Case
    {
        int grid;
        bool accepted;
        bool changes;
    };

    // The order matters because the cases share one arrangement: 5 is the starting grid, and the
    // second 6 is no change only because the first 6 has just set it.
    const Case cases[] = {
        {7, false, false}, {-1, false, false}, {5, true, false}, {0, true, true}, {6, true, true}, {6, true, false},
    };

    SequencerArrangement arrangement;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.grid);
        const auto before = arrangement.songTimelineGrid();
        const auto revision = arrangement.revision();
        EXPECT_EQ (arrangement.setSongTimelineGrid (c.grid), c.accepted);
        // A refused value must leave the previous grid in place rather than fall back to a
        // default.
        EXPECT_EQ (arrangement.songTimelineGrid(), c.accepted ? c.grid : before);
        EXPECT_EQ (arrangement.revision(), revision + (c.changes ? 1u : 0u));
    }
}

//==============================================================================
TEST (SequencerArrangement, PlaceSequenceMeasuresPatternBarsInTheSequenceSignature)
{
    // The pattern's own signature. The sequence stays in 3/4 throughout, so the expected lengths
    // are the same in each case.
    struct Case
    {
        int numerator, denominator;
    };

    const Case patternSignatures[] = {{4, 4}, {7, 8}, {3, 4}, {5, 4}};

    for (const auto& signature : patternSignatures)
    {
        SCOPED_TRACE (testing::Message() << signature.numerator << "/" << signature.denominator);
        Stores stores;
        // On its own this two-bar pattern would last 768 ticks in 4/4 or 672 in 7/8. Inside the
        // 3/4 sequence its two bars are counted as 2 * 288 = 576.
        const auto pattern = stores.makePattern (0, 2, signature.numerator, signature.denominator);
        stores.addEvent (pattern, 0, 0);
        stores.addEvent (pattern, 3, 24);
        const auto sequence = stores.makeSequence (3, 4);
        ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 0));

        SequencerArrangement arrangement;
        // The start of 1000 is not on a bar line, which shows that a placement is not snapped to
        // the grid.
        const auto blockId = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 1000);
        ASSERT_NE (blockId, 0u);

        const auto* block = arrangement.findSequenceBlock (blockId);
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (block->sourceSequenceNumber, sequence);
        EXPECT_EQ (block->sourcePatternId, pattern);
        EXPECT_EQ (block->timelineStartTick, 1000);
        // The block takes the length of the sequence, which here equals that of the clips: two
        // bars of 3/4.
        EXPECT_EQ (block->timelineLengthTicks, 576);
        // Two pads have events, so one slot becomes two clips, both listed by the block.
        ASSERT_EQ (block->padClipIds.size(), 2u);

        for (const auto& clip : arrangement.padClips())
        {
            EXPECT_EQ (clip.timelineLengthTicks, 576);
            EXPECT_EQ (clip.timelineStartTick, 1000);
            EXPECT_EQ (clip.sourceStartTick, 0);
            // The link between block and clip is kept on both sides: the block lists the clip ids
            // and the clip names its block. Code that changes one side has to change the other.
            EXPECT_EQ (clip.sequenceBlockId, blockId);
            EXPECT_EQ (clip.contentKind, PadClipContentKind::localPhrase);
            EXPECT_EQ (clip.sourcePatternId, pattern);
            EXPECT_TRUE (arrangement.validatePadClip (stores.patterns, clip));
        }

        EXPECT_TRUE (arrangement.validateSequenceBlock (stores.patterns, blockId));
        // The block, two clips, their lanes and their local phrases arrive as one edit, so the
        // revision rises by 1 and not once per object.
        EXPECT_EQ (arrangement.revision(), 1u);
    }
}

// The copy keeps the pad, probability and events of the source and remembers where it came from,
// but gets phrase and event ids from the arrangement's own counters.
TEST (SequencerArrangement, PlaceSequenceCopiesPhrasesWithIdsOfItsOwn)
{
    Stores stores;
    const auto pattern = stores.makePattern (0, 1);
    // The later event is added first on purpose, so that the order of adding and the order of
    // start ticks differ.
    const auto late = stores.addEvent (pattern, 2, 200, 30);
    const auto early = stores.addEvent (pattern, 2, 10, 12);
    ASSERT_TRUE (stores.patterns.setPadPhraseProbability (pattern, 2, 40));
    const auto sequence = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 0));

    SequencerArrangement arrangement;
    ASSERT_NE (arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 0), 0u);
    ASSERT_EQ (arrangement.localPadPhrases().size(), 1u);

    const auto& local = arrangement.localPadPhrases().front();
    const auto* source = stores.patterns.findPadPhrase (pattern, 2);
    ASSERT_NE (source, nullptr);
    EXPECT_EQ (local.globalPadIndex, 2);
    EXPECT_EQ (local.probabilityPercent, 40);
    EXPECT_EQ (local.coordinateLengthTicks, 384); // the 1-bar pattern, not the 2-bar sequence
    EXPECT_EQ (local.originPatternId, pattern);
    // The origin ids record the source pattern and phrase; the clip itself plays the copy through
    // its local phrase id.
    EXPECT_EQ (local.originPhraseId, source->phraseId);
    ASSERT_EQ (local.events.size(), 2u);
    EXPECT_EQ (local.events[0].startTick, 10);
    EXPECT_EQ (local.events[0].lengthTicks, 12);
    EXPECT_EQ (local.events[1].startTick, 200);

    // Copied in the phrase's order, so the earlier event, stored first, takes the first id.
    EXPECT_EQ (local.events[0].eventId, 1u);
    EXPECT_EQ (local.events[1].eventId, 2u);
    EXPECT_NE (early, 0u);
    EXPECT_NE (late, 0u);

    const auto* clip = arrangement.padClipAt (0);
    ASSERT_NE (clip, nullptr);
    // The clip is as long as the one-bar pattern, although the block around it covers the two bars
    // of the sequence.
    EXPECT_EQ (clip->timelineLengthTicks, 384);
    EXPECT_EQ (clip->localPhraseId, local.localPhraseId);
}

// A slot keeps its pattern id when the pattern changes group, so placing has to compare the groups
// again and skip the slots that no longer fit.
TEST (SequencerArrangement, PlaceSequenceSkipsSlotsWhosePatternLeftTheGroup)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    const auto moved = stores.makePattern (0, 1);
    const auto sequence = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, moved, 0));
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 384));
    // The slot is added while the pattern is still in group 0, and the group changes afterwards.
    // That leaves a slot whose pattern no longer belongs to it.
    ASSERT_TRUE (stores.patterns.setPatternGroup (moved, 1));
    // The moved pattern needs an event, or its slot would be skipped for having nothing to play
    // and the group check would go untested. Pad 16 is accepted because the pattern is now in
    // group 1.
    ASSERT_NE (stores.addEvent (moved, 16, 0), 0u);

    SequencerArrangement arrangement;
    const auto blockId = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 0);
    ASSERT_NE (blockId, 0u);
    // The block names the pattern of the first slot that was really placed, not of the first slot
    // in the sequence.
    EXPECT_EQ (arrangement.findSequenceBlock (blockId)->sourcePatternId, pattern);
    ASSERT_EQ (arrangement.padClipCount(), 2);

    for (const auto& clip : arrangement.padClips())
    {
        EXPECT_EQ (clip.sourcePatternId, pattern);
        EXPECT_EQ (clip.timelineStartTick, 384);
    }
}

// Placing a sequence returns 0 for a refusal, and must find out that nothing can be placed before
// it changes anything or uses up an id.
TEST (SequencerArrangement, PlaceSequenceRefusalsChangeNothing)
{
    Stores stores;
    const auto silent = stores.makePattern (0, 1);
    ASSERT_TRUE (stores.patterns.setPadPhraseProbability (silent, 0, 50)); // a phrase without events
    const auto playing = stores.makeTwoPadPattern();
    const auto moved = stores.makePattern (0, 1);

    const auto empty = stores.makeSequence();
    // One sequence for each way of having nothing to place: no slot, a phrase without events, and
    // a pattern that has left the group. The good one serves the negative start and the final
    // placement.
    const auto silentOnly = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, silentOnly, 0, silent, 0));
    const auto otherGroupOnly = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, otherGroupOnly, 0, moved, 0));
    ASSERT_TRUE (stores.patterns.setPatternGroup (moved, 2));
    ASSERT_NE (stores.addEvent (moved, 32, 0), 0u);
    const auto good = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, good, 0, playing, 0));

    struct Case
    {
        const char* what;
        int sequence;
        Tick start;
    };

    const Case cases[] = {
        {"missing sequence", 42, 0},
        {"negative start", good, -1},
        {"no slots", empty, 0},
        {"no phrase with events", silentOnly, 0},
        {"pattern of another group", otherGroupOnly, 0},
    };

    SequencerArrangement arrangement;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The snapshot has to be taken before the call under test, inside the loop, so that a
        // failure is reported for the case that caused it.
        const UnchangedArrangement unchanged (arrangement);
        EXPECT_EQ (arrangement.placeSequence (stores.patterns, stores.sequences, c.sequence, c.start), 0u);
        unchanged.check();
    }

    // Nothing was consumed by the refusals.
    EXPECT_EQ (arrangement.placeSequence (stores.patterns, stores.sequences, good, 0), 1u);
    // Block, clip and local phrase all get their first id after five refusals. Duplicating a block
    // differs here, as a refusal there can use up a block id.
    EXPECT_EQ (arrangement.padClipAt (0)->clipId, 1u);
    EXPECT_EQ (arrangement.localPadPhrases().front().localPhraseId, 1u);
}

//==============================================================================
TEST (SequencerArrangement, PlacePatternMakesOneLinkedClipPerPlayingPhrase)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    ASSERT_TRUE (stores.patterns.setPadPhraseProbability (pattern, 5, 30)); // no events: no clip

    SequencerArrangement arrangement;
    // The length is given by the caller and may exceed the pattern: 3 * 384 = 1152 ticks for a
    // one-bar pattern. The result is the id of the first clip made.
    const auto first = arrangement.placePattern (stores.patterns, pattern, 192, 3 * 384);
    EXPECT_EQ (first, 1u);
    ASSERT_EQ (arrangement.padClipCount(), 2);
    EXPECT_EQ (arrangement.revision(), 1u);

    for (const auto& clip : arrangement.padClips())
    {
        EXPECT_EQ (clip.timelineStartTick, 192);
        EXPECT_EQ (clip.timelineLengthTicks, 3 * 384);
        EXPECT_EQ (clip.contentKind, PadClipContentKind::linkedPatternPhrase);
        EXPECT_EQ (clip.sequenceBlockId, 0u);
        // A linked clip has 0 for both its block and its local phrase, and finds its events
        // through the pattern and phrase ids. The phrase id must match the one in the store for
        // the clip's own pad.
        EXPECT_EQ (clip.localPhraseId, 0u);
        EXPECT_EQ (clip.sourcePhraseId, stores.patterns.findPadPhrase (pattern, clip.globalPadIndex)->phraseId);
        EXPECT_TRUE (arrangement.validatePadClip (stores.patterns, clip));
    }

    // Linking copies nothing, so the arrangement gains no local phrase.
    EXPECT_TRUE (arrangement.localPadPhrases().empty());
    ASSERT_EQ (arrangement.padLanes().size(), 2u);
    EXPECT_EQ (arrangement.padLanes()[0].globalPadIndex, 0);
    EXPECT_EQ (arrangement.padLanes()[1].globalPadIndex, 1);
}

// Covers a missing pattern, a start or length out of range, and patterns with nothing to play. A
// length must be at least one tick.
TEST (SequencerArrangement, PlacePatternRefusalsChangeNothing)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    const auto empty = stores.makePattern (0, 1);
    const auto silent = stores.makePattern (0, 1);
    // Setting a probability creates a phrase without events, so this pattern has a phrase but
    // still gives no clip, unlike the empty one above it.
    ASSERT_TRUE (stores.patterns.setPadPhraseProbability (silent, 3, 20));

    struct Case
    {
        const char* what;
        std::uint64_t pattern;
        Tick start, length;
    };

    const Case cases[] = {
        {"missing pattern", 999, 0, 384},    {"negative start", pattern, -5, 384}, {"zero length", pattern, 0, 0},
        {"negative length", pattern, 0, -1}, {"no phrases", empty, 0, 384},        {"no events", silent, 0, 384},
    };

    SequencerArrangement arrangement;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const UnchangedArrangement unchanged (arrangement);
        EXPECT_EQ (arrangement.placePattern (stores.patterns, c.pattern, c.start, c.length), 0u);
        unchanged.check();
    }
}

//==============================================================================
TEST (SequencerArrangement, KeepsOneLaneEachPadAndTheCanonicalOrder)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    SequencerArrangement arrangement;
    // Ids follow the order of placing and not of time: this call makes clips 1 and 2, the next 3
    // and 4, the last 5 and 6. Sorted by start and then id they read 3, 4, 5, 6, 1, 2.
    const auto late = arrangement.placePattern (stores.patterns, pattern, 900, 384);
    const auto early = arrangement.placePattern (stores.patterns, pattern, 100, 384);
    arrangement.placePattern (stores.patterns, pattern, 100, 200); // overlaps; nothing refuses it

    EXPECT_EQ (arrangement.padClipCount(), 6);
    ASSERT_EQ (arrangement.padLanes().size(), 2u);
    EXPECT_EQ (arrangement.padLanes()[0].clipIds.size(), 3u);
    EXPECT_EQ (arrangement.padClipAt (0)->clipId, early);
    EXPECT_EQ (arrangement.padClipAt (5)->timelineStartTick, 900);
    expectCanonicalOrder (arrangement);

    // Moving one clip must sort again both the clip list and the lane of its pad. Its partner on
    // pad 1 from the same placement stays at 900.
    ASSERT_TRUE (arrangement.movePadClip (late, 0));
    EXPECT_EQ (arrangement.padClipAt (0)->clipId, late);
    EXPECT_EQ (arrangement.padLanes()[0].clipIds.front(), late);
    expectCanonicalOrder (arrangement);
}

// Unlike setting the current grid or the current bounds, a move to the same start is accepted and
// raises the revision.
TEST (SequencerArrangement, MovePadClipAcceptsTheSameStart)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    SequencerArrangement arrangement;
    const auto clip = arrangement.placePattern (stores.patterns, pattern, 100, 384);

    struct Case
    {
        std::uint64_t clipId;
        Tick start;
        bool accepted;
    };

    // The clip starts at 100, so the third case moves it nowhere. The cases run on one
    // arrangement, which is why the real move to 500 comes last.
    const Case cases[] = {{77, 0, false}, {clip, -1, false}, {clip, 100, true}, {clip, 500, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.start);
        const UnchangedArrangement unchanged (arrangement);
        EXPECT_EQ (arrangement.movePadClip (c.clipId, c.start), c.accepted);

        if (c.accepted)
        {
            EXPECT_EQ (arrangement.findPadClip (c.clipId)->timelineStartTick, c.start);
            EXPECT_EQ (arrangement.revision(), unchanged.before.revision() + 1);
        }
        else
        {
            unchanged.check();
        }
    }
}

// Moving a block shifts its clips by the same distance, so their offsets within the block are kept
// and free clips stay where they are.
TEST (SequencerArrangement, MoveSequenceBlockCarriesItsClips)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    const auto sequence = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 384));
    SequencerArrangement arrangement;
    const auto block = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 1000);
    const auto freeClip = arrangement.placePattern (stores.patterns, pattern, 50, 384);

    ASSERT_TRUE (arrangement.moveSequenceBlock (block, 200));
    EXPECT_EQ (arrangement.findSequenceBlock (block)->timelineStartTick, 200);

    // The slot begins at 384, so the clips were at 1384. The block moves by 200 - 1000 = -800,
    // which takes them to 584.
    for (auto id : arrangement.findSequenceBlock (block)->padClipIds)
        EXPECT_EQ (arrangement.findPadClip (id)->timelineStartTick, 200 + 384);

    EXPECT_EQ (arrangement.findPadClip (freeClip)->timelineStartTick, 50);
    expectCanonicalOrder (arrangement);

    const auto revision = arrangement.revision();
    // A move to the same start counts as an edit for blocks too.
    EXPECT_TRUE (arrangement.moveSequenceBlock (block, 200));
    EXPECT_EQ (arrangement.revision(), revision + 1);

    const UnchangedArrangement unchanged (arrangement);
    EXPECT_FALSE (arrangement.moveSequenceBlock (block, -1));
    EXPECT_FALSE (arrangement.moveSequenceBlock (block + 1, 0));
    unchanged.check();
}

// The last two arguments say where the clip's content would begin and end on the timeline. The new
// bounds must lie inside that window, and the distance from its start becomes the clip's source
// start.
TEST (SequencerArrangement, SetPadClipBoundsTakesTheContentWindowInTimelineTicks)
{
    struct Case
    {
        const char* what;
        Tick start, end, contentStart, contentEnd;
        bool accepted;
    };

    // The clip starts at 400 and lasts 384 ticks.
    const Case cases[] = {
        {"current bounds", 400, 784, 0, 10000, false},  {"negative start", -1, 784, -100, 10000, false},
        {"empty", 500, 500, 0, 10000, false},           {"reversed", 600, 500, 0, 10000, false},
        {"empty content", 400, 500, 300, 300, false},   {"before the content", 400, 700, 401, 10000, false},
        {"after the content", 400, 700, 0, 699, false}, {"trimmed head", 450, 784, 400, 784, true},
        {"whole content", 300, 700, 300, 700, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Stores stores;
        const auto pattern = stores.makeTwoPadPattern();
        SequencerArrangement arrangement;
        const auto clip = arrangement.placePattern (stores.patterns, pattern, 400, 384);
        const UnchangedArrangement unchanged (arrangement);

        EXPECT_EQ (arrangement.setPadClipBounds (clip, c.start, c.end, c.contentStart, c.contentEnd), c.accepted);

        if (! c.accepted)
        {
            unchanged.check();
            continue;
        }

        const auto* result = arrangement.findPadClip (clip);
        EXPECT_EQ (result->timelineStartTick, c.start);
        EXPECT_EQ (result->timelineLengthTicks, c.end - c.start);
        // For the trimmed head this is 450 - 400 = 50, with a length of 784 - 450 = 334, so what
        // remains keeps its place on the timeline.
        EXPECT_EQ (result->sourceStartTick, c.start - c.contentStart);
        EXPECT_EQ (arrangement.revision(), unchanged.before.revision() + 1);
    }

    SequencerArrangement arrangement;
    EXPECT_FALSE (arrangement.setPadClipBounds (1, 0, 10, 0, 10));
}

// Changing a block's bounds touches neither the start nor the length of its clips, so clips may
// end up partly outside their block.
TEST (SequencerArrangement, SetSequenceBlockBoundsLeavesTheClips)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    const auto sequence = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 0));
    SequencerArrangement arrangement;
    const auto block = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 0);
    // This must be a copy; a reference would follow later changes and the comparison at the end
    // would prove nothing.
    const auto clipsBefore = arrangement.padClips();

    struct Case
    {
        Tick start, end;
        bool accepted;
    };

    // The block covers two 4/4 bars, 0 to 768, so the first case repeats the current bounds and is
    // refused. The accepted case comes last, since it would make the first one a real change.
    const Case cases[] = {{0, 768, false}, {-1, 768, false}, {10, 10, false}, {20, 10, false}, {96, 500, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.start << ".." << c.end);
        const auto revision = arrangement.revision();
        EXPECT_EQ (arrangement.setSequenceBlockBounds (block, c.start, c.end), c.accepted);
        EXPECT_EQ (arrangement.revision(), revision + (c.accepted ? 1u : 0u));
    }

    EXPECT_EQ (arrangement.findSequenceBlock (block)->timelineStartTick, 96);
    // The new length is 500 - 96 = 404.
    EXPECT_EQ (arrangement.findSequenceBlock (block)->timelineLengthTicks, 404);
    EXPECT_EQ (arrangement.padClips(), clipsBefore);
    EXPECT_FALSE (arrangement.setSequenceBlockBounds (block + 1, 0, 10));
}

//==============================================================================
TEST (SequencerArrangement, DuplicatedLocalClipsShareTheirPhraseUntilBothAreGone)
{
    Stores stores;
    const auto pattern = stores.makePattern (0, 1);
    stores.addEvent (pattern, 4, 0);
    const auto sequence = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 0));
    SequencerArrangement arrangement;
    const auto block = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 0);
    const auto original = arrangement.findSequenceBlock (block)->padClipIds.front();

    // The copy belongs to no block, even though the original does, and takes its place in the
    // existing lane of the pad.
    const auto copy = arrangement.duplicatePadClip (original, 2000);
    ASSERT_NE (copy, 0u);
    const auto* copied = arrangement.findPadClip (copy);
    EXPECT_EQ (copied->sequenceBlockId, 0u);
    EXPECT_EQ (copied->timelineStartTick, 2000);
    // Both clips now point to one local phrase, so an edit to that phrase would be heard in both.
    EXPECT_EQ (copied->localPhraseId, arrangement.findPadClip (original)->localPhraseId);
    EXPECT_EQ (arrangement.padLanes().size(), 1u);
    EXPECT_EQ (arrangement.padLanes().front().clipIds.size(), 2u);

    ASSERT_TRUE (arrangement.removePadClip (original));
    // The phrase must outlive the original because the copy still plays it. It goes together with
    // the last clip that names it, and so does the lane.
    EXPECT_EQ (arrangement.localPadPhrases().size(), 1u);
    ASSERT_TRUE (arrangement.removePadClip (copy));
    EXPECT_TRUE (arrangement.localPadPhrases().empty());
    EXPECT_TRUE (arrangement.padLanes().empty());

    const UnchangedArrangement unchanged (arrangement);
    // The id of a removed clip finds nothing, so duplicating it gives 0, the same answer as for
    // any other refusal.
    EXPECT_EQ (arrangement.duplicatePadClip (copy, 0), 0u);
    unchanged.check();
}

TEST (SequencerArrangement, DuplicatePadClipRefusesANegativeStart)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    SequencerArrangement arrangement;
    const auto clip = arrangement.placePattern (stores.patterns, pattern, 0, 384);
    const UnchangedArrangement unchanged (arrangement);
    EXPECT_EQ (arrangement.duplicatePadClip (clip, -1), 0u);
    unchanged.check();
}

// The copied clips keep their order, offsets and phrases but get new ids and name the new block.
TEST (SequencerArrangement, DuplicateSequenceBlockCopiesItsClipsToTheNewStart)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    const auto sequence = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 384));
    SequencerArrangement arrangement;
    const auto block = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 100);
    const auto phrasesBefore = arrangement.localPadPhrases().size();

    // Starts with a value that is not the expected id, so the check below shows that the call
    // really writes its result here.
    std::uint64_t copy = 99;
    ASSERT_TRUE (arrangement.duplicateSequenceBlock (stores.patterns, block, 5000, copy));
    ASSERT_EQ (copy, block + 1);

    const auto* source = arrangement.findSequenceBlock (block);
    const auto* result = arrangement.findSequenceBlock (copy);
    EXPECT_EQ (result->timelineStartTick, 5000);
    EXPECT_EQ (result->timelineLengthTicks, source->timelineLengthTicks);
    EXPECT_EQ (result->sourceSequenceNumber, sequence);
    EXPECT_EQ (result->sourcePatternId, pattern);
    ASSERT_EQ (result->padClipIds.size(), source->padClipIds.size());

    for (std::size_t i = 0; i < result->padClipIds.size(); ++i)
    {
        const auto* a = arrangement.findPadClip (source->padClipIds[i]);
        const auto* b = arrangement.findPadClip (result->padClipIds[i]);
        EXPECT_EQ (b->sequenceBlockId, copy);
        // The block goes from 100 to 5000, a shift of 4900, so clips at 484 arrive at 5384.
        EXPECT_EQ (b->timelineStartTick, a->timelineStartTick + 4900);
        EXPECT_EQ (b->localPhraseId, a->localPhraseId);
        EXPECT_EQ (b->globalPadIndex, a->globalPadIndex);
    }

    // Local phrases are shared with the source block and not copied, so their number stays the
    // same.
    EXPECT_EQ (arrangement.localPadPhrases().size(), phrasesBefore);
    EXPECT_TRUE (arrangement.validateSequenceBlock (stores.patterns, copy));
    expectCanonicalOrder (arrangement);
}

// An id is taken for the new block before its clips are checked, so a refusal at that later stage
// leaves a gap in the numbering. Callers must not expect block ids to be consecutive.
TEST (SequencerArrangement, DuplicateSequenceBlockRefusalStillUsesTheBlockId)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    const auto sequence = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 0));
    SequencerArrangement arrangement;
    const auto block = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 0);
    // Adds an id that names no clip straight into the block's list, through the test support, to
    // make the copy fail after the block id has been taken.
    SequencerArrangementTestAccess::blocksOf (arrangement).front().padClipIds.push_back (4242);

    {
        const UnchangedArrangement unchanged (arrangement);
        std::uint64_t copy = 7;
        EXPECT_FALSE (arrangement.duplicateSequenceBlock (stores.patterns, block, 1000, copy));
        // A refusal sets the output to 0, so a stale value cannot be mistaken for the id of a new
        // block.
        EXPECT_EQ (copy, 0u);
        unchanged.check();
    }

    {
        const UnchangedArrangement unchanged (arrangement);
        std::uint64_t copy = 7;
        // A negative start and a missing block are refused before an id is taken.
        EXPECT_FALSE (arrangement.duplicateSequenceBlock (stores.patterns, block, -1, copy));
        EXPECT_FALSE (arrangement.duplicateSequenceBlock (stores.patterns, 999, 0, copy));
        EXPECT_EQ (copy, 0u);
        unchanged.check();
    }

    // The source block has id 1, the failed copy used 2, and this placement gets 3. Had the two
    // early refusals taken ids as well, it would be 5.
    EXPECT_EQ (arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 0), block + 2);
}

TEST (SequencerArrangement, DuplicateSequenceBlockRefusesACopyThatWouldNotPlay)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    SequencerArrangement arrangement;
    const auto sequence = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 0));
    const auto block = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 0);
    const auto clip = arrangement.findSequenceBlock (block)->padClipIds.front();
    // The bounds call trusts the content window it is given and does not measure the phrase, so it
    // accepts 2000 ticks for a phrase of 384. The copy is then refused, because the clip in it
    // would fail validation.
    ASSERT_TRUE (arrangement.setPadClipBounds (clip, 0, 2000, 0, 2000)); // longer than its local phrase

    const UnchangedArrangement unchanged (arrangement);
    std::uint64_t copy = 0;
    EXPECT_FALSE (arrangement.duplicateSequenceBlock (stores.patterns, block, 3000, copy));
    unchanged.check();
}

//==============================================================================
TEST (SequencerArrangement, RemovingClipsAndBlocksCleansUpAsEachOperationSays)
{
    struct Case
    {
        const char* what;
        // One signature for the three operations, each of which uses the id it needs and ignores
        // the other.
        std::function<bool (SequencerArrangement&, std::uint64_t block, std::uint64_t clip)> remove;
        bool blockStays;
    };

    // After the last clip goes, removePadClip leaves an empty block behind while the other two
    // remove the block as well.
    const Case cases[] = {
        {"removePadClip", [] (auto& a, auto, auto clip) { return a.removePadClip (clip); }, true},
        {"removePadClipAndEmptyBlocks", [] (auto& a, auto, auto clip) { return a.removePadClipAndEmptyBlocks (clip); },
         false},
        {"removeSequenceBlock", [] (auto& a, auto block, auto) { return a.removeSequenceBlock (block); }, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Stores stores;
        const auto pattern = stores.makePattern (0, 1);
        stores.addEvent (pattern, 7, 0);
        const auto sequence = stores.makeSequence();
        ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 0));
        SequencerArrangement arrangement;
        const auto block = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 0);
        const auto clip = arrangement.findSequenceBlock (block)->padClipIds.front();
        // Each case starts from a fresh block with a single clip, so removing that clip must also
        // take away its lane and its local phrase, all in one revision.
        const auto revision = arrangement.revision();

        ASSERT_TRUE (c.remove (arrangement, block, clip));
        EXPECT_EQ (arrangement.revision(), revision + 1);
        EXPECT_EQ (arrangement.padClipCount(), 0);
        EXPECT_TRUE (arrangement.padLanes().empty());
        EXPECT_TRUE (arrangement.localPadPhrases().empty());
        EXPECT_EQ (arrangement.sequenceBlockCount(), c.blockStays ? 1 : 0);

        const UnchangedArrangement unchanged (arrangement);
        // Neither id exists, so each operation must refuse whichever of them it reads.
        EXPECT_FALSE (c.remove (arrangement, block + 10, clip + 10));
        unchanged.check();
    }
}

// Both placements put clips on pads 0 and 1, so the lanes are shared. They must survive with the
// free clips when the block's ids are taken out.
TEST (SequencerArrangement, RemoveSequenceBlockLeavesOtherClipsOfThePad)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    const auto sequence = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 0));
    SequencerArrangement arrangement;
    const auto block = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 0);
    const auto freeClip = arrangement.placePattern (stores.patterns, pattern, 0, 384);

    ASSERT_TRUE (arrangement.removeSequenceBlock (block));
    EXPECT_EQ (arrangement.padClipCount(), 2);
    EXPECT_NE (arrangement.findPadClip (freeClip), nullptr);
    EXPECT_EQ (arrangement.padLanes().size(), 2u);

    for (const auto& lane : arrangement.padLanes())
        EXPECT_EQ (lane.clipIds.size(), 1u);
}

// A placement is named by block, pattern and start together, with block 0 standing for free clips.
// Its clips on the different pads are removed in one call.
TEST (SequencerArrangement, RemovePatternPlacementMatchesPatternAndStart)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    const auto other = stores.makeTwoPadPattern();
    const auto sequence = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 0));
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, other, 384));

    SequencerArrangement arrangement;
    const auto block = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 0);
    arrangement.placePattern (stores.patterns, pattern, 0, 384);
    arrangement.placePattern (stores.patterns, pattern, 384, 384);
    // Four clips in the block, two from each pattern, and four free ones, two at 0 and two at 384.
    ASSERT_EQ (arrangement.padClipCount(), 8);

    struct Case
    {
        const char* what;
        std::uint64_t block, pattern;
        Tick start;
        int clipsLeft;
    };

    // In the fourth case the pattern does have clips at 384, but they are free and not in the
    // block, so nothing matches. The last two cases build on each other: 8 - 2 = 6, then 6 - 2 =
    // 4.
    const Case cases[] = {
        {"pattern 0", 0, 0, 0, 8},
        {"no such free placement", 0, other, 0, 8},
        {"no such block", 77, pattern, 0, 8},
        {"wrong start in block", block, pattern, 384, 8},
        {"free clips", 0, pattern, 0, 6},
        {"in the block", block, other, 384, 4},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto revision = arrangement.revision();
        // Whether the call should succeed follows from the expected count: a case that leaves the
        // number of clips as it is must be refused and must not raise the revision.
        const auto accepted = c.clipsLeft != arrangement.padClipCount();
        EXPECT_EQ (arrangement.removePatternPlacement (c.block, c.pattern, c.start), accepted);
        EXPECT_EQ (arrangement.padClipCount(), c.clipsLeft);
        EXPECT_EQ (arrangement.revision(), revision + (accepted ? 1u : 0u));
    }

    // The block keeps the two clips of the first pattern. Of its four local phrases, the two that
    // belonged to the removed clips are gone.
    EXPECT_EQ (arrangement.findSequenceBlock (block)->padClipIds.size(), 2u);
    EXPECT_EQ (arrangement.localPadPhrases().size(), 2u);
}

// Local clips also carry the id of the pattern they came from, so matching the pattern alone would
// remove them too. The kind of content has to be checked as well.
TEST (SequencerArrangement, RemoveLinkedClipsOfPatternKeepsLocalClips)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    const auto sequence = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 0));
    SequencerArrangement arrangement;
    const auto block = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 0);
    arrangement.placePattern (stores.patterns, pattern, 1000, 384);
    arrangement.placePattern (stores.patterns, pattern, 2000, 384);

    ASSERT_TRUE (arrangement.removeLinkedClipsOfPattern (pattern));
    EXPECT_EQ (arrangement.padClipCount(), 2);

    for (const auto& clip : arrangement.padClips())
    {
        EXPECT_EQ (clip.contentKind, PadClipContentKind::localPhrase);
        EXPECT_EQ (clip.sourcePatternId, pattern);
        EXPECT_EQ (clip.sequenceBlockId, block);
    }

    const UnchangedArrangement unchanged (arrangement);
    // With no linked clip left, a second call finds nothing to do and reports that as a refusal.
    EXPECT_FALSE (arrangement.removeLinkedClipsOfPattern (pattern));
    unchanged.check();
}

//==============================================================================
TEST (SequencerArrangement, ValidatePadClipChecksWhatEachKindPlays)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern(); // 384 ticks
    const auto sequence = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 0));
    SequencerArrangement arrangement;
    const auto linkedId = arrangement.placePattern (stores.patterns, pattern, 0, 384);
    const auto block = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 0);
    // Both are copies, so the cases can spoil their fields without touching the clips in the
    // arrangement.
    const auto linked = *arrangement.findPadClip (linkedId);
    const auto local = *arrangement.findPadClip (arrangement.findSequenceBlock (block)->padClipIds.front());

    struct Case
    {
        const char* what;
        PadClip clip;
        bool valid;
    };

    // Takes the clip by value, applies one edit and returns the result, so each case differs from
    // a valid clip by just what its text says.
    const auto changed = [] (PadClip clip, auto&& edit)
    {
        edit (clip);
        return clip;
    };

    // A linked clip must start within the 384 ticks of its pattern, 383 being the last valid
    // source start, but may be longer than it. For a local clip the whole window has to fit: 84 +
    // 300 = 384 is valid, 85 + 300 = 385 is not. The timeline position is not checked.
    const Case cases[] = {
        {"linked", linked, true},
        {"linked, far on the timeline", changed (linked, [] (PadClip& c) { c.timelineStartTick = -50; }), true},
        {"linked, last content tick", changed (linked, [] (PadClip& c) { c.sourceStartTick = 383; }), true},
        {"linked, content past the pattern", changed (linked, [] (PadClip& c) { c.sourceStartTick = 384; }), false},
        {"linked, negative content", changed (linked, [] (PadClip& c) { c.sourceStartTick = -1; }), false},
        {"linked, no length", changed (linked, [] (PadClip& c) { c.timelineLengthTicks = 0; }), false},
        {"linked, other pad", changed (linked, [] (PadClip& c) { c.globalPadIndex = 9; }), false},
        {"linked, names a local phrase", changed (linked, [] (PadClip& c) { c.localPhraseId = 1; }), false},
        {"linked, missing phrase", changed (linked, [] (PadClip& c) { c.sourcePhraseId = 999; }), false},
        {"local", local, true},
        {"local, window at the phrase end",
         changed (local,
                  [] (PadClip& c)
                  {
                      c.sourceStartTick = 84;
                      c.timelineLengthTicks = 300;
                  }),
         true},
        {"local, window past the phrase",
         changed (local,
                  [] (PadClip& c)
                  {
                      c.sourceStartTick = 85;
                      c.timelineLengthTicks = 300;
                  }),
         false},
        {"local, negative content", changed (local, [] (PadClip& c) { c.sourceStartTick = -1; }), false},
        {"local, other pad", changed (local, [] (PadClip& c) { c.globalPadIndex = 9; }), false},
        {"local, missing phrase", changed (local, [] (PadClip& c) { c.localPhraseId = 999; }), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (arrangement.validatePadClip (stores.patterns, c.clip), c.valid);
    }
}

// A block is valid when the clips it lists are, so one bad clip is enough to fail it, and removing
// that clip makes it valid again.
TEST (SequencerArrangement, ValidateSequenceBlockChecksEveryListedClip)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    const auto sequence = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 0));
    SequencerArrangement arrangement;
    const auto block = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 0);
    EXPECT_TRUE (arrangement.validateSequenceBlock (stores.patterns, block));
    EXPECT_FALSE (arrangement.validateSequenceBlock (stores.patterns, block + 1));

    const auto clip = arrangement.findSequenceBlock (block)->padClipIds.back();
    // Stretches the clip to 5000 ticks, far past its 384-tick local phrase. The bounds call
    // accepts this, and validation is what finds it.
    ASSERT_TRUE (arrangement.setPadClipBounds (clip, 0, 5000, 0, 5000));
    EXPECT_FALSE (arrangement.validateSequenceBlock (stores.patterns, block));

    ASSERT_TRUE (arrangement.removePadClip (clip));
    EXPECT_TRUE (arrangement.validateSequenceBlock (stores.patterns, block));

    ASSERT_TRUE (arrangement.removePadClip (arrangement.findSequenceBlock (block)->padClipIds.front()));
    EXPECT_TRUE (arrangement.validateSequenceBlock (stores.patterns, block)); // an empty block is valid
}

// A linked clip reads its events from the pattern store at the time of the call, a local clip from
// the copy in the arrangement.
TEST (SequencerArrangement, PadClipEventsComeFromThePhraseTheClipPlays)
{
    Stores stores;
    const auto pattern = stores.makeTwoPadPattern();
    const auto sequence = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 0));
    SequencerArrangement arrangement;
    const auto linked = arrangement.placePattern (stores.patterns, pattern, 0, 384); // pad 0: two events
    const auto block = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 0);
    const auto local = arrangement.findSequenceBlock (block)->padClipIds.front();
    ASSERT_EQ (arrangement.findPadClip (local)->globalPadIndex, 0);

    EXPECT_EQ (arrangement.padClipEventCount (stores.patterns, linked), 2);
    EXPECT_EQ (arrangement.padClipEventCount (stores.patterns, local), 2);
    // An unknown clip counts as having no events, so a count of 0 does not prove that the clip
    // exists.
    EXPECT_EQ (arrangement.padClipEventCount (stores.patterns, 999), 0);

    PhraseEvent event;
    ASSERT_TRUE (arrangement.padClipEventAt (stores.patterns, linked, 1, event));
    EXPECT_EQ (event.startTick, 96);
    // The start ticks are the same in both phrases, so the event id is what tells which of them
    // was read.
    EXPECT_EQ (event.eventId, stores.patterns.findPadPhrase (pattern, 0)->events[1].eventId);

    ASSERT_TRUE (arrangement.padClipEventAt (stores.patterns, local, 1, event));
    EXPECT_EQ (event.startTick, 96);
    EXPECT_EQ (event.eventId, arrangement.localPadPhrases().front().events[1].eventId);

    // With two events the valid indexes are 0 and 1; an index on either side of that is refused,
    // as is an unknown clip.
    EXPECT_FALSE (arrangement.padClipEventAt (stores.patterns, local, 2, event));
    EXPECT_FALSE (arrangement.padClipEventAt (stores.patterns, local, -1, event));
    EXPECT_FALSE (arrangement.padClipEventAt (stores.patterns, 999, 0, event));

    // A linked clip follows the store as it is now.
    ASSERT_TRUE (stores.patterns.removePadPhrase (pattern, 0));
    EXPECT_EQ (arrangement.padClipEventCount (stores.patterns, linked), 0);
    EXPECT_EQ (arrangement.padClipEventCount (stores.patterns, local), 2);
}

//==============================================================================
TEST (SequencerArrangement, OrderingToleratesIdsThatNameNoClip)
{
    Stores stores;
    const auto pattern = stores.makePattern (0, 1);
    stores.addEvent (pattern, 0, 0);
    SequencerArrangement arrangement;
    // The ids rise while the starts fall: a, b and c are at 900, 500 and 100. The cycle set up
    // below needs this disagreement.
    const auto a = arrangement.placePattern (stores.patterns, pattern, 900, 10);
    const auto b = arrangement.placePattern (stores.patterns, pattern, 500, 10);
    const auto c = arrangement.placePattern (stores.patterns, pattern, 100, 10);
    ASSERT_TRUE (arrangement.removePadClip (b));
    auto& ids = SequencerArrangementTestAccess::lanesOf (arrangement).front().clipIds;
    // With b removed there is no start to compare it by. Falling back to ids for such pairs would
    // give a before b and b before c, while the starts put c before a. That circle breaks the
    // consistent order std::sort requires, so ids without a clip need a ranking of their own.
    ids.insert (ids.begin() + 1, b); // its id lies between two clips whose id and start orders disagree
    ids.push_back (0);
    ids.push_back (999);

    // The move makes the lane sort its ids again, with three of them naming no clip.
    ASSERT_TRUE (arrangement.movePadClip (a, 950));
    // The copy is sorted by plain id because the test checks that no id is lost or doubled, and
    // leaves open where the unknown ones end up.
    auto sorted = arrangement.padLanes().front().clipIds;
    std::sort (sorted.begin(), sorted.end());
    EXPECT_EQ (sorted, (std::vector<std::uint64_t>{0, a, b, c, 999}));
}

// The shift must be applied once per clip and not once per entry in the block's list.
TEST (SequencerArrangement, MoveSequenceBlockMovesAClipListedTwiceOnce)
{
    Stores stores;
    const auto pattern = stores.makePattern (0, 1);
    stores.addEvent (pattern, 0, 0);
    const auto sequence = stores.makeSequence();
    ASSERT_TRUE (stores.sequences.addPatternSlot (stores.patterns, sequence, 0, pattern, 0));
    SequencerArrangement arrangement;
    const auto block = arrangement.placeSequence (stores.patterns, stores.sequences, sequence, 100);
    auto& ids = SequencerArrangementTestAccess::blocksOf (arrangement).front().padClipIds;
    // The same id now appears twice in the list, a state set up directly through the test support.
    ids.push_back (ids.front());

    ASSERT_TRUE (arrangement.moveSequenceBlock (block, 300));
    // The shift is 300 - 100 = 200. Applying it for both entries would put the clip at 500.
    EXPECT_EQ (arrangement.padClipAt (0)->timelineStartTick, 300);
}
