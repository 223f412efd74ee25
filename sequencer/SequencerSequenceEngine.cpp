/*
 * Edits and queries a list of numbered sequences whose slots refer to patterns by id. An edit
 * looks its sequence up by number with a linear search, runs its refusal tests before the first
 * write to the store, and ends in change(), so a refused call leaves nothing half done. The
 * pattern store is not kept here: callers pass it in, and pattern lengths are worked out on each
 * call from the pattern's bars and the sequence's own bar ticks. Edits that add or shift slots
 * sort them again, because the loop detection walks each lane in start order. Sequences lie in the
 * order they were added, which need not be number order.
 */
#include "sequencer/SequencerSequenceEngine.h"

#include <algorithm>
#include <limits>

namespace qo::sequencer
{

namespace
{
    // Limits what a caller may ask for in setSequenceBars, not what a sequence may hold: slots
    // that reach further still raise the bar count above it.
    constexpr int maxRequestedSequenceBars = 64;

    // Needed after slots are appended or given a new start. Plain removal keeps the remaining
    // order and can do without it.
    void sortSlots (std::vector<SequencePatternSlot>& slots)
    {
        std::sort (slots.begin(), slots.end(), patternSlotLess);
    }

    /** How long a slot's pattern lasts in a sequence of the given bar length; 0 for a missing pattern. */
    Tick slotLength (const SequencerPatternEngine& patterns, std::uint64_t patternId, Tick barTicks) noexcept
    {
        // The lookup is repeated on each call, so a slot follows the current bar count of its
        // pattern, and a slot whose pattern has gone measures 0.
        const auto* pattern = patterns.findPattern (patternId);
        return pattern != nullptr ? patternLengthTicks (pattern->bars, barTicks) : 0;
    }

    // The ranges are half open, so slots that only touch do not collide: 0..4 and 4..8 give 4 < 4,
    // which is false. A zero length strictly inside the other range would still count as a hit
    // (0..8 against length 0 at 4), so callers rule out lengths of 0 first.
    bool overlaps (Tick startA, Tick lengthA, Tick startB, Tick lengthB) noexcept
    {
        return startA < startB + lengthB && startB < startA + lengthA;
    }

} // namespace

//==============================================================================
int SequencerSequenceEngine::createSequence (const std::string& name)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Numbers freed by gaps are used first, and 0 means that none is left. This is settled before
    // anything is built, so a full store stays as it was.
    const int number = lowestFreeNumber();

    if (number == 0)
        return 0;

    Sequence sequence;
    sequence.sequenceNumber = static_cast<std::uint8_t> (number);
    sequence.name = name.empty() ? defaultSequenceName (number) : name;
    // Appending may reallocate the vector, which ends the life of pointers handed out earlier by
    // findSequence.
    sequences_.push_back (std::move (sequence));

    change();
    return number;
}

bool SequencerSequenceEngine::duplicateSequence (int sequenceNumber, int& newSequenceNumber)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Cleared before the tests so that a refused call reports 0 and not whatever the caller had in
    // the variable.
    newSequenceNumber = 0;

    const auto* source = findSequence (sequenceNumber);
    const int number = lowestFreeNumber();

    if (source == nullptr || number == 0)
        return false;

    // Copied by value before the append, because source points into the same vector and push_back
    // may move its elements.
    Sequence copy = *source;
    copy.sequenceNumber = static_cast<std::uint8_t> (number);
    copy.name = defaultSequenceName (number);
    sequences_.push_back (std::move (copy));

    newSequenceNumber = number;
    change();
    return true;
}

