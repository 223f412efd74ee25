/*
 * Maps timeline items to ticks and pixels and back again, and passes selection changes on.
 * getItemTickRange picks the live preview or the stored position, getItemBounds finds the row and
 * turns that range into a rectangle, and the rectangle search tests those bounds. Point hits go
 * the other way, from the row under the point to its clips, using display spans directly instead
 * of getItemBounds. Lookups share the arrangement index and give no result without an engine. A
 * pattern clip is not stored as one object but is derived from the pad clips that share its block,
 * pattern and start tick.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/painting/AudioClipPainter.h"
#include "desktop/timeline/painting/TimelineClipBodyPainter.h"
#include "desktop/timeline/rows/TimelineRowStack.h"

#include <algorithm>

namespace qo::desktop
{

// Items: the span each is drawn at, its tick range and bounds, the hit tests that find it
// under a point or a rectangle, and the selection store.

namespace
{
    using Item = SelectedTimelineItem;

    // Carries the clip id besides the block, pattern and start, so two pad clips of one pattern
    // stay separate items.
    Item padClipItem (const sequencer::PadClip& clip)
    {
        return Item::makePadClip (clip.sequenceBlockId, clip.sourcePatternId, clip.timelineStartTick, clip.clipId);
    }

    // Leaves out the clip id on purpose: every pad clip with the same block, pattern and start
    // tick yields the same item, which stands for them all.
    Item patternClipItem (const sequencer::PadClip& clip)
    {
        return Item::makePatternClip (clip.sequenceBlockId, clip.sourcePatternId, clip.timelineStartTick);
    }

    /** A pad or MIDI clip's {start, length, source start} as stored; none without length. */
    template <typename Clip> std::optional<std::array<sequencer::Tick, 3>> storedClipSpan (const Clip& clip)
    {
        if (clip.timelineLengthTicks <= 0)
            return std::nullopt;

        return std::array<sequencer::Tick, 3>{clip.timelineStartTick, clip.timelineLengthTicks, clip.sourceStartTick};
    }

    /** Whether x lies in [left, left + width) and y in [top + inset, bottom - inset). */
    bool hitsBox (juce::Point<int> point, int left, int width, juce::Rectangle<int> row, int inset)
    {
        // The right and bottom edges are exclusive, so neighbours do not both claim a pixel. A box
        // at 100 with width 50 ends at x 149, and x 150 belongs to the box that starts there.
        return point.x >= left && point.x < left + width && point.y >= row.getY() + inset &&
               point.y < row.getBottom() - inset;
    }
} // namespace

AudioClipDisplaySpan TimelineTrackArea::getAudioClipDisplaySpan (const sequencer::AudioClip& clip) const
{
    // Begins with the clip's own span and overrides it at most once. A job that has announced a
    // positive length wins over a bend; a job without one leaves the bend preview free to apply.
    auto span = AudioClipDisplaySpan::ofClip (clip);

    // A running job shows the range it announced, a bend its preview, both over the whole
    // source the clip plays now.
    if (const auto job = pendingAudioJobs.find (clip.audioClipId);
        job != pendingAudioJobs.end() && job->second.lengthTicks > 0)
    {
        // The layout span is set along with the visible one, so the content is laid out over the
        // whole shown range and not over the old one.
        span.startTick = span.layoutStartTick = job->second.startTick;
        span.lengthTicks = span.layoutLengthTicks = job->second.lengthTicks;
    }
    else if (bendState.active && bendState.item.audioClipId == clip.audioClipId && bendPreviewLengthTicks() > 0)
    {
        span.startTick = span.layoutStartTick = bendState.clipStart;
        span.lengthTicks = span.layoutLengthTicks = bendPreviewLengthTicks();
    }

    return span;
}

std::optional<std::array<sequencer::Tick, 3>>
TimelineTrackArea::getPadClipDisplayRange (const sequencer::PadClip& clip) const
{
    // Stored values only. Resize and move previews are applied in getItemTickRange, so callers
    // that use this directly, such as findLaneItemAt, work with the position before the drag.
    return storedClipSpan (clip);
}

