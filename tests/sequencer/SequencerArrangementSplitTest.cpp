/*
 * Checks how an arrangement splits pad clips and sequence blocks, gives a clip its own local
 * phrase, and brings placed blocks up to date with edited patterns and sequences. SplitSong holds
 * the pattern engine, the sequence engine and the arrangement together; PlacedSong adds a ready
 * block whose clips play local copies of the pattern phrases. Content runs from patterns through
 * sequence slots into the block's clips, and later edits reach those clips only through
 * refreshSequenceBlocks. Halves of a split local clip share one phrase, so ensureOwnLocalPhrase
 * and refresh have to separate them before changing it. Many tests snapshot the arrangement to
 * show that a refused or needless call left no trace.
 */
#include "sequencer/SequencerArrangement.h"
#include "tests/sequencer/SequencerArrangementTestSupport.h"

#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

using namespace qo::sequencer;

namespace
{
struct SplitSong
{
    SequencerPatternEngine patterns;
    SequencerSequenceEngine sequences;
    SequencerArrangement arrangement;

    // One bar is 384 ticks in these tests, so one bar gives content positions 0 to 383 and two
    // bars give 0 to 767.
    std::uint64_t makePattern (int bars)
    {
        const auto id = patterns.createPattern (0, "P");
        patterns.setPatternBars (id, bars);
        return id;
    }

    std::uint64_t addEvent (std::uint64_t patternId, int pad, Tick start, Tick length = 24)
    {
        PhraseEventSettings settings;
        settings.lengthTicks = length;
        return patterns.addEvent (patternId, pad, start, settings);
    }

    /** A free linked clip of pad 0 with the given window. */
    std::uint64_t linkedClip (std::uint64_t patternId, Tick start, Tick length, Tick sourceStart)
    {
        // Placed one tick longer, because bounds equal to the current ones are refused.
        const auto clip = arrangement.placePattern (patterns, patternId, start, length + 1);
        // The fourth argument is the tick where content position 0 falls, and the clip's
        // sourceStartTick follows from its distance to the clip start. For start 1000 and
        // sourceStart 100 it is 900, giving 100. The last argument lies 100000 ticks past the
        // clip's end. In a pattern with several pads only the returned clip is changed; the others
        // keep length + 1.
        arrangement.setPadClipBounds (clip, start, start + length, start - sourceStart, start + length + 100000);
        return clip;
    }

    // Both accessors dereference the lookup directly, so the id must exist. Tests that expect a
    // clip or block to be gone call the find functions or clipOfPad instead.
    const PadClip& clip (std::uint64_t clipId) const { return *arrangement.findPadClip (clipId); }
    const SequenceBlock& block (std::uint64_t blockId) const { return *arrangement.findSequenceBlock (blockId); }
};

/**
    Sequence 1 (4/4): pattern A (1 bar, pad 0) at bar 0 and pattern B (2 bars,
    pads 1 and 2) at bar 1, so the sequence lasts 3 bars; placed at tick 0.
*/
struct PlacedSong : SplitSong
{
    PlacedSong()
    {
        patternA = makePattern (1);
        addEvent (patternA, 0, 0);
        addEvent (patternA, 0, 192);
        patternB = makePattern (2);
        addEvent (patternB, 1, 0);
        addEvent (patternB, 1, 384);
        addEvent (patternB, 2, 96, 48);
        sequence = sequences.createSequence ("");
        sequences.addPatternSlot (patterns, sequence, 0, patternA, 0);
        sequences.addPatternSlot (patterns, sequence, 0, patternB, 384);
        // The block covers 0 to 1152 and owns three clips: pad 0 at 0 to 384, and pads 1 and 2
        // both at 384 to 1152. Most expected lengths below are cut from these ranges.
        blockId = arrangement.placeSequence (patterns, sequences, sequence, 0);
    }

