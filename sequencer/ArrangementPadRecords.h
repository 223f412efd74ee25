#pragma once

#include "sequencer/PhraseEvent.h"
#include "sequencer/TickRules.h"

#include <cstdint>
#include <vector>

/*
    The pad side of the song arrangement: pad clips (one pad playing one pad
    phrase over a stretch of the timeline), the sequence blocks that group the
    clips of a placed sequence, the pad lanes that list each pad's clips and
    the local pad phrases the timeline owns. Plain records; `SequencerArrangement`
    hands out their ids, keeps them ordered and is the only thing that edits
    them. Message thread only, like the arrangement that holds them.
*/
namespace qo::sequencer
{

/** One lane per pad that has clips. */
struct PadLane
{
    std::uint64_t laneId = 0;
    /** 0..127 (group x 16 + pad). */
    std::uint8_t globalPadIndex = 0;
    std::vector<std::uint64_t> clipIds;

    bool operator== (const PadLane&) const = default;
};

/** Stored as its number; "linkedPatternPhrase" and "localPhrase" in text. */
enum class PadClipContentKind : std::uint8_t
{
    linkedPatternPhrase = 0,
    localPhrase = 1
};

/**
    A linked clip plays the pattern store's phrase as it is now, repeating it
    over the pattern length; a local clip plays its own `LocalPadPhrase` once.
    Pattern edits reach linked clips at once and local clips only through
    `SequencerArrangement::refreshSequenceBlocks`.
*/
struct PadClip
{
    std::uint64_t clipId = 0;
    /** 0 for a free clip. */
    std::uint64_t sequenceBlockId = 0;
    /** Equals the pad of the phrase the clip plays. */
    std::uint8_t globalPadIndex = 0;
    Tick timelineStartTick = 0;
    /** > 0 in a valid clip. */
    Tick timelineLengthTicks = 0;
    /** Content position heard at timelineStartTick. */
    Tick sourceStartTick = 0;
    PadClipContentKind contentKind = PadClipContentKind::linkedPatternPhrase;
    /** For a local clip: the pattern its phrase came from. */
    std::uint64_t sourcePatternId = 0;
    std::uint64_t sourcePhraseId = 0;
    /** 0 for a linked clip. */
    std::uint64_t localPhraseId = 0;

    bool isLocal() const noexcept { return contentKind == PadClipContentKind::localPhrase; }

    bool operator== (const PadClip&) const = default;
};

/** A sequence laid onto the timeline as a group of pad clips. */
struct SequenceBlock
{
    std::uint64_t blockId = 0;
    /** 1..99; 0 once the block is no longer tied to a sequence (right half of a split). */
    std::uint8_t sourceSequenceNumber = 0;
    /** First usable pattern of the sequence when it was placed; informative only. */
    std::uint64_t sourcePatternId = 0;
    Tick timelineStartTick = 0;
    /** > 0 in a valid block. */
    Tick timelineLengthTicks = 0;
    /** Each named clip's sequenceBlockId names this block. */
    std::vector<std::uint64_t> padClipIds;

    bool operator== (const SequenceBlock&) const = default;
};

/**
    A phrase owned by the timeline, played by one or more local clips. Its
    event ids come from the arrangement's own counter, never from the pattern
    store; events are kept ordered by (startTick, eventId).
*/
struct LocalPadPhrase
{
    std::uint64_t localPhraseId = 0;
    std::uint8_t globalPadIndex = 0;
    std::int32_t probabilityPercent = 0;
    /** Content positions run 0..coordinateLengthTicks. */
    Tick coordinateLengthTicks = 0;
    std::uint64_t originPatternId = 0;
    std::uint64_t originPhraseId = 0;
    std::vector<PhraseEvent> events;

    bool operator== (const LocalPadPhrase&) const = default;
};

} // namespace qo::sequencer
