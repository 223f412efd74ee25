#pragma once

#include "desktop/timeline/selection/SelectedTimelineItem.h"
#include "sequencer/ArrangementAudioRecords.h"
#include "sequencer/TickRules.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace qo::desktop
{

/**
    The BEND tool's drag on an audio clip: a point of the clip (the anchor) is
    dragged to another time (the target); the audio before it is squeezed or
    spread to end there, the audio after it follows unchanged. The record
    holds only the preview; the release asks the session for the job. Message
    thread.
*/
struct TimelineBendState
{
    bool active = false;
    /** The target differs from the anchor. */
    bool changed = false;
    /** The release reached the request: an undo step was opened for it. */
    bool committed = false;
    SelectedTimelineItem item;
    sequencer::Tick clipStart = 0;
    sequencer::Tick anchorTick = 0;
    sequencer::Tick targetTick = 0;
    /** Clip end minus the anchor at the press: the tail that keeps its length. */
    sequencer::Tick ticksAfterAnchor = 0;
    std::int64_t anchorSample = 0;
};

/** A bend or stretch job running for a clip: the range the clip will have when it ends, shown
    (and hit) until then, and when it was asked for. A length of 0 announces no range. */
struct TimelinePendingAudioJob
{
    sequencer::Tick startTick = 0;
    sequencer::Tick lengthTicks = 0;
    double requestedMs = 0.0;
};

/** The length the bent clip previews: 0 when no bend is active, else (target - clip start, at
    least 0) plus the ticks after the anchor. */
sequencer::Tick bendPreviewLength (const TimelineBendState& state) noexcept;

/** Where a pointer's tick may take the target: [clip start, max (clip start, timeline length -
    ticks after anchor)], so the unchanged tail never runs past the timeline's end. */
sequencer::Tick limitBendTarget (sequencer::Tick pointerTick, sequencer::Tick clipStart,
                                 sequencer::Tick ticksAfterAnchor, sequencer::Tick timelineLength) noexcept;

/** "Bend AUDIO CLIP 5 from tick 480 to 576". */
juce::String bendStepName (std::uint64_t audioClipId, sequencer::Tick anchorTick, sequencer::Tick targetTick);

/** The source sample a timeline position (in ticks, possibly between two) falls on inside the
    clip as stored, counted from the end of the source range when the clip plays reversed; none
    for a clip without timeline or source length. */
std::optional<std::int64_t> audioClipSourceSampleAt (const sequencer::AudioClip& clip, double tick) noexcept;

/** Whether a source sample lies strictly inside the clip's source range (neither edge). */
bool isStrictlyInsideSource (const sequencer::AudioClip& clip, std::int64_t sample) noexcept;

} // namespace qo::desktop
