#pragma once

#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace qo::desktop
{

/** One row of a strip's insert list, built by the host from the channel's chain in order. */
struct InsertSlotView
{
    juce::String displayName;
    bool bypassed = false;
    /** Empty for rows that only show a name: those can be opened and removed, not dragged. */
    std::string effectId;

    bool operator== (const InsertSlotView&) const = default;
};

/** An insert being dragged between strips: where it comes from and what it is. */
struct InsertDragPayload
{
    runtime::MixerInsertTarget sourceTarget;
    std::string effectId;
    juce::String name;
    int sourceIndex = -1;

    /** A non-empty effect id and a source slot of 0 or more. */
    bool isUsable() const noexcept { return ! effectId.empty() && sourceIndex >= 0; }
};

/** The payload type every insert drag description carries. */
inline constexpr const char* insertDragPayloadType = "vi-vidiza.insert-effect";

/** The drag description of a slot of a channel: an object whose properties name the target, the
    effect id, the display name and the slot. It never leaves the process as text. */
juce::var makeInsertDragDescription (const runtime::MixerInsertTarget& target, const InsertSlotView& slot,
                                     int slotIndex);

/** The payload of a description, or nothing for any other drag (other payload type, unknown
    target kind, group 0, audio track 0). The result may still be unusable (see `isUsable`). */
std::optional<InsertDragPayload> parseInsertDragPayload (const juce::var& description);

} // namespace qo::desktop
