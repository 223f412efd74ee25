#pragma once

#include "sequencer/Pattern.h"
#include "sequencer/Sequence.h"

#include <cstdint>
#include <map>

namespace qo::sequencer
{
class SequencerPatternEngine;
class SequencerSequenceEngine;
} // namespace qo::sequencer

namespace qo::desktop
{

/*
    Copies of the engine's patterns and sequences, kept to find out after the
    fact whether a sequencer change touched them and to name what it changed.
    A copy holds every field the comparison and the step names read (settings,
    phrases with their events, slots), so the stores may change freely after.
    Message thread, like the stores.
*/

/** Every pattern of the store by id, ascending. */
using PatternSummaries = std::map<std::uint64_t, sequencer::Pattern>;
/** Every sequence of the store by number, ascending. */
using SequenceSummaries = std::map<std::uint8_t, sequencer::Sequence>;

PatternSummaries summarizePatterns (const sequencer::SequencerPatternEngine& patterns);
SequenceSummaries summarizeSequences (const sequencer::SequencerSequenceEngine& sequences);

/** Every setting equal (names exactly, case included) and the phrases equal position by
    position: id, pad, probability and their events field by field. */
bool samePattern (const sequencer::Pattern& a, const sequencer::Pattern& b);
/** The same ids with equal patterns. */
bool samePatterns (const PatternSummaries& a, const PatternSummaries& b);
/** Equal length and equal position by position in group, pattern and start. */
bool sameSequenceSlots (const sequencer::Sequence& a, const sequencer::Sequence& b);
/** Number, name, bars, signature and slots equal and the tempos within 0.001 BPM. */
bool sameSequence (const sequencer::Sequence& a, const sequencer::Sequence& b);
/** The same numbers with equal sequences. */
bool sameSequences (const SequenceSummaries& a, const SequenceSummaries& b);

} // namespace qo::desktop
