#pragma once

#include "runtime/TimelineBounceRenderRequest.h"
#include "runtime/render/TimelineRenderRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>

namespace qo::sequencer
{
class SequencerArrangement;
}

/*
    Which song timeline items a render tool renders: every item over a song
    render's range, a stem's pads and tracks over it, or the items a bounce or
    stem separation names by id. An item of start s and length l overlaps
    [start, end) when s < end and start < s + l; an item of no length never
    does. Message thread (the arrangement is the live engine's).
*/
namespace qo::desktop
{

/** Adds every sequence block, pad clip, audio clip and MIDI clip overlapping the request's range. */
void selectTimelineItemsInRange (runtime::TimelineExportRenderRequest& request,
                                 const sequencer::SequencerArrangement& arrangement);

/** Adds the pad clips of the listed pads (0..127) and the audio clips on the lanes playing on the
    listed audio tracks that overlap the range; never a sequence block nor a MIDI clip. */
void selectStemItemsInRange (runtime::TimelineExportRenderRequest& request, const std::set<int>& globalPadIndices,
                             const std::set<std::uint64_t>& audioTrackIds,
                             const sequencer::SequencerArrangement& arrangement);

/**
    The items named by "sequenceBlockIds", "padClipIds", "audioClipIds" and "midiClipIds" (each
    an optional id array) and the range from their earliest start to their latest end, gaps
    included. Refuses, in this order, a selection naming nothing, the first unknown id (blocks,
    then pad, audio and MIDI clips, each in ascending order: "Unknown audioClipId 999") and an
    empty range ("Selected clips have no renderable range").
*/
runtime::TimelineBounceRenderRequest parseTimelineBounceRequest (const juce::var& arguments,
                                                                 const sequencer::SequencerArrangement& arrangement);

} // namespace qo::desktop
