#pragma once

#include "desktop/timeline/drags/TimelineBounceSelection.h"
#include "domain/PadTrackId.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

/*
    The drag descriptions of the song timeline: what the track area hands to
    JUCE's drag-and-drop container when timeline material is dragged out (one
    audio clip, "qostudio.timeline.audio-clip", or a bounce of several items,
    "qostudio.timeline.bounce"), and the reader of the rendered-pad drag the
    pads page writes ("qostudio.pad.timeline-render") that the timeline takes
    as a drop.

    Ticks and ids travel as decimal text, so 64-bit values survive JSON
    numbers' 53 bits; readers take numbers or texts alike, reading each value
    through its text. A description comes from anywhere in the window: a
    reader that does not recognise it answers none and the receiver tries its
    other kinds. Message thread.
*/
namespace qo::desktop
{

inline constexpr const char* timelineAudioClipDragType = "qostudio.timeline.audio-clip";
inline constexpr const char* timelineBounceDragType = "qostudio.timeline.bounce";

/** One audio clip of the song dragged out. */
struct TimelineAudioClipDrag
{
    std::uint64_t audioClipId = 0;
    juce::String label;
};

/** A bounce dragged out: the range [startTick, endTick) and the ids chosen in it, in the
    order written (ascending when the timeline writes them). */
struct TimelineBounceDrag
{
    sequencer::Tick startTick = 0;
    sequencer::Tick endTick = 0;
    std::vector<std::uint64_t> sequenceBlockIds;
    std::vector<std::uint64_t> padClipIds;
    std::vector<std::uint64_t> audioClipIds;
    std::vector<std::uint64_t> midiClipIds;
    juce::String label;

    bool operator== (const TimelineBounceDrag&) const = default;
};

/** A rendered pad dragged from the pads page onto the timeline. */
struct PadTimelineRenderDrag
{
    domain::PadTrackId padTrackId;
    juce::String label;
};

/** A pad rendered for a drop onto the timeline: the temporary WAV file (the receiver deletes
    it), the label the new clip takes, and the message of a failure. */
struct TimelinePadRenderResult
{
    bool ok = false;
    juce::File file;
    juce::String label;
    juce::String message;
};

/** "type", "audioClipId" (decimal text), "label". */
juce::var makeTimelineAudioClipDragDescription (std::uint64_t audioClipId, const juce::String& label);

/** "type", "startTick", "endTick", the four id arrays of decimal texts, "label". */
juce::var makeTimelineBounceDragDescription (const TimelineBounceDrag& drag);

/** The bounce drag of a bounce selection: its range and its ids in ascending order. */
TimelineBounceDrag makeTimelineBounceDrag (const TimelineBounceSelection& selection, const juce::String& label);

/** None unless the type matches and the id reads other than 0 (missing, empty and non-numeric
    text read 0). */
std::optional<TimelineAudioClipDrag> timelineAudioClipDragFromDescription (const juce::var& description);

/** None unless the type matches, startTick < endTick and some list holds an id; ids that read 0
    are dropped, a list that is not an array reads empty. */
std::optional<TimelineBounceDrag> timelineBounceDragFromDescription (const juce::var& description);

/** None unless the type matches and "padTrackId" is not empty. */
std::optional<PadTimelineRenderDrag> padTimelineRenderDragFromDescription (const juce::var& description);

/** A signed decimal as the readers take it: leading white space and a sign, digits up to the
    first other character (none: 0), held at the ends of the 64-bit range. */
std::int64_t readTimelineDragTick (const juce::String& text) noexcept;

} // namespace qo::desktop
