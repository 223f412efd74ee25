/*
 * Tells whether a phrase can sound: it needs events and a valid pad.
 */
#include "sequencer/PadPhrase.h"

#include "sequencer/TickRules.h"

namespace qo::sequencer
{

bool phraseCanPlay (const PadPhrase& phrase) noexcept
{
    return ! phrase.events.empty() && isValidGlobalPadIndex (phrase.globalPadIndex);
}

} // namespace qo::sequencer
