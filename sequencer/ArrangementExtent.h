#pragma once

#include "sequencer/TickRules.h"

#include <cstdint>
#include <vector>

/*
    A read-only summary of the song arrangement: where the song starts and
    ends, where its last sound ends, how many sequence blocks it has, and a
    mask of issues that say whether the song reads as a plain row of blocks
    and whether it can be played at all.

    Compute it whenever the song's length is needed or before deciding whether
    the song can play; it is not cached. Message thread only, like the
    arrangement it reads. MIDI clips do not count towards the extent.
*/
namespace qo::sequencer
{

class SequencerArrangement;
class SequencerPatternEngine;
struct SequenceBlock;

/** Bits of `ArrangementExtent::issueMask`. Bit 4 (16) is never set. */
enum class ArrangementIssue : std::uint32_t
{
    noSequenceBlocks = 1u << 0,
    /** In song order, a block starts after the end of the block before it. */
    gapBetweenBlocks = 1u << 1,
    /** In song order, a block starts before the end of the block before it. */
    overlappingBlocks = 1u << 2,
    /** Some pad clip belongs to no block. */
    freePadClips = 1u << 3,
    /** A block with a bad range, a block naming a missing or foreign clip, or a clip naming a missing block. */
    invalidItems = 1u << 5,
    /** A block fails validation, or a listed clip's phrase is missing or plays another pad. */
    danglingContent = 1u << 6,
};

constexpr std::uint32_t arrangementIssueBit (ArrangementIssue issue) noexcept
{
    return static_cast<std::uint32_t> (issue);
}

constexpr bool hasArrangementIssue (std::uint32_t issueMask, ArrangementIssue issue) noexcept
{
    return (issueMask & arrangementIssueBit (issue)) != 0;
}

/**
    The bits below this value only take away linear editing; from this value
    on the song cannot be played.
*/
inline constexpr std::uint32_t firstUnplayableArrangementIssue = 16;

struct ArrangementExtent
{
    /** True exactly when issueMask is 0. */
    bool canEditAsLinearSong = false;
    /** Start of the first block in song order, lowered by free pad clips. */
    Tick songStartTick = 0;
    /** The furthest end of the last block, the pad clips and the audio clips. */
    Tick songEndTickExclusive = 0;
    /** Where the last sound of pad events and audio clips ends; 0 when nothing sounds. */
    Tick contentEndTickExclusive = 0;
    /** Number of sequence blocks. */
    std::int32_t entryCount = 0;
    /** Bits of ArrangementIssue. */
    std::uint32_t issueMask = 0;

    bool isPlayable() const noexcept { return issueMask < firstUnplayableArrangementIssue; }
};

/** One sequence block as an entry of the song, in song order. */
struct ArrangementSongEntry
{
    /** Position in song order. */
    std::int32_t index = 0;
    std::uint64_t sequenceBlockId = 0;
    std::uint8_t sourceSequenceNumber = 0;
    std::uint64_t sourcePatternId = 0;
    Tick timelineStartTick = 0;
    Tick timelineLengthTicks = 0;
    Tick timelineEndTickExclusive = 0;
    /** Ids the block lists, whether or not they name a clip. */
    std::int32_t padClipCount = 0;
    bool containsLocalPadClip = false;
};

ArrangementExtent computeArrangementExtent (const SequencerPatternEngine& patterns,
                                            const SequencerArrangement& arrangement);

/** The blocks ordered by (start, blockId); the pointers are never null and live until the next edit. */
std::vector<const SequenceBlock*> sequenceBlocksInSongOrder (const SequencerArrangement& arrangement);

/** False, leaving entry untouched, for an index outside 0..blockCount-1. */
bool arrangementSongEntryAt (const SequencerArrangement& arrangement, int index, ArrangementSongEntry& entry);

} // namespace qo::sequencer