    // Returns the first match in the block's id order, or 0 when the block has no clip for the
    // pad. After a clip split inside the block the right part is appended, so this still finds the
    // left part.
    std::uint64_t clipOfPad (std::uint64_t inBlock, int pad) const
    {
        for (auto id : block (inBlock).padClipIds)
            if (const auto* c = arrangement.findPadClip (id); c != nullptr && c->globalPadIndex == pad)
                return id;

        return 0;
    }

    std::uint64_t patternA = 0, patternB = 0, blockId = 0;
    int sequence = 0;
};

} // namespace

//==============================================================================
TEST (SequencerArrangementSplit, LinkedClipRightPartWrapsItsContentPosition)
{
    SplitSong song;
    const auto pattern = song.makePattern (1);
    song.addEvent (pattern, 0, 0);
    const auto clipId = song.linkedClip (pattern, 1000, 1000, 100);
    ASSERT_EQ (song.clip (clipId).sourceStartTick, 100);
    const auto revision = song.arrangement.revision();

    std::uint64_t right = 0;
    ASSERT_TRUE (song.arrangement.splitPadClip (song.patterns, clipId, 1500, right));
    ASSERT_NE (right, 0u);
    EXPECT_EQ (song.arrangement.revision(), revision + 1);

    EXPECT_EQ (song.clip (clipId).timelineStartTick, 1000);
    EXPECT_EQ (song.clip (clipId).timelineLengthTicks, 500);
    EXPECT_EQ (song.clip (clipId).sourceStartTick, 100);
    EXPECT_EQ (song.clip (right).timelineStartTick, 1500);
    EXPECT_EQ (song.clip (right).timelineLengthTicks, 500);
    // The split is 500 ticks into a clip that began at content position 100. A linked clip loops
    // its 384-tick pattern, so position 600 becomes 600 - 384 = 216.
    EXPECT_EQ (song.clip (right).sourceStartTick, 216);
    EXPECT_EQ (song.clip (right).contentKind, PadClipContentKind::linkedPatternPhrase);
    EXPECT_EQ (song.clip (right).sequenceBlockId, 0u);
    EXPECT_EQ (song.arrangement.padLanes().front().clipIds, (std::vector<std::uint64_t>{clipId, right}));
}

TEST (SequencerArrangementSplit, SplitsOnlyStrictlyInsideAClip)
{
    PlacedSong song;
    const auto linked = song.linkedClip (song.patternA, 1000, 1000, 0);
    const auto local = song.clipOfPad (song.blockId, 0); // 0..384

    struct Case
    {
        std::uint64_t clipId;
        Tick tick;
    };

    // For each clip the list holds its start, its end and ticks outside it. A cut on an edge would
    // leave a part of length 0, so the edges are refused like the outside ticks. The last entry
    // names a clip that does not exist.
    const Case cases[] = {{linked, 1000}, {linked, 2000}, {linked, 999}, {linked, 2500},
                          {local, 0},     {local, 384},   {local, 400},  {4242, 10}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "clip " << c.clipId << " at " << c.tick);
        const UnchangedArrangement snapshot (song.arrangement);
        // Starts at a nonzero value to prove that a refusal actively writes 0, so callers never
        // keep a stale id.
        std::uint64_t out = 77;
        EXPECT_FALSE (song.arrangement.splitPadClip (song.patterns, c.clipId, c.tick, out));
        EXPECT_EQ (out, 0u);
        snapshot.check();
    }

    // None of the refusals above took a clip id.
    std::uint64_t out = 0;
    // Pattern A uses one pad, so this placement takes exactly one id. Getting linked + 1 shows
    // that refusals caused by a bad tick or id come before an id is handed out.
    const auto next = song.arrangement.placePattern (song.patterns, song.patternA, 0, 10);
    EXPECT_EQ (next, linked + 1);
    // One tick after the start is the earliest cut allowed and leaves a left part of length 1.
    EXPECT_TRUE (song.arrangement.splitPadClip (song.patterns, linked, 1001, out));
}

