/*
 * Checks how the start, end and faults of a song are worked out from the blocks and clips on its
 * timeline. A test builds a Song by making a pattern, wrapping it in a sequence and placing that
 * as a block, or by placing the pattern directly as a free clip, and then asks for the extent. Two
 * different ends come out: where the song's items stop and where the last sound stops. The numbers
 * follow from a 4/4 bar being 384 ticks, so 4 bars are 1536. The last tests cover song order and
 * the per-block entries.
 */
#include "sequencer/ArrangementExtent.h"
#include "tests/sequencer/SequencerArrangementTestSupport.h"

#include "sequencer/SequencerArrangement.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qo::sequencer;

namespace
{
constexpr std::uint32_t unplayableMask =
    arrangementIssueBit (ArrangementIssue::invalidItems) | arrangementIssueBit (ArrangementIssue::danglingContent);

/** The stores and arrangement a song is built from, with helpers for the common shapes. */
struct Song
{
    SequencerPatternEngine patterns;
    SequencerSequenceEngine sequences;
    SequencerArrangement arrangement;

    /** A 4/4 pattern of group 0 with one event on pad 0. */
    std::uint64_t makePattern (int bars, Tick eventStart = 0, Tick eventLength = 96)
    {
        const auto id = patterns.createPattern (0, "P");
        EXPECT_TRUE (patterns.setPatternBars (id, bars));
        PhraseEventSettings settings;
        settings.lengthTicks = eventLength;
        EXPECT_NE (patterns.addEvent (id, 0, eventStart, settings), 0u);
        return id;
    }

    /** A 4/4 sequence of the given bars holding the pattern at its start. */
    int makeSequence (std::uint64_t patternId, int bars)
    {
        const auto number = sequences.createSequence ("");
        EXPECT_TRUE (sequences.addPatternSlot (patterns, number, 0, patternId, 0));
        EXPECT_TRUE (sequences.setSequenceBars (patterns, number, bars));
        return number;
    }

    std::uint64_t placeBlock (int sequenceNumber, Tick start)
    {
        const auto id = arrangement.placeSequence (patterns, sequences, sequenceNumber, start);
        EXPECT_NE (id, 0u);
        return id;
    }

    /** A block of `bars` 4/4 bars whose one clip plays a pattern as long as the block. */
    std::uint64_t placeFullBlock (Tick start, int bars)
    {
        return placeBlock (makeSequence (makePattern (bars), bars), start);
    }

    ArrangementExtent extent() const { return computeArrangementExtent (patterns, arrangement); }

    // Hands out the stored list itself for writing, so tests can create broken links and odd
    // orders directly, past the arrangement's own operations.
    std::vector<SequenceBlock>& blocks() { return SequencerArrangementTestAccess::blocksOf (arrangement); }
};
} // namespace

//==============================================================================
TEST (ArrangementExtent, EmptyArrangementHasNoBlocksButIsNotUnplayable)
{
    const Song song;
    const auto extent = song.extent();

    EXPECT_EQ (extent.entryCount, 0);
    // With nothing placed, noSequenceBlocks is set, but it is not one of the faults that stop
    // playback, so the song is playable with a length of zero while linear editing is off.
    EXPECT_EQ (extent.issueMask, arrangementIssueBit (ArrangementIssue::noSequenceBlocks));
    EXPECT_FALSE (extent.canEditAsLinearSong);
    EXPECT_TRUE (extent.isPlayable());
    EXPECT_EQ (extent.songStartTick, 0);
    EXPECT_EQ (extent.songEndTickExclusive, 0);
    EXPECT_EQ (extent.contentEndTickExclusive, 0);
}

