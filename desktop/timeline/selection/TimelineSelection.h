#pragma once

#include "desktop/timeline/selection/SelectedTimelineItem.h"

#include <vector>

namespace qo::desktop
{

/**
    The track area's selection: an ordered list of items without repeats
    (by the identity rule) and without kind 0, and one primary item, the one
    pressed last, on which the resize edges and the clip menu act.

    Every change goes through `set`; each operation answers whether the list
    or the primary item changed, and the track area then tells its
    `onSelectionChanged` and repaints. Message thread.
*/
class TimelineSelection
{
public:
    const std::vector<SelectedTimelineItem>& getItems() const noexcept { return items; }
    const SelectedTimelineItem& getPrimary() const noexcept { return primary; }
    bool isEmpty() const noexcept { return items.empty(); }
    bool contains (const SelectedTimelineItem& item) const noexcept { return isItemSelected (items, item); }

    /** The store: the list in order less kind 0 and repeats; the primary item is the requested
        one when it is among the kept items, else the first kept item (none for none). */
    bool set (const std::vector<SelectedTimelineItem>& list, const SelectedTimelineItem& requestedPrimary);
    /** `set` with the list's first item as the primary item. */
    bool selectItems (const std::vector<SelectedTimelineItem>& list);
    /** Nothing selected and no primary item; true when something was selected. */
    bool clear();
    /** A selected item leaves (the rest stays, its first item becomes primary); any other item
        (not kind 0) is appended and becomes primary. */
    bool toggle (const SelectedTimelineItem& item);

private:
    std::vector<SelectedTimelineItem> items;
    SelectedTimelineItem primary;
};

/** The list without redundant members, in order: no kind 0, no repeats, no pattern or pad clip
    whose sequence block is listed, no pad clip whose pattern clip is listed. What the
    selection-wide edits and the move act on. Linear in the list's length. */
std::vector<SelectedTimelineItem> effectiveTimelineSelection (const std::vector<SelectedTimelineItem>& items);

} // namespace qo::desktop