TEST (SequencerArrangementSplit, RefusedLinkedSplitRestoresTheClipButUsesTheId)
{
    SplitSong song;
    const auto pattern = song.makePattern (1);
    song.addEvent (pattern, 0, 0);
    song.addEvent (pattern, 1, 0);
    const auto clipId = song.linkedClip (pattern, 0, 800, 0);
    // The phrase must go after the clip is made, or there would be nothing for pad 0 to link to.
    // Tick 400 itself is a fine place to cut, so the refusal comes from the missing phrase. Pad 1
    // stays in the pattern so that it can be placed again at the end.
    ASSERT_TRUE (song.patterns.removePadPhrase (pattern, 0)); // the clip no longer validates

    const UnchangedArrangement snapshot (song.arrangement);
    std::uint64_t out = 5;
    EXPECT_FALSE (song.arrangement.splitPadClip (song.patterns, clipId, 400, out));
    EXPECT_EQ (out, 0u);
    // The snapshot check passes although an id has been used up, so the id counter is not part of
    // what it compares. Ids may have gaps; they are just not reused.
    snapshot.check();

    // The refused split took clip id 3 (clips 1 and 2 came from the placement).
    EXPECT_EQ (song.arrangement.placePattern (song.patterns, pattern, 0, 10), 4u);
}

TEST (SequencerArrangementSplit, LocalClipHalvesShareThePhraseUntilOneTakesItsOwn)
{
    PlacedSong song;
    const auto clipId = song.clipOfPad (song.blockId, 1); // pattern B: 384..1152
    const auto phrase = song.clip (clipId).localPhraseId;

    std::uint64_t right = 0;
    ASSERT_TRUE (song.arrangement.splitPadClip (song.patterns, clipId, 1000, right));
    // The cut falls 1000 - 384 = 616 ticks into the clip, which leaves 1152 - 1000 = 152 for the
    // right part. Its content position is also 616, with no wrap, because it lies inside the
    // 768-tick phrase.
    EXPECT_EQ (song.clip (clipId).timelineLengthTicks, 616);
    EXPECT_EQ (song.clip (right).timelineStartTick, 1000);
    EXPECT_EQ (song.clip (right).timelineLengthTicks, 152);
    EXPECT_EQ (song.clip (right).sourceStartTick, 616);
    EXPECT_EQ (song.clip (right).localPhraseId, phrase);
    EXPECT_EQ (song.clip (right).sequenceBlockId, song.blockId);
    EXPECT_EQ (song.block (song.blockId).padClipIds.back(), right);

    const auto revision = song.arrangement.revision();
    const auto phrases = song.arrangement.localPadPhrases().size();
    // The phrase still has two users, so the right clip gets a copy with a new phrase id and new
    // event ids, while positions, length and origin stay as they were.
    ASSERT_TRUE (song.arrangement.ensureOwnLocalPhrase (song.patterns, right));
    EXPECT_EQ (song.arrangement.revision(), revision + 1);
    ASSERT_EQ (song.arrangement.localPadPhrases().size(), phrases + 1);

    const auto& own = *song.arrangement.findLocalPadPhrase (song.clip (right).localPhraseId);
    const auto& shared = *song.arrangement.findLocalPadPhrase (phrase);
    EXPECT_NE (own.localPhraseId, phrase);
    EXPECT_EQ (own.coordinateLengthTicks, shared.coordinateLengthTicks);
    EXPECT_EQ (own.originPhraseId, shared.originPhraseId);
    ASSERT_EQ (own.events.size(), shared.events.size());

    for (std::size_t i = 0; i < own.events.size(); ++i)
    {
        EXPECT_EQ (own.events[i].startTick, shared.events[i].startTick);
        EXPECT_NE (own.events[i].eventId, shared.events[i].eventId);
    }

    const UnchangedArrangement snapshot (song.arrangement);
    // The left clip is now the phrase's only user. The call succeeds without copying and without a
    // new revision, so it can be made before any edit at no cost.
    EXPECT_TRUE (song.arrangement.ensureOwnLocalPhrase (song.patterns, clipId));
    snapshot.check();
}

