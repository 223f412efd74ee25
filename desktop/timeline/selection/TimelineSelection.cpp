/*
 * Keeps the picked timeline items as an ordered list plus one primary item, and reduces such a
 * list to the items an edit has to act on. Selecting and toggling build a candidate list and hand
 * it to `set`, which filters it, picks the primary item and reports whether anything changed;
 * `clear` empties both directly. The reduction is a free function that works on just the list it
 * is given.
 */
#include "desktop/timeline/selection/TimelineSelection.h"

#include <set>
#include <tuple>
#include <unordered_set>

#include <algorithm>

namespace qo::desktop
{

bool TimelineSelection::set (const std::vector<SelectedTimelineItem>& list,
                             const SelectedTimelineItem& requestedPrimary)
{
    std::vector<SelectedTimelineItem> kept;
    kept.reserve (list.size());

    for (const auto& item : list)
        if (item.kind != SelectedTimelineItem::none && ! isItemSelected (kept, item))
            kept.push_back (item);

    auto newPrimary = kept.empty() ? SelectedTimelineItem{} : kept.front();

    for (const auto& item : kept)
        if (item.isSameItem (requestedPrimary))
            newPrimary = item;

    // Compared position by position, so the same items in another order count as a change.
    const auto sameList =
        kept.size() == items.size() &&
        std::equal (kept.begin(), kept.end(), items.begin(),
                    [] (const SelectedTimelineItem& a, const SelectedTimelineItem& b) { return a.isSameItem (b); });
    const auto changed = ! sameList || ! newPrimary.isSameItem (primary);

    // Stored even when the answer is false: identity ignores a pad clip's start tick, so an equal
    // item may still carry newer field values.
    items = std::move (kept);
    primary = newPrimary;
    return changed;
}

bool TimelineSelection::selectItems (const std::vector<SelectedTimelineItem>& list)
{
    return set (list, list.empty() ? SelectedTimelineItem{} : list.front());
}

bool TimelineSelection::clear()
{
    const auto hadSomething = ! items.empty() || primary.kind != SelectedTimelineItem::none;
    items.clear();
    primary = {};
    return hadSomething;
}

bool TimelineSelection::toggle (const SelectedTimelineItem& item)
{
    if (item.kind == SelectedTimelineItem::none)
        return false;

    if (contains (item))
    {
        std::vector<SelectedTimelineItem> rest;

        for (const auto& held : items)
            if (! held.isSameItem (item))
                rest.push_back (held);

        if (rest.empty())
            return clear();

        return selectItems (rest);
    }

    auto longer = items;
    longer.push_back (item);
    return set (longer, item);
}

std::vector<SelectedTimelineItem> effectiveTimelineSelection (const std::vector<SelectedTimelineItem>& items)
{
    using Item = SelectedTimelineItem;
    std::unordered_set<std::uint64_t> blocks;
    std::set<std::tuple<std::uint64_t, std::uint64_t, sequencer::Tick>> patternClips;

    // All blocks and pattern clips are gathered before anything is dropped, so a clip listed ahead
    // of its block is still recognised as redundant.
    for (const auto& item : items)
    {
        if (item.kind == Item::sequenceBlock)
            blocks.insert (item.sequenceBlockId);
        else if (item.kind == Item::patternClip)
            patternClips.emplace (item.sequenceBlockId, item.patternId, item.startTick);
    }

    std::vector<SelectedTimelineItem> kept;
    std::unordered_set<Item::Identity, Item::IdentityHash> seen;

    for (const auto& item : items)
    {
        if (item.kind == Item::none || ! seen.insert (item.identity()).second)
            continue;

        if ((item.kind == Item::patternClip || item.kind == Item::padClip) && item.sequenceBlockId != 0 &&
            blocks.count (item.sequenceBlockId) > 0)
            continue;

        // All three values must match: a pattern clip of block 3, pattern 5, tick 960 covers that
        // block and pattern's pad clips picked at tick 960, but not one at 1920.
        if (item.kind == Item::padClip &&
            patternClips.count ({item.sequenceBlockId, item.patternId, item.startTick}) > 0)
            continue;

        kept.push_back (item);
    }

    return kept;
}

} // namespace qo::desktop
