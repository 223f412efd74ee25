#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"

#include <juce_core/juce_core.h>

/*
    One sequence as the sequence tools answer after an edit. Key names, order
    and types are what clients read. Message thread: reads the session and the
    engine's sequence store without locks.
*/
namespace qo::desktop
{

/** {"ok", "modelGeneration", "sequenceNumber", "name", "bars", "tempoBpm" (a number),
    "signatureNumerator", "signatureDenominator", "patternSlots": [{"groupIndex" (1-based),
    "patternId", "startTick"}, ...] in the store's order}; refuses "Unknown sequenceNumber: "
    + the number when there is no such sequence. */
juce::var sequenceToJson (const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine,
                          int sequenceNumber);

} // namespace qo::desktop
