/*
 * Turns a press with the LISTEN tool into a request that says what to play and from which tick,
 * and hands it to the host's callback. pressListen finds the item, makeListenRequest describes it,
 * and `listening` stays set until releaseListen clears it. The mouse code reads that flag to
 * ignore drags and calls releaseListen first on a button release.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>

namespace qo::desktop
{

// The LISTEN tool's side in the track area: the request a press makes and the release that ends
// it. Drags between the two do nothing. Message thread.

std::optional<TimelineListenRequest> TimelineTrackArea::makeListenRequest (const SelectedTimelineItem& item,
                                                                           juce::Point<int> point) const
{
    if (engine == nullptr)
        return std::nullopt;

    TimelineListenRequest request;
    auto tick = tickAtPoint (point, true);

    // The range end is exclusive, so the last tick allowed is one before it: with a range of 960
    // to 1920, a point at tick 2000 starts at 1919.
    if (const auto range = getItemTickRange (item); range.has_value() && range->first < range->second)
        tick = std::clamp (tick, range->first, range->second - 1);

    request.startTick = std::max<sequencer::Tick> (0, tick);

    // Skips id 0 and ids already in the list, so a pad clip named twice is requested once.
    const auto addPadClip = [&request] (std::uint64_t id)
    {
        auto& ids = request.padClipIds;

        if (id != 0 && std::find (ids.begin(), ids.end(), id) == ids.end())
            ids.push_back (id);
    };

    switch (item.kind)
    {
    case SelectedTimelineItem::sequenceBlock:
        if (const auto* block = engine->getArrangement().findSequenceBlock (item.sequenceBlockId))
            for (const auto id : block->padClipIds)
                addPadClip (id);
        break;

    case SelectedTimelineItem::patternClip:
        for (const auto id : padClipsOfPatternClip (item))
            addPadClip (id);
        break;

    case SelectedTimelineItem::padClip:
        addPadClip (item.padClipId);
        break;

    case SelectedTimelineItem::audioClip:
        if (item.audioClipId == 0)
            return std::nullopt;

        request.mode = TimelineListenRequest::audioClip;
        request.audioClipId = item.audioClipId;
        return request;

    case SelectedTimelineItem::midiClip:
        if (item.midiClipId == 0)
            return std::nullopt;

        request.mode = TimelineListenRequest::midiClip;
        request.midiClipId = item.midiClipId;
        return request;

    default:
        return std::nullopt;
    }

    // A sequence block that is not found also ends here, because it added no ids.
    if (request.padClipIds.empty())
        return std::nullopt;

    request.mode = TimelineListenRequest::padClips;
    return request;
}

void TimelineTrackArea::pressListen (juce::Point<int> point)
{
    const auto item = findItemAt (point);

    if (! item.has_value())
        return;

    if (auto request = makeListenRequest (*item, point))
    {
        // Set even when no callback is installed, so the release is still consumed.
        listening = true;

        if (onListenRequest != nullptr)
            onListenRequest (*request);
    }
}

bool TimelineTrackArea::releaseListen()
{
    if (! listening)
        return false;

    // Cleared before the callback, so a nested or repeated call returns false and sends no second
    // stop.
    listening = false;

    if (onListenStop != nullptr)
        onListenStop();

    return true;
}

} // namespace qo::desktop