bool SequencerSequenceEngine::copySequenceInto (int sourceNumber, int targetNumber, const std::string& name)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* source = findSequence (sourceNumber);
    // Both pointers lead into the same vector. That holds here because nothing below adds or
    // removes a sequence.
    auto* target = findMutableSequence (targetNumber);

    if (source == nullptr || target == nullptr || sourceNumber == targetNumber)
        return false;

    // Fields are assigned one at a time so that the target's sequenceNumber survives; assigning
    // the whole struct would leave two sequences with one number. A field newly added to Sequence
    // has to be copied here as well.
    target->bars = source->bars;
    target->tempoBpm = source->tempoBpm;
    target->signatureNumerator = source->signatureNumerator;
    target->signatureDenominator = source->signatureDenominator;
    target->patternSlots = source->patternSlots;
    target->name = name.empty() ? source->name : name;
    sortSlots (target->patternSlots);

    change();
    return true;
}

void SequencerSequenceEngine::clearSequences()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Clearing an empty store is no change, so the revision stays put.
    if (sequences_.empty())
        return;

    sequences_.clear();
    change();
}

bool SequencerSequenceEngine::renameSequence (int sequenceNumber, const std::string& name)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* sequence = findMutableSequence (sequenceNumber);

    if (sequence == nullptr)
        return false;

    sequence->name = name.empty() ? defaultSequenceName (sequenceNumber) : name;
    change();
    return true;
}

bool SequencerSequenceEngine::setSequenceBars (const SequencerPatternEngine& patterns, int sequenceNumber, int bars)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* sequence = findMutableSequence (sequenceNumber);

    if (sequence == nullptr)
        return false;

    // The 64-bar cap never cuts below what the slots need.
    const int needed = patterns.barsNeededBySequence (*sequence);
    // With slots needing 3 bars, a request for 1 stores 3 and a request for 100 stores 64. With
    // slots needing 70, a request for 100 is first cut to 64 and then raised to 70.
    const int stored = std::max (needed, std::min (bars, maxRequestedSequenceBars));

    // Compares the adjusted value, not the request: asking for 1 when 3 is needed and already
    // stored succeeds without a new revision.
    if (stored != sequence->bars)
    {
        sequence->bars = stored;
        change();
    }

    return true;
}

bool SequencerSequenceEngine::setSequenceTempo (int sequenceNumber, double bpm)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // A bad tempo and a missing sequence both end as a null pointer, so one test below refuses
    // either.
    auto* sequence = isValidSequenceTempo (bpm) ? findMutableSequence (sequenceNumber) : nullptr;

    if (sequence == nullptr)
        return false;

    sequence->tempoBpm = bpm;
    change();
    return true;
}

bool SequencerSequenceEngine::setSequenceSignature (int sequenceNumber, int numerator, int denominator)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The signature is checked as a pair before the lookup, and both halves are stored under one
    // revision step, so no revision shows a mixed signature.
    auto* sequence = isValidTimeSignature (numerator, denominator) ? findMutableSequence (sequenceNumber) : nullptr;

    if (sequence == nullptr)
        return false;

    sequence->signatureNumerator = numerator;
    sequence->signatureDenominator = denominator;
    change();
    return true;
}

bool SequencerSequenceEngine::doubleSequence (int sequenceNumber)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* sequence = findMutableSequence (sequenceNumber);

    // The accepted lengths give 4, 8 or 16 bars; any other bar count is refused.
    if (sequence == nullptr || (sequence->bars != 2 && sequence->bars != 4 && sequence->bars != 8))
        return false;

    const Tick length = ticksForBars (sequence->bars, sequence->barTicks());

    // Without a positive length the copies would land on or before their originals.
    if (length <= 0)
        return false;

    auto& slots = sequence->patternSlots;
    // Taken before the loop because the loop appends to the same vector; testing against the live
    // size would copy the copies without end.
    const auto originalCount = slots.size();

    for (std::size_t i = 0; i < originalCount; ++i)
    {
        auto copy = slots[i];
        // In a 4 bar sequence a slot starting 1 bar in gets a twin starting 5 bars in.
        copy.startTick += length;
        slots.push_back (copy);
    }

    sequence->bars *= 2;
    sortSlots (slots);
    change();
    return true;
}

