#pragma once

#include "domain/AutomationLane.h"
#include "domain/InsertEffectState.h"

/*
    The lane setters of the automation owners (pad groups and audio tracks
    against the channel catalogue of their insert chain, pads against the pad
    catalogue), written over the owner's lane list and chain so every owner
    shares one rule.

    Each answers false and leaves `lanes` untouched on a refusal. Message
    thread, like the document.
*/
namespace qo::domain
{

/** False when the lane's parameter is not in the channel catalogue of `chain`; otherwise
    clamps its values into the parameter's range and answers `upsertAutomationLane`. */
bool setChannelAutomationLane (AutomationLaneList& lanes, const InsertChain& chain, AutomationLane lane);

/** The same against the pad catalogue of `chain`. */
bool setPadAutomationLane (AutomationLaneList& lanes, const InsertChain& chain, AutomationLane lane);

/** False, discarding `newLanes`, when it is not a valid lane list; otherwise replaces
    `lanes` with it in the given order, prunes it against the channel catalogue of
    `chain` and answers true. */
bool setChannelAutomationLanes (AutomationLaneList& lanes, const InsertChain& chain, AutomationLaneList newLanes);

/** The same against the pad catalogue of `chain`. */
bool setPadAutomationLanes (AutomationLaneList& lanes, const InsertChain& chain, AutomationLaneList newLanes);

} // namespace qo::domain