TEST (ArrangementExtent, ReportsGapsAndOverlapsBetweenNeighbouringBlocks)
{
    struct Case
    {
        const char* what;
        Tick secondStart;
        std::uint32_t issueMask;
        Tick songEnd;
    };

    // Two 4-bar blocks; the first starts at 0.
    const Case cases[] = {
        {"back to back", 1536, 0, 3072},
        {"gap", 1920, arrangementIssueBit (ArrangementIssue::gapBetweenBlocks), 3456},
        {"overlap", 1000, arrangementIssueBit (ArrangementIssue::overlappingBlocks), 2536},
    };

    // The first block covers 0 to 1536. A second start at 1920 leaves 384 ticks free and ends at
    // 1920 + 1536 = 3456; a start at 1000 cuts into the first by 536 and ends at 2536. Both cost
    // linear editing but not playback.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Song song;
        song.placeFullBlock (0, 4);
        song.placeFullBlock (c.secondStart, 4);

        const auto extent = song.extent();
        EXPECT_EQ (extent.entryCount, 2);
        EXPECT_EQ (extent.issueMask, c.issueMask);
        EXPECT_EQ (extent.canEditAsLinearSong, c.issueMask == 0);
        EXPECT_TRUE (extent.isPlayable());
        EXPECT_EQ (extent.songStartTick, 0);
        EXPECT_EQ (extent.songEndTickExclusive, c.songEnd);
    }
}

// The song end is the larger of two values: the end of the last block by start, and the furthest
// clip end. Here the last block ends at 2000 and the clips stop earlier, so stretching the first
// block to 3000 does not lengthen the song.
TEST (ArrangementExtent, OnlyTheLastBlockInSongOrderAndTheClipsSetTheEnd)
{
    Song song;
    const auto first = song.placeFullBlock (0, 4);
    ASSERT_TRUE (song.arrangement.setSequenceBlockBounds (first, 0, 3000));
    const auto second = song.placeBlock (song.makeSequence (song.makePattern (1), 2), 1000);
    ASSERT_TRUE (song.arrangement.setSequenceBlockBounds (second, 1000, 2000));

    const auto extent = song.extent();
    EXPECT_EQ (extent.issueMask, arrangementIssueBit (ArrangementIssue::overlappingBlocks));
    EXPECT_TRUE (extent.isPlayable());
    // The first block's own end (3000) does not count; its clip ends at 1536.
    EXPECT_EQ (extent.songEndTickExclusive, 2000);
    EXPECT_EQ (extent.contentEndTickExclusive, 1096);
}