//==============================================================================
bool SequencerSequenceEngine::addPatternSlot (const SequencerPatternEngine& patterns, int sequenceNumber,
                                              int groupIndex, std::uint64_t patternId, Tick startTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (! isValidGroupIndex (groupIndex) || startTick < 0)
        return false;

    auto* sequence = findMutableSequence (sequenceNumber);

    if (sequence == nullptr)
        return false;

    const Tick barTicks = sequence->barTicks();

    // Keeps new slots on the bar grid of this sequence, whatever the pattern's own signature.
    if (startTick % barTicks != 0)
        return false;

    const auto* pattern = patterns.findPattern (patternId);

    // The caller names the group as well as the pattern, and the two must agree, so that a pattern
    // cannot land in another group's lane.
    if (pattern == nullptr || pattern->groupIndex != groupIndex)
        return false;

    const Tick length = patternLengthTicks (pattern->bars, barTicks);

    // The end test comes before the loop because overlaps() adds start and length.
    if (length <= 0 || ! slotEndIsRepresentable (startTick, length, barTicks))
        return false;

    for (const auto& slot : sequence->patternSlots)
    {
        if (slot.groupIndex != groupIndex)
            continue;

        const Tick otherLength = slotLength (patterns, slot.patternId, barTicks);

        // A lane mate without a length occupies no time and does not block the new slot.
        // movePatternSlot is stricter and refuses in that case.
        if (otherLength > 0 && overlaps (startTick, length, slot.startTick, otherLength))
            return false;
    }

    sequence->patternSlots.push_back ({static_cast<std::uint8_t> (groupIndex), patternId, startTick});
    sortSlots (sequence->patternSlots);
    // Asked after the slot is in place so that the answer includes it. The maximum lets the bars
    // grow but not shrink.
    sequence->bars = std::max (sequence->bars, patterns.barsNeededBySequence (*sequence));

    change();
    return true;
}

bool SequencerSequenceEngine::movePatternSlot (const SequencerPatternEngine& patterns, int sequenceNumber,
                                               int groupIndex, std::uint64_t patternId, Tick oldStartTick,
                                               Tick newStartTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (! isValidGroupIndex (groupIndex) || patternId == 0 || oldStartTick < 0 || newStartTick < 0)
        return false;

    auto* sequence = findMutableSequence (sequenceNumber);

    if (sequence == nullptr)
        return false;

    const Tick barTicks = sequence->barTicks();

    // The grid test covers the new start alone. The old start merely has to match a stored slot,
    // so a slot that is off the grid can still be moved onto it.
    if (newStartTick % barTicks != 0)
        return false;

    const auto* pattern = patterns.findPattern (patternId);

    if (pattern == nullptr || pattern->groupIndex != groupIndex)
        return false;

    const Tick length = patternLengthTicks (pattern->bars, barTicks);

    if (length <= 0 || ! slotEndIsRepresentable (newStartTick, length, barTicks))
        return false;

    auto& slots = sequence->patternSlots;
    // All three values must match exactly. Should several slots match, the first in stored order
    // is moved.
    const auto moved =
        std::find_if (slots.begin(), slots.end(),
                      [&] (const SequencePatternSlot& s) {
                          return s.groupIndex == groupIndex && s.patternId == patternId && s.startTick == oldStartTick;
                      });

    if (moved == slots.end())
        return false;

    // Staying in place succeeds without a new revision, but only after the pattern, the grid and
    // the slot itself have passed the tests above.
    if (newStartTick == oldStartTick)
        return true;

    // The moved slot is left out of the scans by its position and not by its values, so an
    // identical second slot would still be seen as an obstacle.
    const auto movedIndex = static_cast<std::size_t> (moved - slots.begin());
    std::size_t overlappingIndex = 0;
    int overlappingCount = 0;

    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        if (i == movedIndex || slots[i].groupIndex != groupIndex)
            continue;

        const Tick otherLength = slotLength (patterns, slots[i].patternId, barTicks);

        // A lane mate that cannot be measured cannot be tested for a collision, so the move is
        // refused.
        if (otherLength <= 0)
            return false;

        if (overlaps (newStartTick, length, slots[i].startTick, otherLength))
        {
            overlappingIndex = i;
            ++overlappingCount;
        }
    }

    // The move frees a single place, which cannot take in two displaced slots.
    if (overlappingCount > 1)
        return false;

    if (overlappingCount == 1)
    {
        // The slot in the way swaps into the old place, which must be free
        // for it, also of the moved slot's new place.
        const Tick swappedLength = slotLength (patterns, slots[overlappingIndex].patternId, barTicks);

        // Say A lasts 2 bars at bar 0 and B lasts 2 bars at bar 2. Moving A to bar 2 sends B to
        // 0..2, clear of A at 2..4, so they swap. Moving A to bar 1 would put B at 0..2 against A
        // at 1..3, and the move is refused.
        if (overlaps (oldStartTick, swappedLength, newStartTick, length))
            return false;

        // The displaced slot may be longer than the moved one, so its new place is tested against
        // the rest of the lane. The two slots changing places are skipped because their stored
        // starts are about to be replaced.
        for (std::size_t i = 0; i < slots.size(); ++i)
        {
            if (i == movedIndex || i == overlappingIndex || slots[i].groupIndex != groupIndex)
                continue;

            const Tick otherLength = slotLength (patterns, slots[i].patternId, barTicks);

            if (otherLength <= 0 || overlaps (oldStartTick, swappedLength, slots[i].startTick, otherLength))
                return false;
        }

        // First write of the move. Each refusal lies above this line, so a failed swap leaves both
        // slots where they were.
        slots[overlappingIndex].startTick = oldStartTick;
    }

    slots[movedIndex].startTick = newStartTick;
    // Sorting has to come after both starts are written, since it makes movedIndex and
    // overlappingIndex meaningless.
    sortSlots (slots);
    sequence->bars = std::max (sequence->bars, patterns.barsNeededBySequence (*sequence));

    change();
    return true;
}

