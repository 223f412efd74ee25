#pragma once

#include "domain/AutomationLane.h"
#include "domain/InsertEffectState.h"
#include "domain/MixState.h"
#include "domain/PadTrack.h"
#include "domain/TrackColour.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qo::domain
{

/**
    One group of 16 pads with its own channel: mix, insert chain, automation
    and colour.

    Lives in the project document and is edited only on the message thread.
    `id` is the group number inside the `PadTrackId`s of its pads; `groupIndex`
    is the 1-based number shown to the user. The pad list is open for in-place
    editing; a reference into it is invalidated by any insertion.
*/
class PadGroup
{
public:
    /** Takes the values as given, starts with no automation; checks nothing. */
    PadGroup (std::uint16_t id, std::uint16_t groupIndex, std::string name, std::vector<PadTrack> padTracks,
              MixState mix, InsertChain insertChain, TrackColour trackColour);

    std::uint16_t id() const noexcept { return id_; }
    std::uint16_t groupIndex() const noexcept { return groupIndex_; }
    const std::string& name() const noexcept { return name_; }

    const TrackColour& trackColour() const noexcept { return trackColour_; }
    bool setTrackColour (TrackColour colour) noexcept;

    const std::vector<PadTrack>& padTracks() const noexcept { return padTracks_; }
    std::vector<PadTrack>& padTracks() noexcept { return padTracks_; }

    const MixState& mix() const noexcept { return mix_; }
    /** Refused unless valid. */
    bool setMix (const MixState& mix);

    const InsertChain& insertChain() const noexcept { return insertChain_; }
    /** Replaces a valid chain and prunes the automation against the channel catalogue of the
        new chain. The project-wide limit of active inserts is the caller's check. */
    bool setInsertChain (InsertChain chain);
    /** True only when a value changed (see `qo::domain::setInsertParameter`). */
    bool setInsertParameter (std::string_view insertId, std::int32_t parameterIndex, float value);

    const AutomationLaneList& automationLanes() const noexcept { return automation_; }
    /** False for a parameter the channel does not offer; otherwise the values are clamped to
        its range and the lane upserted. */
    bool setAutomationLane (AutomationLane lane);
    /** False for an invalid lane list; otherwise replaces the list and prunes it. */
    bool setAutomationLanes (AutomationLaneList lanes);
    bool removeAutomationLane (std::string_view parameterId);

    /** Every field equal: undo snapshots compare whole documents to share identical ones. */
    bool operator== (const PadGroup&) const = default;

private:
    std::uint16_t id_ = 0;
    std::uint16_t groupIndex_ = 0;
    std::string name_;
    MixState mix_;
    InsertChain insertChain_;
    AutomationLaneList automation_;
    TrackColour trackColour_;
    std::vector<PadTrack> padTracks_;
};

} // namespace qo::domain
