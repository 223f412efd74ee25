/*
 * Names sequences, recognises one still in its starting state, and checks that a slot's end can be
 * counted in 32-bit bars.
 */
#include "sequencer/Sequence.h"

#include "sequencer/TempoTolerance.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

namespace qo::sequencer
{

std::string defaultSequenceName (int sequenceNumber)
{
    return "SEQUENCE " + std::to_string (sequenceNumber);
}

bool isDefaultSequence (const Sequence& sequence)
{
    constexpr int defaultBars = 2;
    constexpr double defaultTempoBpm = 120.0;

    const auto name = juce::String::fromUTF8 (sequence.name.c_str()).trim();
    const auto number = sequence.sequenceNumber == 0 ? 1 : static_cast<int> (sequence.sequenceNumber);

    return (name.isEmpty() || name == juce::String (defaultSequenceName (number))) && sequence.bars == defaultBars &&
           tempoWithinTolerance (sequence.tempoBpm, defaultTempoBpm) && sequence.signatureNumerator == 4 &&
           sequence.signatureDenominator == 4 && sequence.patternSlots.empty();
}

bool slotEndIsRepresentable (Tick startTick, Tick length, Tick barTicks) noexcept
{
    // Compares by subtraction, because startTick + length could itself overflow. The length must
    // not be negative, or the subtraction would.
    if (startTick > std::numeric_limits<Tick>::max() - length)
        return false;

    const Tick end = startTick + length;
    // Rounds up without adding to end: 385 ticks in bars of 384 give 1 + 1 = 2. barTicks must not
    // be 0.
    const Tick bars = end / barTicks + (end % barTicks != 0 ? 1 : 0);
    return bars <= std::numeric_limits<std::int32_t>::max();
}

Tick Sequence::barTicks() const noexcept
{
    return barTicksForSignature (signatureNumerator, signatureDenominator);
}

} // namespace qo::sequencer
