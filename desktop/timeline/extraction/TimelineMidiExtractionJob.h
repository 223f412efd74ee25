#pragma once

#include "runtime/extraction/TimelineAudioMidiExtractionRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace qo::desktop
{

/** The analysis a job runs: the source and the run's cancel flag in, the result out. Any thread. */
using TimelineMidiExtractionAnalysis = std::function<runtime::TimelineAudioMidiExtractionAnalysisResult (
    const runtime::TimelineAudioMidiExtractionSource&, const std::atomic<bool>*)>;

/** Where a job's result goes, on the message thread: the job's serial, the source it analysed
    and the result. The one who runs the jobs checks in it that it still exists. */
using TimelineMidiExtractionDelivery =
    std::function<void (std::uint64_t serial, const runtime::TimelineAudioMidiExtractionSource&,
                        const runtime::TimelineAudioMidiExtractionAnalysisResult&)>;

/**
    One clip's analysis on the track area's pool thread ("Timeline MIDI extraction"). It reads
    only its copy of the source, the clip's file and the run's cancel flag, then posts the
    result to the message thread, where the delivery hands it to the track area while the area
    still exists; the serial lets the area drop the result of an older run.

    Made on the message thread and handed to the pool, which deletes it when it ends.
*/
class TimelineMidiExtractionJob final : public juce::ThreadPoolJob
{
public:
    TimelineMidiExtractionJob (TimelineMidiExtractionDelivery delivery, std::uint64_t serial,
                               runtime::TimelineAudioMidiExtractionSource source,
                               std::shared_ptr<std::atomic<bool>> cancelFlag, TimelineMidiExtractionAnalysis analysis);

    /** Pool thread. */
    JobStatus runJob() override;

private:
    /** Called on the message thread only: the pool thread just copies it into the posted call. */
    const TimelineMidiExtractionDelivery delivery;
    const std::uint64_t serial;
    const runtime::TimelineAudioMidiExtractionSource source;
    const std::shared_ptr<std::atomic<bool>> cancelFlag;
    const TimelineMidiExtractionAnalysis analysis;
};

} // namespace qo::desktop
