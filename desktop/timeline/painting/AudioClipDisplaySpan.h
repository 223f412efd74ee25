#pragma once

#include "sequencer/ArrangementAudioRecords.h"

#include <cstdint>

namespace qo::desktop
{

/**
    The range an audio clip is drawn, hit and measured with at this moment:
    the timeline span and source samples shown, and the span the waveform is
    laid out on. Without a gesture or job on the clip both are the clip's
    own; the clip gestures and the stretch and bend jobs replace them while
    they run. Message thread.
*/
struct AudioClipDisplaySpan
{
    sequencer::Tick startTick = 0;
    sequencer::Tick lengthTicks = 0;
    std::int64_t sourceStartSample = 0;
    std::int64_t sourceLengthSamples = 0;
    sequencer::Tick layoutStartTick = 0;
    sequencer::Tick layoutLengthTicks = 0;
    std::int64_t layoutSourceStartSample = 0;
    std::int64_t layoutSourceLengthSamples = 0;

    /** The clip as stored. */
    static AudioClipDisplaySpan ofClip (const sequencer::AudioClip& clip) noexcept
    {
        return {clip.timelineStartTick, clip.timelineLengthTicks, clip.sourceStartSample, clip.sourceLengthSamples,
                clip.timelineStartTick, clip.timelineLengthTicks, clip.sourceStartSample, clip.sourceLengthSamples};
    }
};

} // namespace qo::desktop