TEST (SequencerArrangementSplit, EnsureOwnLocalPhraseWritesALinkedClipsPatternOnce)
{
    struct Case
    {
        Tick sourceStart, length, coordinateLength;
    };

    // The coordinate length is the larger of the pattern length and the clip's last content
    // position. 0 + 1536 gives 1536; 100 + 300 = 400 is below 768 and gives 768; 700 + 200 gives
    // 900.
    const Case cases[] = {{0, 1536, 1536}, {100, 300, 768}, {700, 200, 900}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sourceStart << " + " << c.length);
        SplitSong song;
        const auto pattern = song.makePattern (2); // 768 ticks
        // The later event is added first, so the checks on events[0] and events[1] also show that
        // the local phrase is ordered by start.
        song.addEvent (pattern, 0, 700, 30);
        song.addEvent (pattern, 0, 0);
        ASSERT_TRUE (song.patterns.setPadPhraseProbability (pattern, 0, 25));
        const auto clipId = song.linkedClip (pattern, 0, c.length, c.sourceStart);
        const auto revision = song.arrangement.revision();

        ASSERT_TRUE (song.arrangement.ensureOwnLocalPhrase (song.patterns, clipId));
        EXPECT_EQ (song.arrangement.revision(), revision + 1);

        const auto& clip = song.clip (clipId);
        EXPECT_EQ (clip.contentKind, PadClipContentKind::localPhrase);
        EXPECT_EQ (clip.sourceStartTick, c.sourceStart);
        EXPECT_EQ (clip.sourcePatternId, pattern);

        const auto* local = song.arrangement.findLocalPadPhrase (clip.localPhraseId);
        ASSERT_NE (local, nullptr);
        EXPECT_EQ (local->coordinateLengthTicks, c.coordinateLength);
        EXPECT_EQ (local->probabilityPercent, 25);
        EXPECT_EQ (local->originPatternId, pattern);
        EXPECT_EQ (local->originPhraseId, clip.sourcePhraseId);
        // Two events are expected even for the 1536-tick clip, which spans the pattern twice. The
        // content is written once and not repeated at 768 and 1468.
        ASSERT_EQ (local->events.size(), 2u);
        EXPECT_EQ (local->events[0].startTick, 0);
        EXPECT_EQ (local->events[1].startTick, 700);
        EXPECT_TRUE (song.arrangement.validatePadClip (song.patterns, clip));
    }
}

TEST (SequencerArrangementSplit, EnsureOwnLocalPhraseRefusesWhatItCannotCopy)
{
    SplitSong song;
    const auto pattern = song.makePattern (1);
    song.addEvent (pattern, 0, 0);
    song.addEvent (pattern, 1, 0);
    const auto pastThePattern = song.linkedClip (pattern, 0, 100, 384);
    // This call makes a clip for each pad in the pattern, so it has to run before the phrase of
    // pad 0 is removed.
    const auto orphan = song.arrangement.placePattern (song.patterns, pattern, 500, 100);
    ASSERT_TRUE (song.patterns.removePadPhrase (pattern, 0)); // pad 0 clips lose their phrase

    const std::uint64_t cases[] = {pastThePattern, orphan, 999};

    for (auto clipId : cases)
    {
        SCOPED_TRACE (clipId);
        const UnchangedArrangement snapshot (song.arrangement);
        EXPECT_FALSE (song.arrangement.ensureOwnLocalPhrase (song.patterns, clipId));
        snapshot.check();
    }
}

