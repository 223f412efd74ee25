/*
 * Converts the sequence store to a JSON section and back. Writing goes through one routine that
 * feeds an output object, and the tree version merely runs that routine with a tree builder.
 * Reading builds a fresh list, drops the entries that fail a test, and replaces the stored list at
 * the end. Slots are measured against the pattern store passed in, so that store must be filled
 * before readJson is called.
 */
#include "sequencer/SequencerSequenceEngine.h"

#include "sequencer/JsonOutput.h"
#include "sequencer/SequencerJsonValues.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>

/*
    The "SequenceEngine" section of the stored sequencer state: writing the
    sequence store out and reading it back, checking every pattern slot
    against the pattern store read just before. Message thread, like the store.
*/
namespace qo::sequencer
{

namespace
{
    /**
        The kept slots of one group as start -> end; they never overlap, so a
        new slot only needs comparing with its neighbours, which keeps reading
        a document with many slots fast.
    */
    using GroupSpans = std::map<Tick, Tick>;

    // Checks two neighbours at most. With 0..4 and 8..12 kept, a span 4..8 fits: the next one
    // starts at 8, not below the end, and the previous one ends at 4, not above the start. A span
    // 3..5 fails because the previous one ends at 4.
    bool overlapsKept (const GroupSpans& spans, Tick start, Tick end)
    {
        const auto next = spans.lower_bound (start);

        if (next != spans.end() && next->first < end)
            return true;

        return next != spans.begin() && std::prev (next)->second > start;
    }

    /** The valid slots of a sequence object, in document order, first come first kept. */
    std::vector<SequencePatternSlot> readSlots (const juce::var& sequenceObject, const SequencerPatternEngine& patterns,
                                                Tick barTicks)
    {
        std::vector<SequencePatternSlot> slots;
        // One span map per group, since slots in different lanes may sound at the same time.
        std::array<GroupSpans, groupCount> kept;

        for (const auto* slotObject : objectElements (sequenceObject, "patternSlots"))
        {
            const int group = static_cast<std::uint8_t> (readSmallIntProperty (*slotObject, "groupIndex", 255));
            const auto patternId = readUInt64Property (*slotObject, "patternId", 0);
            // The value is read unsigned, so a negative start can only come out of this cast; the
            // test below then drops the slot.
            const auto start = static_cast<Tick> (readUInt64Property (*slotObject, "startTick", 0));

            if (! isValidGroupIndex (group) || start < 0 || start % barTicks != 0)
                continue;

            const auto* pattern = patterns.findPattern (patternId);

            if (pattern == nullptr || pattern->groupIndex != group)
                continue;

            const Tick length = patternLengthTicks (pattern->bars, barTicks);
            auto& spans = kept[static_cast<std::size_t> (group)];

            // The tests run left to right: the end is checked before start + length is formed for
            // the overlap test.
            if (length <= 0 || ! slotEndIsRepresentable (start, length, barTicks) ||
                overlapsKept (spans, start, start + length))
                continue;

            // Recorded once all tests are passed, so a dropped slot does not block a later one.
            spans.emplace (start, start + length);
            slots.push_back ({static_cast<std::uint8_t> (group), patternId, start});
        }

        // Sorted after the loop because document order decides which of two overlapping slots is
        // kept.
        std::sort (slots.begin(), slots.end(), patternSlotLess);
        return slots;
    }
} // namespace

//==============================================================================
juce::var SequencerSequenceEngine::writeJson() const
{
    JsonTreeOutput out;
    writeJson (out);
    return out.result();
}

void SequencerSequenceEngine::writeJson (JsonOutput& out) const
{
    out.beginObject();
    out.key ("sequences");
    out.beginArray();

    // The member names written here have to match those that readJson and readSlots ask for; a
    // renamed key would be read back as its default.
    for (const auto& sequence : sequences_)
    {
        out.beginObject();
        out.intMember ("sequenceNumber", static_cast<int> (sequence.sequenceNumber));
        out.textMember ("name", sequence.name);
        out.intMember ("bars", sequence.bars);
        out.numberMember ("tempoBpm", sequence.tempoBpm);
        out.intMember ("signatureNumerator", sequence.signatureNumerator);
        out.intMember ("signatureDenominator", sequence.signatureDenominator);
        out.key ("patternSlots");
        out.beginArray();

        for (const auto& slot : sequence.patternSlots)
        {
            out.beginObject();
            out.intMember ("groupIndex", static_cast<int> (slot.groupIndex));
            out.idMember ("patternId", slot.patternId);
            out.tickMember ("startTick", slot.startTick);
            out.endObject();
        }

        out.endArray();
        out.endObject();
    }

    out.endArray();
    out.endObject();
}

bool SequencerSequenceEngine::readJson (const juce::var& section, const SequencerPatternEngine& patterns)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (section.getDynamicObject() == nullptr)
        return false;

    // Collected apart from the store, so the old sequences stay in place until the whole section
    // has been read.
    std::vector<Sequence> readSequences;
    // Indexed directly by sequence number, hence one element more than the highest number; element
    // 0 stays unused.
    std::array<bool, maxSequenceNumber + 1> numberTaken{};

    for (const auto* sequenceObject : objectElements (section, "sequences"))
    {
        Sequence sequence;
        const int number = static_cast<std::uint8_t> (readSmallIntProperty (*sequenceObject, "sequenceNumber", 0));
        sequence.name = readTextProperty (*sequenceObject, "name");
        // A missing count reads as 2 and a count of 0 becomes 1. The slots may raise the result
        // again further down.
        sequence.bars = std::clamp (readSmallIntProperty (*sequenceObject, "bars", 2), 1, maxPatternBars);
        sequence.tempoBpm = readDoubleProperty (*sequenceObject, "tempoBpm", 120.0);
        sequence.signatureNumerator = readSmallIntProperty (*sequenceObject, "signatureNumerator", 4);
        sequence.signatureDenominator = readSmallIntProperty (*sequenceObject, "signatureDenominator", 4);

        // The number is validated first because it indexes numberTaken at the end of the
        // condition. Of two valid entries with the same number the earlier one is kept.
        if (! isValidSequenceNumber (number) || ! isValidSequenceTempo (sequence.tempoBpm) ||
            ! isValidTimeSignature (sequence.signatureNumerator, sequence.signatureDenominator) ||
            numberTaken[static_cast<std::size_t> (number)])
            continue;

        // Marked after the tests, so an invalid entry does not use up its number for a later valid
        // one.
        numberTaken[static_cast<std::size_t> (number)] = true;
        sequence.sequenceNumber = static_cast<std::uint8_t> (number);
        // Comes after the signature test, because readSlots divides by the bar ticks.
        sequence.patternSlots = readSlots (*sequenceObject, patterns, sequence.barTicks());
        sequence.bars = std::max (sequence.bars, patterns.barsNeededBySequence (sequence));
        readSequences.push_back (std::move (sequence));
    }

    // Ends the life of pointers into the old list. The revision goes on counting and is not reset.
    sequences_ = std::move (readSequences);
    change();
    return true;
}

} // namespace qo::sequencer
