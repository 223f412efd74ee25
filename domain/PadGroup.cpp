/*
 * Holds the channel state of a pad group and guards its edits. Mix and insert chain are stored
 * only after a validity check, and lanes are set against the chain in force at that moment. Chain
 * and lanes are therefore coupled: replacing the chain also prunes the lanes.
 */
#include "domain/PadGroup.h"

#include "domain/AutomationLaneEdits.h"
#include "domain/AutomationParameterCatalogue.h"

#include <utility>

namespace qo::domain
{

PadGroup::PadGroup (std::uint16_t id, std::uint16_t groupIndex, std::string name, std::vector<PadTrack> padTracks,
                    MixState mix, InsertChain insertChain, TrackColour trackColour)
    : id_ (id)
    , groupIndex_ (groupIndex)
    , name_ (std::move (name))
    , mix_ (mix)
    , insertChain_ (std::move (insertChain))
    , trackColour_ (trackColour)
    , padTracks_ (std::move (padTracks))
{
}

bool PadGroup::setTrackColour (TrackColour colour) noexcept
{
    trackColour_ = colour;
    return true;
}

bool PadGroup::setMix (const MixState& mix)
{
    if (! mix.isValid())
        return false;
    mix_ = mix;
    return true;
}

bool PadGroup::setInsertChain (InsertChain chain)
{
    if (! isValidInsertChain (chain))
        return false;
    insertChain_ = std::move (chain);
    // Runs after the move because it must see the new chain, and `chain` itself is already moved
    // from. Without it, lanes could remain for parameters the new chain no longer offers.
    pruneChannelAutomationLanes (automation_, insertChain_);
    return true;
}

bool PadGroup::setInsertParameter (std::string_view insertId, std::int32_t parameterIndex, float value)
{
    // The qualified name is needed: inside the class, plain `setInsertParameter` would find this
    // member instead of the free function.
    return qo::domain::setInsertParameter (insertChain_, insertId, parameterIndex, value);
}

bool PadGroup::setAutomationLane (AutomationLane lane)
{
    return setChannelAutomationLane (automation_, insertChain_, std::move (lane));
}

bool PadGroup::setAutomationLanes (AutomationLaneList lanes)
{
    return setChannelAutomationLanes (automation_, insertChain_, std::move (lanes));
}

bool PadGroup::removeAutomationLane (std::string_view parameterId)
{
    return qo::domain::removeAutomationLane (automation_, parameterId);
}

} // namespace qo::domain