bool SequencerSequenceEngine::removePatternSlot (int sequenceNumber, int groupIndex, std::uint64_t patternId,
                                                 Tick startTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (! isValidGroupIndex (groupIndex) || patternId == 0 || startTick < 0)
        return false;

    auto* sequence = findMutableSequence (sequenceNumber);

    if (sequence == nullptr)
        return false;

    const auto removed =
        std::erase_if (sequence->patternSlots, [&] (const SequencePatternSlot& s)
                       { return s.groupIndex == groupIndex && s.patternId == patternId && s.startTick == startTick; });

    if (removed == 0)
        return false;

    change();
    return true;
}

bool SequencerSequenceEngine::removePatternSlotsForPattern (std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (patternId == 0 || sequences_.empty())
        return false;

    std::size_t removed = 0;

    // Removals are summed over all sequences, so clearing a pattern out of several of them counts
    // as one change, and finding it in none counts as no change.
    for (auto& sequence : sequences_)
        removed += std::erase_if (sequence.patternSlots,
                                  [patternId] (const SequencePatternSlot& s) { return s.patternId == patternId; });

    if (removed == 0)
        return false;

    change();
    return true;
}

bool SequencerSequenceEngine::clearPatternSlots (int sequenceNumber)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* sequence = findMutableSequence (sequenceNumber);

    if (sequence == nullptr)
        return false;

    // An already empty sequence still gives true but keeps its revision.
    if (! sequence->patternSlots.empty())
    {
        sequence->patternSlots.clear();
        change();
    }

    return true;
}

