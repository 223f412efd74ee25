#include "sequencer/Sequence.h"

#include <limits>

namespace qo::sequencer
{

std::string defaultSequenceName (int sequenceNumber)
{
    return "SEQUENCE " + std::to_string (sequenceNumber);
}

bool slotEndIsRepresentable (Tick startTick, Tick length, Tick barTicks) noexcept
{
    if (startTick > std::numeric_limits<Tick>::max() - length)
        return false;

    const Tick end = startTick + length;
    const Tick bars = end / barTicks + (end % barTicks != 0 ? 1 : 0);
    return bars <= std::numeric_limits<std::int32_t>::max();
}

Tick Sequence::barTicks() const noexcept
{
    return barTicksForSignature (signatureNumerator, signatureDenominator);
}

} // namespace qo::sequencer
