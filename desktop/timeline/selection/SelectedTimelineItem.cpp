/*
 * Builds timeline selections and decides when two of them mean the same item. The factories fill
 * in the fields for one kind, identity() reduces them to the part that tells items apart, and both
 * isSameItem and the lookup in isItemSelected rest on that.
 */
#include "desktop/timeline/selection/SelectedTimelineItem.h"

#include <algorithm>
#include <functional>

namespace qo::desktop
{

bool SelectedTimelineItem::isSameItem (const SelectedTimelineItem& other) const noexcept
{
    // A kind this program does not know names nothing to compare.
    if (kind < none || kind > midiClip)
        return false;

    // Two items of kind `none` compare equal, as both reduce to the same identity.
    return identity() == other.identity();
}

SelectedTimelineItem::Identity SelectedTimelineItem::identity() const noexcept
{
    // Clips with their own id ignore the stored start tick, so a moved audio clip stays the same
    // item; a pattern clip is told apart by block, pattern and start. A kind added to the accepted
    // range without a case here would have all its items compare equal.
    switch (kind)
    {
    case sequenceBlock:
        return {kind, sequenceBlockId, 0, 0};
    case patternClip:
        return {kind, sequenceBlockId, patternId, startTick};
    case padClip:
        return {kind, padClipId, 0, 0};
    case audioClip:
        return {kind, audioClipId, 0, 0};
    case midiClip:
        return {kind, midiClipId, 0, 0};
    default:
        return {kind, 0, 0, 0};
    }
}

std::size_t SelectedTimelineItem::IdentityHash::operator() (const Identity& identity) const noexcept
{
    const auto& [itemKind, first, second, start] = identity;
    auto seed = std::hash<std::uint64_t>{}(first);
    const auto mix = [&seed] (std::uint64_t value)
    { seed ^= std::hash<std::uint64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix (second);
    mix (static_cast<std::uint64_t> (start));
    // The kind is hashed too, since pad clip 5 and audio clip 5 agree in the other three fields.
    mix (static_cast<std::uint64_t> (itemKind));
    return seed;
}

SelectedTimelineItem SelectedTimelineItem::makeSequenceBlock (std::uint64_t blockId) noexcept
{
    SelectedTimelineItem item;
    item.kind = sequenceBlock;
    item.sequenceBlockId = blockId;
    return item;
}

SelectedTimelineItem SelectedTimelineItem::makePatternClip (std::uint64_t blockId, std::uint64_t patternId,
                                                            sequencer::Tick startTick) noexcept
{
    SelectedTimelineItem item;
    item.kind = patternClip;
    item.sequenceBlockId = blockId;
    item.patternId = patternId;
    item.startTick = startTick;
    return item;
}

SelectedTimelineItem SelectedTimelineItem::makePadClip (std::uint64_t blockId, std::uint64_t patternId,
                                                        sequencer::Tick startTick, std::uint64_t padClipId) noexcept
{
    auto item = makePatternClip (blockId, patternId, startTick);
    // Must follow makePatternClip, which sets its own kind. Block, pattern and start are kept as
    // data but play no part in comparing pad clips.
    item.kind = padClip;
    item.padClipId = padClipId;
    return item;
}

SelectedTimelineItem SelectedTimelineItem::makeAudioClip (sequencer::Tick startTick, std::uint64_t audioClipId) noexcept
{
    SelectedTimelineItem item;
    item.kind = audioClip;
    item.startTick = startTick;
    item.audioClipId = audioClipId;
    return item;
}

SelectedTimelineItem SelectedTimelineItem::makeMidiClip (sequencer::Tick startTick, std::uint64_t midiClipId) noexcept
{
    SelectedTimelineItem item;
    item.kind = midiClip;
    item.startTick = startTick;
    item.midiClipId = midiClipId;
    return item;
}

bool isItemSelected (const std::vector<SelectedTimelineItem>& items, const SelectedTimelineItem& item) noexcept
{
    // Matching by identity finds a held pad, audio or MIDI clip even when its stored start tick
    // differs from the item's.
    return std::any_of (items.begin(), items.end(),
                        [&item] (const SelectedTimelineItem& held) { return held.isSameItem (item); });
}

} // namespace qo::desktop
