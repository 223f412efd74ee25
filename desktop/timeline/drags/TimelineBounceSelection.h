#pragma once

#include "desktop/timeline/selection/SelectedTimelineItem.h"
#include "sequencer/TickRules.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace qo::desktop
{

/**
    A stretch of the song and the clips inside it that are rendered together:
    what the bounce entries of the clip menu, the player's bounce commands and
    a drag of several timeline clips out of the track area hand on. The range
    runs from `startTick` (inclusive) to `endTick` (exclusive); producers give
    an optional value, absent when there is nothing to bounce. Ids are kept
    whether or not their clip still exists: the consumer skips what it cannot
    find. A plain value.
*/
struct TimelineBounceSelection
{
    sequencer::Tick startTick = 0;
    sequencer::Tick endTick = 0;
    /** Blocks taken whole (their pad clips are not listed again). */
    std::set<std::uint64_t> sequenceBlockIds;
    /** Pad clips of selected pattern clips and selected single pad clips. */
    std::set<std::uint64_t> padClipIds;
    std::set<std::uint64_t> audioClipIds;
    std::set<std::uint64_t> midiClipIds;

    bool operator== (const TimelineBounceSelection&) const = default;
};

/** What the derivation asks of the song about a selected item; the track area answers from its
    arrangement index. */
struct TimelineBounceItemLookup
{
    /** The pad clip ids of a pattern clip (kind 2). */
    std::function<std::vector<std::uint64_t> (const SelectedTimelineItem&)> padClipsOfPatternClip;
    /** The item's current range [start, end); none when it is gone. */
    std::function<std::optional<std::pair<sequencer::Tick, sequencer::Tick>> (const SelectedTimelineItem&)> tickRange;
};

/**
    The bounce selection of a track area's selection: its effective selection
    (`effectiveTimelineSelection`, so a block covers its own pattern and pad
    clips) walked in order, each item's ids added by kind and its current range
    widening one range from the earliest start to the latest end (gaps
    included). Absent when no item had a range or the range is empty. Message
    thread (the lookups read the stores).
*/
std::optional<TimelineBounceSelection> makeTimelineBounceSelection (const std::vector<SelectedTimelineItem>& selection,
                                                                    const TimelineBounceItemLookup& lookup);

/** The label of a bounce drag of that many effective items: "BOUNCE" for one, else
    "BOUNCE 4 CLIPS" and the like. */
juce::String timelineBounceDragLabel (int effectiveItemCount);

} // namespace qo::desktop