bool SequencerSequenceEngine::setGroupStartPattern (const SequencerPatternEngine& patterns, int sequenceNumber,
                                                    int groupIndex, std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (! isValidGroupIndex (groupIndex))
        return false;

    const auto* pattern = patterns.findPattern (patternId);

    if (pattern == nullptr || pattern->groupIndex != groupIndex)
        return false;

    auto* sequence = findMutableSequence (sequenceNumber);

    if (sequence == nullptr)
        return false;

    auto& slots = sequence->patternSlots;
    // A slot of this group already at tick 0 is taken over rather than joined by a second one.
    // Later slots of the lane are not looked at.
    const auto first = std::find_if (slots.begin(), slots.end(),
                                     [groupIndex] (const SequencePatternSlot& s)
                                     { return s.groupIndex == groupIndex && s.startTick == 0; });

    if (first != slots.end())
    {
        if (first->patternId == patternId)
            return true;

        first->patternId = patternId;
    }
    else
    {
        slots.push_back ({static_cast<std::uint8_t> (groupIndex), patternId, 0});
    }

    // A newly appended slot sits behind later starts and behind other lanes until this sort.
    sortSlots (slots);
    change();
    return true;
}

bool SequencerSequenceEngine::loopPatternInSequence (const SequencerPatternEngine& patterns, int sequenceNumber,
                                                     std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* pattern = patterns.findPattern (patternId);
    auto* sequence = findMutableSequence (sequenceNumber);

    if (pattern == nullptr || sequence == nullptr || ! isValidGroupIndex (pattern->groupIndex))
        return false;

    const Tick barTicks = sequence->barTicks();
    const Tick patternLength = patternLengthTicks (pattern->bars, barTicks);

    if (barTicks <= 0 || patternLength <= 0)
        return false;

    // A 3 bar pattern in a 4 bar sequence fills 4 bars, while a 6 bar pattern stretches the target
    // to 6. A bar count below 1 is treated as 1.
    const Tick targetLength = std::max (ticksForBars (std::max (1, sequence->bars), barTicks), patternLength);

    // A lane of another group counts as looped when it is one pattern laid
    // back to back from tick 0; such lanes are re-tiled to the new length.
    std::uint64_t loopedPattern[groupCount] = {};
    // Filled together with loopedPattern, where an id of 0 marks a lane that is not looped.
    Tick loopedLength[groupCount] = {};

    for (int group = 0; group < groupCount; ++group)
    {
        if (group == pattern->groupIndex)
            continue;

        std::uint64_t lanePattern = 0;
        Tick laneLength = 0;
        Tick expectedStart = 0;
        bool looped = true;

        for (const auto& slot : sequence->patternSlots)
        {
            if (slot.groupIndex != group)
                continue;

            // The first slot of the lane fixes the pattern and the length that the later slots
            // have to repeat.
            if (lanePattern == 0)
            {
                const auto* first = patterns.findPattern (slot.patternId);
                laneLength = first != nullptr ? patternLengthTicks (first->bars, barTicks) : 0;

                if (first == nullptr || first->groupIndex != group || laneLength <= 0)
                {
                    looped = false;
                    break;
                }

                lanePattern = slot.patternId;
            }
            else if (slot.patternId != lanePattern)
            {
                looped = false;
                break;
            }

            // Relies on the sorted order of the slots. A 1 bar pattern at bars 0, 1 and 2 meets
            // each expected start; with slots at bars 0 and 2 the second one finds bar 1 expected,
            // and the lane is kept as it is.
            if (slot.startTick != expectedStart)
            {
                looped = false;
                break;
            }

            expectedStart += laneLength;
        }

        // An empty lane also leaves looped true, so the id is tested too; nothing is tiled into a
        // lane that had no slots.
        if (looped && lanePattern != 0)
        {
            loopedPattern[group] = lanePattern;
            loopedLength[group] = laneLength;
        }
    }

    std::vector<SequencePatternSlot> newSlots;

    for (const auto& slot : sequence->patternSlots)
    {
        // The target lane is dropped whatever it held, and looped lanes are dropped to be laid
        // again. The bound on groupIndex guards the array access beside it.
        const bool isRetiled = slot.groupIndex == pattern->groupIndex ||
                               (slot.groupIndex < groupCount && loopedPattern[slot.groupIndex] != 0);

        if (! isRetiled)
            newSlots.push_back (slot);
    }

    const auto tile = [&newSlots, targetLength] (int group, std::uint64_t id, Tick length)
    {
        // Needs a positive length to come to an end, which the tests above ensure for both uses.
        // The last repeat may run past the target: 3 bars into 4 gives starts at 0 and 3 and an
        // end at 6.
        for (Tick start = 0; start < targetLength; start += length)
            newSlots.push_back ({static_cast<std::uint8_t> (group), id, start});
    };

    for (int group = 0; group < groupCount; ++group)
        if (loopedPattern[group] != 0)
            tile (group, loopedPattern[group], loopedLength[group]);

    tile (pattern->groupIndex, patternId, patternLength);
    sortSlots (newSlots);

    // The new slots are measured on a copy, so the stored sequence stays intact for the comparison
    // below.
    Sequence candidate = *sequence;
    candidate.patternSlots = newSlots;
    // Rounds a partial bar up, and the result is limited to the int range before it is narrowed.
    // In the 3 into 4 example this gives 4, and the bars needed by the slots raise it to 6.
    const Tick targetBars = targetLength / barTicks + (targetLength % barTicks != 0 ? 1 : 0);
    const int newBars = std::max (static_cast<int> (std::min<Tick> (targetBars, std::numeric_limits<int>::max())),
                                  patterns.barsNeededBySequence (candidate));

    // Looping again changes nothing: the sequence from the example now has 6 bars, which again
    // gives starts at 0 and 3, so the revision holds.
    if (newBars == sequence->bars && newSlots == sequence->patternSlots)
        return true;

    sequence->bars = newBars;
    sequence->patternSlots = std::move (newSlots);
    change();
    return true;
}

