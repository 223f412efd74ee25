#pragma once

#include "domain/ThreadContract.h"
#include "sequencer/Sequence.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/StoreIdentity.h"

#include <cstdint>
#include <string>
#include <vector>

namespace juce
{
class var;
}

namespace qo::sequencer
{

class JsonOutput;

/**
    The sequence store: sequences numbered 1..99 that place patterns of the
    pattern store on a bar grid, one lane per pad group.

    A slot occupies [start, start + length), where length is the pattern's
    bar count measured in the sequence's bars (`patternLengthTicks`), whatever
    the pattern's own signature; a missing pattern or one with a bar count
    outside 1..64 occupies no time. A group's slots never overlap, the slots
    stay sorted by `patternSlotLess`, and adding or moving slots grows the bar
    count to cover them.

    Message thread only (the thread that built the store; every change
    checks it in debug builds); no locks. Every change increments `revision` once.
    Unlike the pattern store there is no listener: whoever edits a sequence
    asks the engine to rebuild its playback schedule afterwards. Refusals
    (false or 0) leave the store and its revision unchanged.

    Pointers returned by `findSequence` stay valid only until the next change.
*/
class SequencerSequenceEngine
{
public:
    SequencerSequenceEngine() = default;

    //==============================================================================
    // Sequences

    /**
        The lowest free number 1..99, or 0 when all are taken. An empty name
        becomes "SEQUENCE " followed by the number.
    */
    int createSequence (const std::string& name);

    /**
        Appends a copy under the lowest free number, named "SEQUENCE n" (the
        source's name is not copied); false and 0 for a missing source or no
        free number.
    */
    bool duplicateSequence (int sequenceNumber, int& newSequenceNumber);

    /** The target keeps its number and place; an empty name takes the source's. */
    bool copySequenceInto (int sourceNumber, int targetNumber, const std::string& name);

    void clearSequences();

    /** An empty name becomes "SEQUENCE n"; a change even when the name is the same. */
    bool renameSequence (int sequenceNumber, const std::string& name);

    /** Never below what the slots need, otherwise at most 64. */
    bool setSequenceBars (const SequencerPatternEngine& patterns, int sequenceNumber, int bars);

    /** 20..300 BPM; a change even when the tempo is the same. */
    bool setSequenceTempo (int sequenceNumber, double bpm);

    /** A valid signature; slots and bars are left as they are. */
    bool setSequenceSignature (int sequenceNumber, int numerator, int denominator);

    /** Repeats every slot one old length later and doubles a 2, 4 or 8 bar sequence. */
    bool doubleSequence (int sequenceNumber);

    //==============================================================================
    // Slots

    bool addPatternSlot (const SequencerPatternEngine& patterns, int sequenceNumber, int groupIndex,
                         std::uint64_t patternId, Tick startTick);

    /**
        Moves the first slot (group, pattern, oldStart) to newStart. A single
        slot in the way swaps into the old place; two fail the move.
    */
    bool movePatternSlot (const SequencerPatternEngine& patterns, int sequenceNumber, int groupIndex,
                          std::uint64_t patternId, Tick oldStartTick, Tick newStartTick);

    /** Removes every slot with exactly this group, pattern and start; bars stay. */
    bool removePatternSlot (int sequenceNumber, int groupIndex, std::uint64_t patternId, Tick startTick);

    /** Removes the pattern's slots from every sequence (before removing or regrouping it). */
    bool removePatternSlotsForPattern (std::uint64_t patternId);

    /** Removes all slots of the sequence; true for any existing sequence. */
    bool clearPatternSlots (int sequenceNumber);

    /** Puts the pattern at tick 0 of its group's lane, with no overlap test and no growth. */
    bool setGroupStartPattern (const SequencerPatternEngine& patterns, int sequenceNumber, int groupIndex,
                               std::uint64_t patternId);

    /** Fills the pattern's lane back to back from tick 0, re-tiling looped lanes of other groups. */
    bool loopPatternInSequence (const SequencerPatternEngine& patterns, int sequenceNumber, std::uint64_t patternId);

    //==============================================================================
    // Queries

    const Sequence* findSequence (int sequenceNumber) const noexcept;
    bool containsSequence (int sequenceNumber) const noexcept;

    int sequenceCount() const noexcept;
    /** 0 outside 0..count-1. */
    int sequenceNumberAt (int index) const noexcept;

    /** Bar ticks x the larger of the bars and what the slots need; 0 for a missing sequence. */
    Tick sequenceLengthTicks (const SequencerPatternEngine& patterns, int sequenceNumber) const noexcept;

    const std::vector<Sequence>& sequences() const noexcept { return sequences_; }

    /** A change stamp: incremented once by every change. */
    std::uint64_t revision() const noexcept { return revision_; }
    /** Renewed whenever the store is made, copied or moved: with `revision`, one content. */
    std::uint64_t identity() const noexcept { return identity_.get(); }

    //==============================================================================
    // Stored state ("SequenceEngine" section of the sequencer state)

    /** Every sequence in store order with all its slots, unfiltered. */
    juce::var writeJson() const;
    /** The same section written into `out` (the tree above, or its text without a tree). */
    void writeJson (JsonOutput& out) const;

    /**
        Replaces every sequence with the section's, checking slots against the
        given (already read) pattern store: invalid sequences and slots are
        skipped, bars clamped and raised to cover the slots. False, with the
        store untouched, when the value is not an object; otherwise one change.
    */
    bool readJson (const juce::var& section, const SequencerPatternEngine& patterns);

private:
    // Lets tests build states that only a stored file can produce (numbering gaps).
    friend struct SequencerSequenceEngineTestAccess;

    Sequence* findMutableSequence (int sequenceNumber) noexcept;
    int lowestFreeNumber() const noexcept;
    void change() noexcept { ++revision_; }

    // Every change checks it is made on the thread that built the store.
    domain::OwnerThread ownerThread;
    std::vector<Sequence> sequences_;
    std::uint64_t revision_ = 0;
    StoreIdentity identity_;
};

} // namespace qo::sequencer
