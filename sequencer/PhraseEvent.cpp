/*
 * Keeps events ordered by start tick, with the id breaking ties so that unstable std::sort still
 * gives one result.
 */
#include "sequencer/PhraseEvent.h"

#include <algorithm>

namespace qo::sequencer
{

bool phraseEventLess (const PhraseEvent& a, const PhraseEvent& b) noexcept
{
    if (a.startTick != b.startTick)
        return a.startTick < b.startTick;

    return a.eventId < b.eventId;
}

void sortPhraseEvents (std::vector<PhraseEvent>& events)
{
    std::sort (events.begin(), events.end(), phraseEventLess);
}

} // namespace qo::sequencer
