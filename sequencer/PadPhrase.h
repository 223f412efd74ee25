#pragma once

#include "sequencer/PhraseEvent.h"

#include <cstdint>
#include <vector>

namespace qo::sequencer
{

/**
    The events one pad plays in a pattern, with the pad row's probability.

    A pattern holds at most one phrase per pad. The events are kept sorted by
    (startTick, eventId). A phrase without events and with probability 0
    carries nothing; the pattern store removes such phrases after edits.
*/
struct PadPhrase
{
    std::uint64_t phraseId = 0;
    /** A pad of the pattern's group, 0..127. */
    std::uint8_t globalPadIndex = 0;
    /** The pad row's probability ("PAD PROP"), 0..99. */
    std::int32_t probabilityPercent = 0;
    std::vector<PhraseEvent> events;

    bool operator== (const PadPhrase&) const = default;
};

/** Only a phrase with events on a real pad can be heard. */
bool phraseCanPlay (const PadPhrase& phrase) noexcept;

} // namespace qo::sequencer
