/*
 * Turns selected timeline items into the ids and the single tick range of a bounce, and words the
 * label of its drag. Ids go into sets, so a pad clip reached both directly and through its pattern
 * clip counts once.
 */
#include "desktop/timeline/drags/TimelineBounceSelection.h"

#include "desktop/timeline/selection/TimelineSelection.h"

#include <algorithm>

namespace qo::desktop
{

std::optional<TimelineBounceSelection> makeTimelineBounceSelection (const std::vector<SelectedTimelineItem>& selection,
                                                                    const TimelineBounceItemLookup& lookup)
{
    using Item = SelectedTimelineItem;
    TimelineBounceSelection bounce;
    bool hasRange = false;

    for (const auto& item : effectiveTimelineSelection (selection))
    {
        switch (item.kind)
        {
        case Item::sequenceBlock:
            bounce.sequenceBlockIds.insert (item.sequenceBlockId);
            break;
        case Item::patternClip:
            // Without this lookup a pattern clip adds no ids but can still widen the range.
            if (lookup.padClipsOfPatternClip != nullptr)
                for (const auto id : lookup.padClipsOfPatternClip (item))
                    bounce.padClipIds.insert (id);
            break;
        case Item::padClip:
            bounce.padClipIds.insert (item.padClipId);
            break;
        case Item::audioClip:
            bounce.audioClipIds.insert (item.audioClipId);
            break;
        case Item::midiClip:
            bounce.midiClipIds.insert (item.midiClipId);
            break;
        default:
            // A kind this program does not know adds neither ids nor range.
            continue;
        }

        const auto range = lookup.tickRange != nullptr ? lookup.tickRange (item) : std::nullopt;

        // The item's ids are already in the sets and stay there; it only leaves the range alone.
        if (! range.has_value())
            continue;

        // The first range is taken as it is, since a minimum against the initial 0 would pull the
        // start to the song's beginning. Ranges 400 to 800 and 1600 to 2000 give 400 to 2000.
        bounce.startTick = hasRange ? std::min (bounce.startTick, range->first) : range->first;
        bounce.endTick = hasRange ? std::max (bounce.endTick, range->second) : range->second;
        hasRange = true;
    }

    if (! hasRange || bounce.startTick >= bounce.endTick)
        return std::nullopt;

    return bounce;
}

juce::String timelineBounceDragLabel (int effectiveItemCount)
{
    if (effectiveItemCount == 1)
        return "BOUNCE";

    return "BOUNCE " + juce::String (effectiveItemCount) + " CLIPS";
}

} // namespace qo::desktop