//==============================================================================
TEST (SequencerArrangementSplit, BlockSplitDetachesTheRightHalf)
{
    PlacedSong song;
    ASSERT_EQ (song.block (song.blockId).timelineLengthTicks, 1152);
    const auto padA = song.clipOfPad (song.blockId, 0);
    const auto padB = song.clipOfPad (song.blockId, 1);
    const auto padC = song.clipOfPad (song.blockId, 2);
    const auto revision = song.arrangement.revision();

    std::uint64_t right = 0;
    ASSERT_TRUE (song.arrangement.splitSequenceBlock (song.patterns, song.blockId, 576, right));
    EXPECT_EQ (right, song.blockId + 1);
    // Tick 576 cuts the clips of pads 1 and 2, and each cut counts as its own change on top of the
    // block's. The pad 0 clip ends at 384 and is left alone.
    EXPECT_EQ (song.arrangement.revision(), revision + 3); // the block and its two split clips

    const auto& left = song.block (song.blockId);
    const auto& half = song.block (right);
    EXPECT_EQ (left.timelineLengthTicks, 576);
    EXPECT_EQ (left.sourceSequenceNumber, song.sequence);
    // Sequence number 0 marks the right block as detached, so a refresh no longer rebuilds it from
    // the sequence. It still names pattern A as its source pattern, although both of its clips
    // play pattern B.
    EXPECT_EQ (half.sourceSequenceNumber, 0);
    EXPECT_EQ (half.sourcePatternId, song.patternA);
    EXPECT_EQ (half.timelineStartTick, 576);
    EXPECT_EQ (half.timelineLengthTicks, 576);

    EXPECT_EQ (left.padClipIds.size(), 3u);
    ASSERT_EQ (half.padClipIds.size(), 2u);
    EXPECT_EQ (song.clip (padA).timelineLengthTicks, 384);
    EXPECT_EQ (song.clip (padB).timelineLengthTicks, 192);
    EXPECT_EQ (song.clip (padC).timelineLengthTicks, 192);

    for (auto id : half.padClipIds)
    {
        EXPECT_EQ (song.clip (id).sequenceBlockId, right);
        EXPECT_EQ (song.clip (id).timelineStartTick, 576);
        // The clips began at 384, so the cut at 576 is 192 ticks into their content. Left and
        // right lengths are 192 and 576, together the original 768.
        EXPECT_EQ (song.clip (id).sourceStartTick, 192);
    }

    EXPECT_TRUE (song.arrangement.validateSequenceBlock (song.patterns, song.blockId));
    EXPECT_TRUE (song.arrangement.validateSequenceBlock (song.patterns, right));
}

TEST (SequencerArrangementSplit, BlockSplitOnAClipBoundaryMovesWholeClips)
{
    PlacedSong song;
    const auto revision = song.arrangement.revision();
    std::uint64_t right = 0;
    ASSERT_TRUE (song.arrangement.splitSequenceBlock (song.patterns, song.blockId, 384, right));
    // Pad 0 ends at 384 and the other two clips start there, so nothing is cut. Two clips just
    // change owner, which leaves the clip count at 3 and adds a single revision.
    EXPECT_EQ (song.arrangement.revision(), revision + 1);
    EXPECT_EQ (song.arrangement.padClipCount(), 3);
    EXPECT_EQ (song.block (song.blockId).padClipIds, (std::vector<std::uint64_t>{song.clipOfPad (song.blockId, 0)}));
    EXPECT_EQ (song.block (right).padClipIds.size(), 2u);
}

TEST (SequencerArrangementSplit, BlockSplitPastTheLastClipDropsTheEmptyHalf)
{
    PlacedSong song;
    // Stretching the block does not stretch its clips. They still end at 1152, so the part from
    // 1500 to 2000 holds none.
    ASSERT_TRUE (song.arrangement.setSequenceBlockBounds (song.blockId, 0, 2000));
    const auto clipsBefore = song.arrangement.padClips();
    const auto revision = song.arrangement.revision();

    std::uint64_t right = 0;
    ASSERT_TRUE (song.arrangement.splitSequenceBlock (song.patterns, song.blockId, 1500, right));
    // The call succeeds and reports an id even though the empty right block is gone again. A
    // caller has to look the id up before using it.
    EXPECT_EQ (right, song.blockId + 1);
    EXPECT_EQ (song.arrangement.findSequenceBlock (right), nullptr);
    EXPECT_EQ (song.arrangement.sequenceBlockCount(), 1);
    EXPECT_EQ (song.block (song.blockId).timelineLengthTicks, 1500);
    EXPECT_EQ (song.arrangement.padClips(), clipsBefore);
    EXPECT_EQ (song.arrangement.revision(), revision + 1);
}

