#pragma once

#include "sequencer/TickRules.h"

#include <cstdint>
#include <vector>

namespace qo::sequencer
{

/**
    A pattern placed in a sequence: on the lane of its pad group, from a start
    that falls on one of the sequence's bar lines.
*/
struct SequencePatternSlot
{
    /** The lane, 0..7; equals the group of the slot's pattern. */
    std::uint8_t groupIndex = 0;
    std::uint64_t patternId = 0;
    /** Not negative, a multiple of the sequence's bar ticks. */
    Tick startTick = 0;

    bool operator== (const SequencePatternSlot&) const noexcept = default;
};

/** Slot order of a sequence: by group, then start, then pattern id. */
inline bool patternSlotLess (const SequencePatternSlot& a, const SequencePatternSlot& b) noexcept
{
    if (a.groupIndex != b.groupIndex)
        return a.groupIndex < b.groupIndex;

    if (a.startTick != b.startTick)
        return a.startTick < b.startTick;

    return a.patternId < b.patternId;
}

} // namespace qo::sequencer