TEST (ArrangementExtent, DanglingIdsMakeTheSongUnplayable)
{
    struct Case
    {
        const char* what;
        void (*spoil) (Song&);
        std::uint32_t issueMask;
    };

    // Removing the last block leaves its clip behind, which is an invalid item but not dangling
    // content. Setting the first block's length to 0 makes it end at 0 while the next starts at
    // 384, so a gap is reported besides the two faults.
    const Case cases[] = {
        {"block lists an id naming no clip", [] (Song& s) { s.blocks().front().padClipIds.push_back (4242); },
         unplayableMask},
        {"block lists a clip of another block",
         [] (Song& s) { s.blocks().front().padClipIds.push_back (s.blocks().back().padClipIds.front()); },
         unplayableMask},
        {"clip names a block that is gone", [] (Song& s) { s.blocks().pop_back(); },
         arrangementIssueBit (ArrangementIssue::invalidItems)},
        {"block without length", [] (Song& s) { s.blocks().front().timelineLengthTicks = 0; },
         unplayableMask | arrangementIssueBit (ArrangementIssue::gapBetweenBlocks)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Song song;
        song.placeFullBlock (0, 1);
        song.placeFullBlock (384, 1);
        ASSERT_EQ (song.extent().issueMask, 0u);

        c.spoil (song);
        const auto extent = song.extent();
        EXPECT_EQ (extent.issueMask, c.issueMask);
        EXPECT_FALSE (extent.isPlayable());
        // Comparing the whole mask with one bit works only while the unplayable issues have the
        // highest bits; the extra gapBetweenBlocks bit in the last case then can't change the
        // outcome.
        EXPECT_GE (extent.issueMask, firstUnplayableArrangementIssue);
        EXPECT_FALSE (extent.canEditAsLinearSong);
    }
}

TEST (ArrangementExtent, ClipOutsideItsLocalPhraseIsDanglingContent)
{
    Song song;
    song.placeFullBlock (0, 1);
    const auto clipId = song.arrangement.padClipAt (0)->clipId;

    // The window now reaches past the 384 ticks the local phrase covers.
    ASSERT_TRUE (song.arrangement.setPadClipBounds (clipId, 0, 500, 0, 1000));

    const auto extent = song.extent();
    EXPECT_EQ (extent.issueMask, arrangementIssueBit (ArrangementIssue::danglingContent));
    EXPECT_FALSE (extent.isPlayable());
}

// The block covers 768 to 2304 and the free clip 2304 to 2688. Free clips count towards both ends
// of the song, so one placed at 100 pulls the start forward, while its own end at 484 leaves 2688
// in place.
TEST (ArrangementExtent, FreePadClipsTakeAwayLinearEditingOnly)
{
    Song song;
    song.placeFullBlock (768, 4);
    const auto pattern = song.makePattern (1);

    ASSERT_NE (song.arrangement.placePattern (song.patterns, pattern, 2304, 384), 0u);
    auto extent = song.extent();
    EXPECT_EQ (extent.issueMask, arrangementIssueBit (ArrangementIssue::freePadClips));
    EXPECT_TRUE (extent.isPlayable());
    EXPECT_EQ (extent.songStartTick, 768);
    EXPECT_EQ (extent.songEndTickExclusive, 2688);

    // A free clip before the first block moves the song start.
    ASSERT_NE (song.arrangement.placePattern (song.patterns, pattern, 100, 384), 0u);
    extent = song.extent();
    EXPECT_EQ (extent.songStartTick, 100);
    EXPECT_EQ (extent.songEndTickExclusive, 2688);
}

// With no block at all the clip sets both limits: 500 + 384 = 884 for the song, and 500 + 96 = 596
// for the sound, as the event fills only the first 96 ticks.
TEST (ArrangementExtent, FreeClipAloneSetsStartAndEnd)
{
    Song song;
    ASSERT_NE (song.arrangement.placePattern (song.patterns, song.makePattern (1), 500, 384), 0u);

    const auto extent = song.extent();
    EXPECT_EQ (extent.issueMask, arrangementIssueBit (ArrangementIssue::noSequenceBlocks) |
                                     arrangementIssueBit (ArrangementIssue::freePadClips));
    EXPECT_EQ (extent.songStartTick, 500);
    EXPECT_EQ (extent.songEndTickExclusive, 884);
    EXPECT_EQ (extent.contentEndTickExclusive, 596);
}

// A linked clip loops its pattern until the clip ends. An event of 96 ticks at 0 repeats at 0, 384
// and 768, giving 768 + 96 = 864. An event at 300 would start a third time at 1068, past a
// 1000-tick clip, so the repetition that ends at 768 is the last. With a 700-tick clip, the one
// starting at 684 still begins in time but is cut to 700.
TEST (ArrangementExtent, LinkedClipSoundsUntilItsLastRepetitionEnds)
{
    struct Case
    {
        const char* what;
        Tick eventStart, eventLength, clipStart, clipLength, sourceStart;
        Tick contentEnd;
    };

    // A 1-bar (384-tick) pattern with one event.
    const Case cases[] = {
        {"repetitions at 0, 384 and 768", 0, 96, 0, 1000, 0, 864},
        {"later event", 300, 84, 0, 1000, 0, 768},
        {"cut at the clip end", 0, 384, 0, 1000, 0, 1000},
        {"last repetition cut at the clip end", 300, 84, 0, 700, 0, 700},
        {"content offset", 0, 96, 0, 1000, 96, 768},
        {"clip placed later", 0, 96, 2000, 1000, 0, 2864},
        {"event after the clip's window", 300, 84, 0, 200, 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Song song;
        const auto pattern = song.makePattern (1, c.eventStart, c.eventLength);
        // Bounds equal to the current ones are refused, so a clip that needs
        // a content offset starts one tick longer.
        const auto placedLength = c.sourceStart != 0 ? c.clipLength + 1 : c.clipLength;
        const auto clipId = song.arrangement.placePattern (song.patterns, pattern, c.clipStart, placedLength);
        ASSERT_NE (clipId, 0u);

        if (c.sourceStart != 0)
        {
            // The last two bounds say where the content lies on the timeline, and setting its
            // start 96 ticks before the clip skips the first 96 ticks of the pattern. Repetitions
            // then start at 288 and 672, and the next, at 1056, is past the clip end of 1000,
            // which gives 672 + 96 = 768.
            ASSERT_TRUE (song.arrangement.setPadClipBounds (clipId, c.clipStart, c.clipStart + c.clipLength,
                                                            c.clipStart - c.sourceStart, c.clipStart + c.clipLength));
        }

        EXPECT_EQ (song.extent().contentEndTickExclusive, c.contentEnd);
    }
}

// The clip outlives its pattern: it stays on the timeline and keeps the song 384 ticks long, but
// has no events to play, so the content end is 0.
TEST (ArrangementExtent, LinkedClipOfADeletedPhraseMakesNoSound)
{
    Song song;
    const auto pattern = song.makePattern (1);
    ASSERT_NE (song.arrangement.placePattern (song.patterns, pattern, 0, 384), 0u);
    ASSERT_TRUE (song.patterns.removePattern (pattern));

    const auto extent = song.extent();
    EXPECT_EQ (extent.contentEndTickExclusive, 0);
    EXPECT_EQ (extent.songEndTickExclusive, 384);
}

// An event that starts before the content start is dropped whole, even when part of it would fall
// inside: the one at 48 runs to 144, past an offset of 96, and still gives 0. With the same offset
// an event at 200 lands at 200 - 96 = 104 and ends at 200.
TEST (ArrangementExtent, LocalClipIgnoresEventsBeforeItsContentStart)
{
    struct Case
    {
        const char* what;
        Tick eventStart, contentOffset, clipLength;
        Tick contentEnd;
    };

    // A 2-bar block whose clip plays one event of 96 ticks.
    const Case cases[] = {
        {"event inside", 200, 0, 768, 296},
        {"event before the content start", 48, 96, 500, 0},
        {"event after the content start", 200, 96, 500, 200},
        {"cut at the clip end", 200, 0, 250, 250},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Song song;
        song.placeBlock (song.makeSequence (song.makePattern (2, c.eventStart), 2), 0);
        const auto clipId = song.arrangement.padClipAt (0)->clipId;

        if (c.contentOffset != 0 || c.clipLength != 768)
        {
            ASSERT_TRUE (
                song.arrangement.setPadClipBounds (clipId, 0, c.clipLength, -c.contentOffset, 768 - c.contentOffset));
        }

        const auto extent = song.extent();
        EXPECT_EQ (extent.contentEndTickExclusive, c.contentEnd);
        EXPECT_EQ (extent.issueMask, 0u);
    }
}

// Audio counts and MIDI does not: the audio clip ends at 4000 + 1000 = 5000, and the MIDI clip
// would have pushed the end to 6000. Muting the audio makes no difference to either end, and the
// free stretch from 1536 to 4000 is no gap, since it does not lie between two blocks.
TEST (ArrangementExtent, AudioClipsRaiseTheEndAndMidiClipsDoNot)
{
    Song song;
    song.placeFullBlock (0, 4);

    ArrangementAudioAsset asset;
    asset.audioAssetId = 1;
    asset.sourceLengthSamples = 44100;
    asset.sourceSampleRate = 44100.0;
    asset.numChannels = 2;
    ASSERT_TRUE (song.arrangement.addAudioAsset (asset));
    const auto lane = song.arrangement.addAudioLane (1, false);
    const auto audio = song.arrangement.addAudioClip (lane, 1, 4000, 1000, 0, 44100);
    ASSERT_NE (audio, 0u);
    ASSERT_TRUE (song.arrangement.setAudioClipMuted (audio, true));
    ASSERT_NE (song.arrangement.addMidiClip (3, 5000, 1000), 0u);

    const auto extent = song.extent();
    EXPECT_EQ (extent.issueMask, 0u);
    EXPECT_EQ (extent.songStartTick, 0);
    EXPECT_EQ (extent.songEndTickExclusive, 5000);
    EXPECT_EQ (extent.contentEndTickExclusive, 5000);
}

//==============================================================================
TEST (ArrangementExtent, SongOrderIsByStartThenId)
{
    Song song;
    const auto late = song.placeFullBlock (1536, 4);
    const auto early = song.placeFullBlock (0, 4);
    const auto alsoEarly = song.placeFullBlock (0, 1);

    // Reorder the stored list so that the order must come from the sort.
    std::swap (song.blocks().front(), song.blocks().back());

    const auto ordered = sequenceBlocksInSongOrder (song.arrangement);
    ASSERT_EQ (ordered.size(), 3u);
    EXPECT_EQ (ordered[0]->blockId, early);
    EXPECT_EQ (ordered[1]->blockId, alsoEarly);
    EXPECT_EQ (ordered[2]->blockId, late);
}

TEST (ArrangementExtent, SongEntriesDescribeTheBlocksInSongOrder)
{
    Song song;
    const auto pattern = song.makePattern (4);
    const auto sequence = song.makeSequence (pattern, 4);
    const auto late = song.placeBlock (sequence, 1536);
    const auto early = song.placeBlock (sequence, 0);

    // A block whose only clip was removed lists nothing.
    ASSERT_TRUE (song.arrangement.removePadClip (song.arrangement.findSequenceBlock (late)->padClipIds.front()));

    ArrangementSongEntry entry;
    // A marker value: a refused index, here -1 and 2 with two blocks, must return false and leave
    // the entry as it was.
    entry.index = 77;
    EXPECT_FALSE (arrangementSongEntryAt (song.arrangement, -1, entry));
    EXPECT_FALSE (arrangementSongEntryAt (song.arrangement, 2, entry));
    EXPECT_EQ (entry.index, 77);

    ASSERT_TRUE (arrangementSongEntryAt (song.arrangement, 0, entry));
    EXPECT_EQ (entry.index, 0);
    EXPECT_EQ (entry.sequenceBlockId, early);
    EXPECT_EQ (entry.sourceSequenceNumber, sequence);
    EXPECT_EQ (entry.sourcePatternId, pattern);
    EXPECT_EQ (entry.timelineStartTick, 0);
    EXPECT_EQ (entry.timelineLengthTicks, 1536);
    EXPECT_EQ (entry.timelineEndTickExclusive, 1536);
    EXPECT_EQ (entry.padClipCount, 1);
    EXPECT_TRUE (entry.containsLocalPadClip);

    // The block without clips is still an entry with its full length, 1536 + 1536 = 3072. The same
    // entry object is reused, so the clip count and the local flag from entry 0 must be
    // overwritten.
    ASSERT_TRUE (arrangementSongEntryAt (song.arrangement, 1, entry));
    EXPECT_EQ (entry.index, 1);
    EXPECT_EQ (entry.sequenceBlockId, late);
    EXPECT_EQ (entry.timelineEndTickExclusive, 3072);
    EXPECT_EQ (entry.padClipCount, 0);
    EXPECT_FALSE (entry.containsLocalPadClip);
}