std::optional<std::array<sequencer::Tick, 3>>
TimelineTrackArea::getMidiClipDisplaySpan (const sequencer::MidiClip& clip) const
{
    return storedClipSpan (clip);
}

std::optional<std::pair<sequencer::Tick, sequencer::Tick>>
TimelineTrackArea::getItemTickRange (const SelectedTimelineItem& item) const
{
    // The order of precedence is resize, then move, then the stored position. Results are start
    // and exclusive end, not start and length.
    if (engine == nullptr)
        return std::nullopt;

    // The previews of a resize and a move in progress; the arrangement changes on release.
    if (resizeState.isActive() && item.isSameItem (resizeState.item) &&
        resizeState.currentStart < resizeState.currentEnd)
        return std::pair (resizeState.currentStart, resizeState.currentEnd);

    // A zero delta falls through to the stored range. Otherwise the range comes from the entry
    // recorded for the move: start 960, length 480 and delta 240 give 1200 to 1680.
    if (moveState.active && moveState.tickDelta != 0)
        if (const auto* entry = moveState.find (item); entry != nullptr && entry->length > 0)
            return std::pair (entry->start + moveState.tickDelta, entry->start + moveState.tickDelta + entry->length);

    const auto& items = getArrangementIndex();
    // The saturating add keeps the end of a very late or long item from wrapping round to before
    // its start.
    const auto span = [] (sequencer::Tick start, sequencer::Tick length)
    { return std::pair (start, sequencer::saturatingAddTicks (start, length)); };

    switch (item.kind)
    {
    case Item::sequenceBlock:
        if (const auto* block = items.findSequenceBlock (item.sequenceBlockId))
            return span (block->timelineStartTick, block->timelineLengthTicks);
        break;

    case Item::patternClip:
    {
        // The range is the hull of all the pad clips in the pattern clip. Clips at 0 to 960 and
        // 480 to 1920 give 0 to 1920. No clips, or a hull without length, give no range.
        std::optional<std::pair<sequencer::Tick, sequencer::Tick>> covered;

        for (const auto* clip : items.padClipsOfPatternClip (item.sequenceBlockId, item.patternId, item.startTick))
        {
            const auto range = span (clip->timelineStartTick, clip->timelineLengthTicks);
            covered = covered.has_value()
                          ? std::pair (std::min (covered->first, range.first), std::max (covered->second, range.second))
                          : range;
        }

        if (covered.has_value() && covered->first < covered->second)
            return covered;

        break;
    }

    case Item::padClip:
        if (const auto* clip = items.findPadClip (item.padClipId))
            return span (clip->timelineStartTick, clip->timelineLengthTicks);
        break;

    case Item::audioClip:
        if (const auto* clip = items.findAudioClip (item.audioClipId))
        {
            // Goes through the display span, so a running job or a bend shows up here as well.
            const auto shown = getAudioClipDisplaySpan (*clip);
            return span (shown.startTick, shown.lengthTicks);
        }
        break;

    case Item::midiClip:
        if (const auto* clip = items.findMidiClip (item.midiClipId))
            return span (clip->timelineStartTick, clip->timelineLengthTicks);
        break;

    default:
        break;
    }

    return std::nullopt;
}

// Unlike getItemTickRange this ignores resize and move previews, so it gives the start from before
// the drag. Audio clips still report the start that a running job or a bend shows.
std::optional<sequencer::Tick> TimelineTrackArea::getItemStartTick (const SelectedTimelineItem& item) const
{
    if (engine == nullptr)
        return std::nullopt;

    const auto& items = getArrangementIndex();

    switch (item.kind)
    {
    case Item::sequenceBlock:
        if (const auto* block = items.findSequenceBlock (item.sequenceBlockId))
            return block->timelineStartTick;
        break;
    case Item::patternClip:
        // The start tick is part of a pattern clip's key, so it only needs confirming that pad
        // clips exist under that key.
        if (! items.padClipsOfPatternClip (item.sequenceBlockId, item.patternId, item.startTick).empty())
            return item.startTick;
        break;
    case Item::padClip:
        if (const auto* clip = items.findPadClip (item.padClipId))
            return clip->timelineStartTick;
        break;
    case Item::audioClip:
        if (const auto* clip = items.findAudioClip (item.audioClipId))
            return getAudioClipDisplaySpan (*clip).startTick;
        break;
    case Item::midiClip:
        if (const auto* clip = items.findMidiClip (item.midiClipId))
            return clip->timelineStartTick;
        break;
    default:
        break;
    }

    return std::nullopt;
}

