/*
 * Fits incoming lanes to a parameter catalogue before they reach an owner's list. The single-lane
 * setters clamp and then upsert; the whole-list setters validate, prune and then replace.
 */
#include "domain/AutomationLaneEdits.h"

#include "domain/AutomationParameterCatalogue.h"

namespace qo::domain
{

bool setChannelAutomationLane (AutomationLaneList& lanes, const InsertChain& chain, AutomationLane lane)
{
    if (! clampAutomationLaneToChannelParameters (lane, chain))
        return false;
    return upsertAutomationLane (lanes, std::move (lane));
}

bool setPadAutomationLane (AutomationLaneList& lanes, const InsertChain& chain, AutomationLane lane)
{
    if (! clampAutomationLaneToPadParameters (lane, chain))
        return false;
    return upsertAutomationLane (lanes, std::move (lane));
}

bool setChannelAutomationLanes (AutomationLaneList& lanes, const InsertChain& chain, AutomationLaneList newLanes)
{
    // Points must already be sorted and distinct, as nothing here sorts or merges them.
    if (! isValidAutomationLaneList (newLanes))
        return false;
    // Pruning works on the local copy before it replaces the list. Lanes with unknown ids vanish
    // without a refusal, so a list made only of such lanes empties the owner's list and still
    // answers true.
    pruneChannelAutomationLanes (newLanes, chain);
    lanes = std::move (newLanes);
    return true;
}

bool setPadAutomationLanes (AutomationLaneList& lanes, const InsertChain& chain, AutomationLaneList newLanes)
{
    if (! isValidAutomationLaneList (newLanes))
        return false;
    prunePadAutomationLanes (newLanes, chain);
    lanes = std::move (newLanes);
    return true;
}

} // namespace qo::domain
