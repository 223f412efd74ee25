#pragma once

#include "sequencer/PatternSlot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qo::sequencer
{

/**
    One numbered sequence of the sequence store: patterns placed per pad group
    on a bar grid of the sequence's own signature.

    The store keeps the slots sorted (`patternSlotLess`), non-overlapping per
    group, and the bar count large enough to cover them.
*/
struct Sequence
{
    /** 1..99, unique in the store; 0 only in a record outside a store. */
    std::uint8_t sequenceNumber = 0;
    std::string name;
    std::int32_t bars = 2;
    /** 20..300 BPM. */
    double tempoBpm = 120.0;
    std::int32_t signatureNumerator = 4;
    std::int32_t signatureDenominator = 4;
    std::vector<SequencePatternSlot> patternSlots;

    /** Bar ticks of the sequence's signature (384 for an invalid one). */
    Tick barTicks() const noexcept;

    bool operator== (const Sequence&) const = default;
};

/** The name a sequence gets when none is given: "SEQUENCE n". */
std::string defaultSequenceName (int sequenceNumber);

/**
    A sequence as a new one starts, nothing changed yet: its trimmed name empty
    or its default name (that of sequence 1 for number 0), 2 bars, within
    0.001 BPM of 120, 4/4 and no pattern slots. Such a sequence is offered for
    reuse and left out of the pool.
*/
bool isDefaultSequence (const Sequence& sequence);

/**
    A slot must end where the sequence's bar count can still reach: later tick
    and bar arithmetic on a start far out would overflow.
*/
bool slotEndIsRepresentable (Tick startTick, Tick length, Tick barTicks) noexcept;

} // namespace qo::sequencer
