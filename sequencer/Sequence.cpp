#include "sequencer/Sequence.h"

namespace qo::sequencer
{

Tick Sequence::barTicks() const noexcept
{
    return barTicksForSignature (signatureNumerator, signatureDenominator);
}

} // namespace qo::sequencer