// Returns the lane bounds of the first row that matches. When none does, the index passed on is
// rows.size(), one past the last row, so rowBoundsInLanes has to cope with that value.
std::optional<juce::Rectangle<int>>
TimelineTrackArea::findRowBounds (const std::function<bool (const TimelineRow&)>& matches) const
{
    const auto found = std::find_if (rows.begin(), rows.end(), matches);
    return rowBoundsInLanes (rows, static_cast<int> (found - rows.begin()), getLanesViewport(), view.scrollY);
}

std::optional<juce::Rectangle<int>> TimelineTrackArea::getItemBounds (const SelectedTimelineItem& item) const
{
    // Starting from the tick range makes the bounds follow a resize or move in progress. No range
    // means no bounds.
    const auto range = getItemTickRange (item);

    if (! range.has_value())
        return std::nullopt;

    const auto& items = getArrangementIndex();
    const auto barTicks = getBarTicks();
    const auto length = range->second - range->first;

    if (item.kind == Item::sequenceBlock)
    {
        const auto band = getRegions().band;

        if (band.getWidth() <= 0 || band.getHeight() == 0)
            return std::nullopt;

        // Blocks sit in the band above the lanes, inset by 6 at top and bottom: a band 40 high
        // gives a box 28 high. The width is kept to at least 8 so that a short block stays visible
        // at low zoom.
        return juce::Rectangle<int> (tickToX (band, range->first), band.getY() + 6, std::max (8, ticksToWidth (length)),
                                     band.getHeight() - 12);
    }

    // A range was found, so the item's clips are in the index.
    if (item.kind == Item::audioClip)
    {
        const auto* clip = items.findAudioClip (item.audioClipId);
        const auto row = findRowBounds (
            [clip] (const TimelineRow& candidate)
            {
                // Lane id 0 stands for no lane, so it is ruled out before comparing; otherwise a
                // clip without a lane would match the first row without one.
                return candidate.kind == TimelineRowKind::audioTrack && candidate.audioLaneId != 0 &&
                       candidate.audioLaneId == clip->audioLaneId;
            });

        if (! row.has_value())
            return std::nullopt;

        auto shown = getAudioClipDisplaySpan (*clip);
        // Only the visible start and length take the previewed range. The layout span stays as the
        // display span gave it, so dragging an edge trims the view of the content and does not
        // stretch it.
        shown.startTick = range->first;
        shown.lengthTicks = length;
        return audioClipBounds (view, barTicks, getLanesViewport(), *row, shown);
    }

    // The other kinds lie on one row over their tick range.
    std::function<bool (const TimelineRow&)> onItsRow;

    switch (item.kind)
    {
    case Item::midiClip:
        // The matcher captures the id by value, so it does not depend on the clip pointer when the
        // rows are searched later.
        onItsRow = [trackId = items.findMidiClip (item.midiClipId)->audioTrackId] (const TimelineRow& candidate)
        { return candidate.kind == TimelineRowKind::instrumentTrack && candidate.trackId == trackId; };
        break;

    case Item::padClip:
        onItsRow = [pad = items.findPadClip (item.padClipId)->globalPadIndex] (const TimelineRow& candidate)
        { return candidate.kind == TimelineRowKind::padTrack && candidate.padTrackId.toGlobalPadIndex() == pad; };
        break;

    case Item::patternClip:
    {
        // The first pad clip decides the group for the whole pattern clip.
        const auto pad =
            items.padClipsOfPatternClip (item.sequenceBlockId, item.patternId, item.startTick).front()->globalPadIndex;

        if (pad >= 128)
            return std::nullopt;

        // Pads come in groups of 16 and group ids start at 1. Pad 37 gives 37 / 16 = 2, plus 1, so
        // group 3; the last accepted pad, 127, gives group 8.
        const auto group = static_cast<std::uint16_t> (pad / 16 + 1);

        // An expanded group shows the pattern clip's pad clips on its pad rows instead.
        if (isGroupExpanded (group))
            return std::nullopt;

        onItsRow = [group] (const TimelineRow& candidate)
        { return candidate.kind == TimelineRowKind::groupHeader && candidate.groupId == group; };
        break;
    }

    default:
        return std::nullopt;
    }

    const auto row = findRowBounds (onItsRow);

    if (! row.has_value())
        return std::nullopt;

    return rowClipBounds (view, barTicks, getLanesViewport(), *row, range->first, length);
}