TEST (SequencerArrangementSplit, BlockSplitRefusesItsOwnEdges)
{
    PlacedSong song;
    const Tick ticks[] = {0, 1152, -10, 5000};

    for (auto tick : ticks)
    {
        SCOPED_TRACE (tick);
        const UnchangedArrangement snapshot (song.arrangement);
        std::uint64_t out = 9;
        EXPECT_FALSE (song.arrangement.splitSequenceBlock (song.patterns, song.blockId, tick, out));
        EXPECT_EQ (out, 0u);
        snapshot.check();
    }

    std::uint64_t out = 9;
    EXPECT_FALSE (song.arrangement.splitSequenceBlock (song.patterns, song.blockId + 1, 100, out));
    EXPECT_EQ (out, 0u);
}

//==============================================================================
TEST (SequencerArrangementSplit, RefreshWithoutChangesReportsNothing)
{
    PlacedSong song;
    const UnchangedArrangement snapshot (song.arrangement);
    EXPECT_FALSE (song.arrangement.refreshSequenceBlocks (song.patterns, song.sequences));
    snapshot.check();
}

TEST (SequencerArrangementSplit, RefreshKeepsTheIdsOfEventsThatDidNotMove)
{
    PlacedSong song;
    const auto clipId = song.clipOfPad (song.blockId, 1);
    const auto phraseId = song.clip (clipId).localPhraseId;
    // Copied by value, because the refresh rewrites the stored phrase in place and a reference
    // would show the new events on both sides of the comparison.
    const auto before = *song.arrangement.findLocalPadPhrase (phraseId); // events at 0 and 384
    const auto otherPad =
        *song.arrangement.findLocalPadPhrase (song.clip (song.clipOfPad (song.blockId, 2)).localPhraseId);
    const auto& stored = song.patterns.findPadPhrase (song.patternB, 1)->events;
    ASSERT_TRUE (song.patterns.moveEvent (song.patternB, stored[1].eventId, 480));
    const auto revision = song.arrangement.revision();

    ASSERT_TRUE (song.arrangement.refreshSequenceBlocks (song.patterns, song.sequences));
    EXPECT_EQ (song.arrangement.revision(), revision + 1);
    EXPECT_EQ (song.clip (clipId).localPhraseId, phraseId);

    const auto& after = *song.arrangement.findLocalPadPhrase (phraseId);
    ASSERT_EQ (after.events.size(), 2u);
    EXPECT_EQ (after.events[0].startTick, 0);
    EXPECT_EQ (after.events[0].eventId, before.events[0].eventId);
    EXPECT_EQ (after.events[1].startTick, 480);
    // Events are matched by position. The one at 0 keeps its id; the one moved from 384 to 480 has
    // no match and counts as a new event with a new id.
    EXPECT_NE (after.events[1].eventId, before.events[1].eventId);

    // The new id must be unused in the whole arrangement, not just in this phrase. Comparing
    // addresses skips the event itself, which works because findLocalPadPhrase points into the
    // same list that is walked here.
    for (const auto& phrase : song.arrangement.localPadPhrases())
        for (const auto& event : phrase.events)
            if (&event != &after.events[1])
            {
                EXPECT_NE (event.eventId, after.events[1].eventId);
            }

    // The phrase of the other pad kept its events, ids included.
    EXPECT_EQ (*song.arrangement.findLocalPadPhrase (song.clip (song.clipOfPad (song.blockId, 2)).localPhraseId),
               otherPad);

    // A second refresh finds nothing to do, so the first one brought the block fully in line with
    // its source.
    EXPECT_FALSE (song.arrangement.refreshSequenceBlocks (song.patterns, song.sequences));
}

