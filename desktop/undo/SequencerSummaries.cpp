/*
 * Copies the engine's patterns and sequences into maps keyed by id or number and compares two such
 * maps by value. The copies stay as they were while the engine goes on changing, so a later pair
 * of maps shows whether an edit touched anything. Both map comparisons go through sameEntries(),
 * which takes the comparison for a single pattern or sequence as a parameter.
 */
#include "desktop/undo/SequencerSummaries.h"

#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "sequencer/TempoTolerance.h"

#include <cmath>

namespace qo::desktop
{

namespace
{
    /** Maps of equal size in which every key of the first is in the second with an equal value. */
    template <typename Map, typename Equal> bool sameEntries (const Map& a, const Map& b, Equal equal)
    {
        // With equal sizes and unique keys, one pass over the first map is enough. Keys {1, 2}
        // against {1, 3} pass this check but fail at key 2; without it, {1} against {1, 2} would
        // count as equal.
        if (a.size() != b.size())
            return false;

        for (const auto& [key, value] : a)
        {
            const auto other = b.find (key);

            if (other == b.end() || ! equal (value, other->second))
                return false;
        }

        return true;
    }
} // namespace

PatternSummaries summarizePatterns (const sequencer::SequencerPatternEngine& patterns)
{
    PatternSummaries summaries;

    // Stores a full copy under the pattern's id; if an id came twice, the later pattern would
    // replace the earlier one.
    for (const auto& pattern : patterns.patterns())
        summaries.insert_or_assign (pattern.patternId, pattern);

    return summaries;
}

SequenceSummaries summarizeSequences (const sequencer::SequencerSequenceEngine& sequences)
{
    SequenceSummaries summaries;

    for (const auto& sequence : sequences.sequences())
        summaries.insert_or_assign (sequence.sequenceNumber, sequence);

    return summaries;
}

bool samePattern (const sequencer::Pattern& a, const sequencer::Pattern& b)
{
    // A pattern, its phrases and its events hold nothing but the compared fields.
    return a == b;
}

bool samePatterns (const PatternSummaries& a, const PatternSummaries& b)
{
    return sameEntries (a, b, samePattern);
}

bool sameSequenceSlots (const sequencer::Sequence& a, const sequencer::Sequence& b)
{
    return a.patternSlots == b.patternSlots;
}

// Compares field by field rather than with ==, because the tempo is allowed a small tolerance. A
// field added to Sequence has to be added here too, or a change to it alone is not recorded as an
// undo step.
bool sameSequence (const sequencer::Sequence& a, const sequencer::Sequence& b)
{
    return a.sequenceNumber == b.sequenceNumber && a.name == b.name && a.bars == b.bars &&
           sequencer::tempoWithinTolerance (a.tempoBpm, b.tempoBpm) && a.signatureNumerator == b.signatureNumerator &&
           a.signatureDenominator == b.signatureDenominator && sameSequenceSlots (a, b);
}

bool sameSequences (const SequenceSummaries& a, const SequenceSummaries& b)
{
    return sameEntries (a, b, sameSequence);
}

} // namespace qo::desktop