//==============================================================================
const Sequence* SequencerSequenceEngine::findSequence (int sequenceNumber) const noexcept
{
    if (! isValidSequenceNumber (sequenceNumber))
        return nullptr;

    // Searches by stored number because positions follow the order of adding and numbering may
    // have gaps.
    for (const auto& sequence : sequences_)
        if (sequence.sequenceNumber == sequenceNumber)
            return &sequence;

    return nullptr;
}

bool SequencerSequenceEngine::containsSequence (int sequenceNumber) const noexcept
{
    return findSequence (sequenceNumber) != nullptr;
}

int SequencerSequenceEngine::sequenceCount() const noexcept
{
    return static_cast<int> (sequences_.size());
}

int SequencerSequenceEngine::sequenceNumberAt (int index) const noexcept
{
    // The index is a position in the store, not a sequence number, and the 0 returned outside the
    // range is not a valid number.
    if (index < 0 || index >= sequenceCount())
        return 0;

    return sequences_[static_cast<std::size_t> (index)].sequenceNumber;
}

Tick SequencerSequenceEngine::sequenceLengthTicks (const SequencerPatternEngine& patterns,
                                                   int sequenceNumber) const noexcept
{
    const auto* sequence = findSequence (sequenceNumber);

    if (sequence == nullptr)
        return 0;

    // The stored bars may lag behind the slots, as setGroupStartPattern does not raise them, so
    // the need is worked out afresh here.
    const int bars = std::max (sequence->bars, patterns.barsNeededBySequence (*sequence));
    return ticksForBars (bars, sequence->barTicks());
}

//==============================================================================
Sequence* SequencerSequenceEngine::findMutableSequence (int sequenceNumber) noexcept
{
    // Shares the const lookup. Dropping const is sound because this member function is itself
    // non-const and the sequences are not const objects.
    return const_cast<Sequence*> (findSequence (sequenceNumber));
}

int SequencerSequenceEngine::lowestFreeNumber() const noexcept
{
    // With 1, 2 and 4 in use this returns 3.
    for (int number = minSequenceNumber; number <= maxSequenceNumber; ++number)
        if (! containsSequence (number))
            return number;

    return 0;
}

} // namespace qo::sequencer