TEST (SequencerArrangementSplit, RefreshTakesOverProbabilityAndNewPhrases)
{
    PlacedSong song;
    const auto eventsBefore =
        song.arrangement.findLocalPadPhrase (song.clip (song.clipOfPad (song.blockId, 0)).localPhraseId)->events;
    ASSERT_TRUE (song.patterns.setPadPhraseProbability (song.patternA, 0, 60));
    ASSERT_NE (song.addEvent (song.patternA, 5, 48), 0u);

    ASSERT_TRUE (song.arrangement.refreshSequenceBlocks (song.patterns, song.sequences));
    const auto* local =
        song.arrangement.findLocalPadPhrase (song.clip (song.clipOfPad (song.blockId, 0)).localPhraseId);
    EXPECT_EQ (local->probabilityPercent, 60);
    // The comparison includes event ids, so a change of probability alone must not renew the
    // events.
    EXPECT_EQ (local->events, eventsBefore);

    const auto added = song.clipOfPad (song.blockId, 5);
    ASSERT_NE (added, 0u);
    // The new clip covers the whole slot from 0 to 384 and not just the event at 48. The block
    // then uses pads 0, 1, 2 and 5, hence four lanes.
    EXPECT_EQ (song.clip (added).timelineStartTick, 0);
    EXPECT_EQ (song.clip (added).timelineLengthTicks, 384);
    EXPECT_EQ (song.clip (added).contentKind, PadClipContentKind::localPhrase);
    EXPECT_EQ (song.arrangement.padLanes().size(), 4u);
}

TEST (SequencerArrangementSplit, RefreshErasesClipsOfRemovedSlotsAndKeepsTheBlock)
{
    PlacedSong song;
    ASSERT_TRUE (song.sequences.removePatternSlot (song.sequence, 0, song.patternB, 384));
    ASSERT_TRUE (song.arrangement.refreshSequenceBlocks (song.patterns, song.sequences));
    EXPECT_EQ (song.arrangement.padClipCount(), 1);
    // Lanes and local phrases go with their last clip, so removing the slot of pattern B also
    // clears what pads 1 and 2 had.
    EXPECT_EQ (song.arrangement.padLanes().size(), 1u);
    EXPECT_EQ (song.arrangement.localPadPhrases().size(), 1u);

    ASSERT_TRUE (song.sequences.removePatternSlot (song.sequence, 0, song.patternA, 0));
    ASSERT_TRUE (song.arrangement.refreshSequenceBlocks (song.patterns, song.sequences));
    EXPECT_EQ (song.arrangement.padClipCount(), 0);
    // Here the block survives without clips, unlike the empty right half of a block split, which
    // is dropped.
    EXPECT_EQ (song.arrangement.sequenceBlockCount(), 1);
    EXPECT_TRUE (song.block (song.blockId).padClipIds.empty());
    EXPECT_TRUE (song.arrangement.localPadPhrases().empty());
}

TEST (SequencerArrangementSplit, RefreshCutsClipsAtTheBlockEnd)
{
    PlacedSong song;
    ASSERT_TRUE (song.arrangement.setSequenceBlockBounds (song.blockId, 0, 600));
    ASSERT_TRUE (song.arrangement.refreshSequenceBlocks (song.patterns, song.sequences));

    const auto padB = song.clipOfPad (song.blockId, 1);
    // The slot of pattern B starts at 384 and the block now ends at 600, leaving 216 ticks. The
    // phrase is shortened to the same length, as the next check shows.
    EXPECT_EQ (song.clip (padB).timelineLengthTicks, 216);
    EXPECT_EQ (song.arrangement.findLocalPadPhrase (song.clip (padB).localPhraseId)->coordinateLengthTicks, 216);
    EXPECT_TRUE (song.arrangement.validateSequenceBlock (song.patterns, song.blockId));

    // A slot that starts at or after the block's end produces nothing.
    ASSERT_TRUE (song.arrangement.setSequenceBlockBounds (song.blockId, 0, 384));
    ASSERT_TRUE (song.arrangement.refreshSequenceBlocks (song.patterns, song.sequences));
    EXPECT_EQ (song.block (song.blockId).padClipIds.size(), 1u);
    EXPECT_EQ (song.clipOfPad (song.blockId, 1), 0u);
}

