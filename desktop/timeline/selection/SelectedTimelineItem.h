#pragma once

#include "sequencer/TickRules.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

namespace qo::desktop
{

/**
    One item of the song timeline the user can pick: a sequence block in the
    band, a pattern clip on a collapsed group's row (all pad clips of one block
    from one pattern starting on one tick), a pad clip on a pad row, an audio
    clip or a MIDI clip. A plain value; which fields mean something depends on
    the kind, the others stay 0.

    Two items are the same item by `isSameItem`, never by comparing every
    field: a pattern clip by its block, pattern and start; the other kinds by
    their own id. Message thread.
*/
struct SelectedTimelineItem
{
    enum Kind : std::int32_t
    {
        none = 0,
        sequenceBlock = 1,
        patternClip = 2,
        padClip = 3,
        audioClip = 4,
        midiClip = 5,
    };

    std::int32_t kind = none;
    std::uint64_t sequenceBlockId = 0;
    std::uint64_t patternId = 0;
    /** The item's start when it was picked (kinds 2 to 5). */
    sequencer::Tick startTick = 0;
    std::uint64_t padClipId = 0;
    std::uint64_t audioClipId = 0;
    std::uint64_t midiClipId = 0;

    /** The identity rule: equal kinds and, by kind, equal block id; block, pattern and start;
        pad clip id; audio clip id; MIDI clip id. Two items of kind 0 are the same; an item of a
        kind this program does not know is none other. */
    bool isSameItem (const SelectedTimelineItem& other) const noexcept;

    /** What the identity rule compares: the kind, then the kind's fields (0 for the rest), so
        that items can be kept in ordered sets by identity. */
    using Identity = std::tuple<std::int32_t, std::uint64_t, std::uint64_t, sequencer::Tick>;
    Identity identity() const noexcept;

    /** Hashes an identity, so thousands of items are found each at once in unordered containers. */
    struct IdentityHash
    {
        std::size_t operator() (const Identity& identity) const noexcept;
    };

    static SelectedTimelineItem makeSequenceBlock (std::uint64_t blockId) noexcept;
    static SelectedTimelineItem makePatternClip (std::uint64_t blockId, std::uint64_t patternId,
                                                 sequencer::Tick startTick) noexcept;
    static SelectedTimelineItem makePadClip (std::uint64_t blockId, std::uint64_t patternId, sequencer::Tick startTick,
                                             std::uint64_t padClipId) noexcept;
    static SelectedTimelineItem makeAudioClip (sequencer::Tick startTick, std::uint64_t audioClipId) noexcept;
    static SelectedTimelineItem makeMidiClip (sequencer::Tick startTick, std::uint64_t midiClipId) noexcept;
};

/** Whether the list holds the same item. */
bool isItemSelected (const std::vector<SelectedTimelineItem>& items, const SelectedTimelineItem& item) noexcept;

} // namespace qo::desktop
