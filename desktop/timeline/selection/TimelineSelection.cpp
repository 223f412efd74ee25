#include "desktop/timeline/selection/TimelineSelection.h"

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

    const auto sameList =
        kept.size() == items.size() &&
        std::equal (kept.begin(), kept.end(), items.begin(),
                    [] (const SelectedTimelineItem& a, const SelectedTimelineItem& b) { return a.isSameItem (b); });
    const auto changed = ! sameList || ! newPrimary.isSameItem (primary);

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

} // namespace qo::desktop