// Finds the row first, then goes through its clips from last to first, so where clips overlap the
// later one in the index order is hit. Minimum widths keep clips that are only a pixel or two wide
// within reach of the pointer.
std::optional<SelectedTimelineItem> TimelineTrackArea::findLaneItemAt (juce::Point<int> point) const
{
    if (engine == nullptr)
        return std::nullopt;

    const auto hit = findRowAt (point);

    if (! hit.has_value())
        return std::nullopt;

    const auto& row = rows[static_cast<std::size_t> (hit->index)];
    const auto& items = getArrangementIndex();
    const auto lanes = getLanesViewport();

    switch (row.kind)
    {
    case TimelineRowKind::instrumentTrack:
    {
        const auto& clips = items.midiClipsOfTrack (row.trackId);

        for (auto clip = clips.rbegin(); clip != clips.rend(); ++clip)
        {
            const auto shown = getMidiClipDisplaySpan (**clip);

            if (shown.has_value() &&
                hitsBox (point, tickToX (lanes, (*shown)[0]), std::max (8, ticksToWidth ((*shown)[1])), hit->bounds, 3))
                return Item::makeMidiClip ((*clip)->timelineStartTick, (*clip)->midiClipId);
        }

        return std::nullopt;
    }

    case TimelineRowKind::audioTrack:
    {
        const auto& clips = items.audioClipsOfLane (row.audioLaneId);

        // The lane test is part of the loop condition, so a row without a lane never yields a
        // clip.
        for (auto clip = clips.rbegin(); row.audioLaneId != 0 && clip != clips.rend(); ++clip)
        {
            const auto shown = getAudioClipDisplaySpan (**clip);

            if (hitsBox (point, tickToX (lanes, shown.startTick), std::max (10, ticksToWidth (shown.lengthTicks)),
                         hit->bounds, 4))
                return Item::makeAudioClip (shown.startTick, (*clip)->audioClipId);
        }

        return std::nullopt;
    }

    case TimelineRowKind::groupHeader:
    case TimelineRowKind::padTrack:
    {
        // An expanded group shows its clips on its pad rows.
        if (row.kind == TimelineRowKind::groupHeader && isGroupExpanded (row.groupId))
            return std::nullopt;

        // Pad rows and collapsed group headers share this loop. The same pad clip becomes a single
        // pad clip item on a pad row and the whole pattern clip on a group header.
        const auto& clips = rowClips (row);

        for (auto clip = clips.rbegin(); clip != clips.rend(); ++clip)
        {
            const auto shown = getPadClipDisplayRange (**clip);

            if (shown.has_value() &&
                hitsBox (point, tickToX (lanes, (*shown)[0]), std::max (8, ticksToWidth ((*shown)[1])), hit->bounds, 3))
                return row.kind == TimelineRowKind::padTrack ? padClipItem (**clip) : patternClipItem (**clip);
        }

        return std::nullopt;
    }

    default:
        return std::nullopt;
    }
}