TEST (SequencerArrangementSplit, RefreshLeavesDetachedBlocks)
{
    PlacedSong song;
    std::uint64_t right = 0;
    ASSERT_TRUE (song.arrangement.splitSequenceBlock (song.patterns, song.blockId, 576, right));
    // The block and its clips are copied by value before the refresh, so the later comparison
    // covers every field that takes part in their equality.
    const auto rightBlock = song.block (right);
    std::vector<PadClip> rightClips;

    for (auto id : rightBlock.padClipIds)
        rightClips.push_back (song.clip (id));

    ASSERT_TRUE (song.sequences.removePatternSlot (song.sequence, 0, song.patternB, 384));
    ASSERT_TRUE (song.arrangement.refreshSequenceBlocks (song.patterns, song.sequences));

    EXPECT_EQ (song.block (right), rightBlock);

    for (const auto& clip : rightClips)
        EXPECT_EQ (song.clip (clip.clipId), clip);

    EXPECT_EQ (song.clipOfPad (song.blockId, 1), 0u);
}

TEST (SequencerArrangementSplit, RefreshLeavesBlocksOfDeletedSequences)
{
    PlacedSong song;
    song.sequences.clearSequences();
    // The extra event gives a refresh something to pick up from pattern A. Without its sequence
    // the block is still left alone, and the call reports no change.
    ASSERT_NE (song.addEvent (song.patternA, 0, 300), 0u);
    const UnchangedArrangement snapshot (song.arrangement);
    EXPECT_FALSE (song.arrangement.refreshSequenceBlocks (song.patterns, song.sequences));
    snapshot.check();
}

TEST (SequencerArrangementSplit, RefreshAfterABlockSplitKeepsTheDetachedHalfPlayable)
{
    PlacedSong song;
    const auto padB = song.clipOfPad (song.blockId, 1);
    const auto phraseBefore = *song.arrangement.findLocalPadPhrase (song.clip (padB).localPhraseId);
    std::uint64_t right = 0;
    ASSERT_TRUE (song.arrangement.splitSequenceBlock (song.patterns, song.blockId, 576, right));

    // The left half of pad B's clip now plays 192 ticks of its 768-tick phrase; the
    // refresh cuts that phrase to 192, which must not reach the right half's clip.
    ASSERT_TRUE (song.arrangement.refreshSequenceBlocks (song.patterns, song.sequences));
    EXPECT_TRUE (song.arrangement.validateSequenceBlock (song.patterns, song.blockId));
    EXPECT_TRUE (song.arrangement.validateSequenceBlock (song.patterns, right));
    EXPECT_EQ (song.arrangement.findLocalPadPhrase (song.clip (padB).localPhraseId)->coordinateLengthTicks, 192);

    std::uint64_t rightOfPadB = 0;

    for (auto id : song.block (right).padClipIds)
        if (song.clip (id).globalPadIndex == 1)
            rightOfPadB = id;

    ASSERT_NE (rightOfPadB, 0u);
    const auto* kept = song.arrangement.findLocalPadPhrase (song.clip (rightOfPadB).localPhraseId);
    EXPECT_NE (kept->localPhraseId, song.clip (padB).localPhraseId);
    // The right clip reads content positions 192 to 768, so it needs the full 768 ticks. If both
    // halves still shared a phrase cut to 192, its whole range would lie outside.
    EXPECT_EQ (kept->coordinateLengthTicks, 768);
    ASSERT_EQ (kept->events.size(), phraseBefore.events.size());

    for (std::size_t i = 0; i < kept->events.size(); ++i)
        EXPECT_EQ (kept->events[i].startTick, phraseBefore.events[i].startTick);

    // Giving the halves separate phrases must happen only once. A repeated refresh has to report
    // no change rather than copy again.
    EXPECT_FALSE (song.arrangement.refreshSequenceBlocks (song.patterns, song.sequences));
}
