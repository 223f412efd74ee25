#include "desktop/timeline/gestures/TimelineGestureStates.h"

#include <functional>

namespace qo::desktop
{

TimelineItemKey TimelineItemKey::of (const SelectedTimelineItem& item) noexcept
{
    using Item = SelectedTimelineItem;

    switch (item.kind)
    {
    case Item::sequenceBlock:
        return {item.kind, item.sequenceBlockId, 0, 0};
    case Item::patternClip:
        return {item.kind, item.sequenceBlockId, item.patternId, item.startTick};
    case Item::padClip:
        return {item.kind, item.padClipId, 0, 0};
    case Item::audioClip:
        return {item.kind, item.audioClipId, 0, 0};
    case Item::midiClip:
        return {item.kind, item.midiClipId, 0, 0};
    default:
        return {};
    }
}

std::size_t TimelineItemKeyHash::operator() (const TimelineItemKey& key) const noexcept
{
    auto seed = std::hash<std::uint64_t>{}(key.first);
    const auto mix = [&seed] (std::uint64_t value)
    { seed ^= std::hash<std::uint64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix (key.second);
    mix (static_cast<std::uint64_t> (key.start));
    mix (static_cast<std::uint64_t> (key.kind));
    return seed;
}

const TimelineMoveEntry* TimelineMoveState::find (const SelectedTimelineItem& item) const
{
    const auto found = entryOf.find (TimelineItemKey::of (item));
    return found == entryOf.end() ? nullptr : &entries[found->second];
}

} // namespace qo::desktop