// The band is tested before the lanes, and a point in it never falls through to them, even when no
// block is hit.
std::optional<SelectedTimelineItem> TimelineTrackArea::findItemAt (juce::Point<int> point) const
{
    if (engine == nullptr)
        return std::nullopt;

    const auto band = getRegions().band;

    if (band.contains (point))
    {
        const auto& labels = getArrangementIndex().getSequenceBlockLabels();

        // Later labels are tried first, so they win where boxes overlap. The box is at least 28
        // wide, more than the 8 used in getItemBounds, so a press just right of a very short block
        // can still hit it.
        for (auto label = labels.rbegin(); label != labels.rend(); ++label)
            if (hitsBox (point, tickToX (band, label->block->timelineStartTick),
                         std::max (ticksToWidth (label->block->timelineLengthTicks), 28), band, 6))
                return Item::makeSequenceBlock (label->block->blockId);

        return std::nullopt;
    }

    return findLaneItemAt (point);
}

// Results come in index order with the pattern clips last. An item is included as soon as its
// bounds touch the area; it need not lie wholly inside.
std::vector<SelectedTimelineItem> TimelineTrackArea::findItemsInRectangle (juce::Rectangle<int> area) const
{
    std::vector<Item> found;

    if (engine == nullptr || area.getWidth() <= 0 || area.getHeight() <= 0)
        return found;

    // Items already considered, by the identity rule, so a large song stays linear.
    std::set<Item::Identity> seen;
    const auto consider = [&] (const Item& item)
    {
        // Marking the item before its bounds are worked out also spares repeated work for misses.
        // Three pad clips of one pattern clip offer the same item three times, and only the first
        // offer computes bounds.
        if (! seen.insert (item.identity()).second)
            return;

        // Items that are not shown have no bounds and drop out here, such as the pattern clip of
        // an expanded group.
        if (const auto bounds = getItemBounds (item);
            bounds.has_value() && bounds->getWidth() > 0 && bounds->getHeight() > 0 && bounds->intersects (area))
            found.push_back (item);
    };

    const auto& items = getArrangementIndex();

    for (const auto& entry : items.getEntries())
    {
        switch (entry.kind)
        {
        case TimelineIndexEntry::sequenceBlock:
            consider (Item::makeSequenceBlock (entry.id));
            break;
        case TimelineIndexEntry::padClip:
            // The entry holds only the clip's id, while the item also needs its block and pattern,
            // hence the lookup.
            if (const auto* clip = items.findPadClip (entry.id))
                consider (padClipItem (*clip));
            break;
        case TimelineIndexEntry::audioClip:
            consider (Item::makeAudioClip (entry.start, entry.id));
            break;
        case TimelineIndexEntry::midiClip:
            consider (Item::makeMidiClip (entry.start, entry.id));
            break;
        default:
            break;
        }
    }

    // The entries list every block and clip; the pattern clips are their pad clips taken together.
    for (const auto* clip : items.getPadClips())
        consider (patternClipItem (*clip));

    return found;
}

void TimelineTrackArea::setSelection (const std::vector<SelectedTimelineItem>& items,
                                      const SelectedTimelineItem& primary)
{
    // The store is updated first and reports whether anything changed, so listeners see the new
    // selection and are not called for a repeat of the old one.
    if (selection.set (items, primary) && onSelectionChanged != nullptr)
        onSelectionChanged();
}

void TimelineTrackArea::selectItems (const std::vector<SelectedTimelineItem>& items)
{
    // The first item becomes the primary one. An empty list passes a default item and so goes
    // through the same path.
    setSelection (items, items.empty() ? SelectedTimelineItem{} : items.front());
}

void TimelineTrackArea::clearSelection()
{
    if (selection.clear() && onSelectionChanged != nullptr)
        onSelectionChanged();

    // Repaints even when nothing was selected, unlike the other selection methods here, which
    // leave repainting to their callers or listeners.
    repaint();
}

void TimelineTrackArea::toggleItemSelection (const SelectedTimelineItem& item)
{
    // Follows the same rule as setSelection: the callback runs only if the store reports a change.
    if (selection.toggle (item) && onSelectionChanged != nullptr)
        onSelectionChanged();
}

} // namespace qo::desktop
