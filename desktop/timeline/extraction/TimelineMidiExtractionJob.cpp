/*
 * Runs one analysis on a pool thread and posts its outcome to the message thread. All inputs are
 * fixed at construction, and the cancel flag is the only state shared with the outside while it
 * runs.
 */
#include "desktop/timeline/extraction/TimelineMidiExtractionJob.h"

#include "runtime/extraction/TimelineAudioMidiAnalysis.h"

namespace qo::desktop
{

// An empty analysis function selects the runtime's own, so a caller can substitute another.
TimelineMidiExtractionJob::TimelineMidiExtractionJob (TimelineMidiExtractionDelivery deliveryToUse,
                                                      std::uint64_t jobSerial,
                                                      runtime::TimelineAudioMidiExtractionSource sourceToAnalyse,
                                                      std::shared_ptr<std::atomic<bool>> flag,
                                                      TimelineMidiExtractionAnalysis analysisToRun)
    : juce::ThreadPoolJob ("Timeline MIDI extraction")
    , delivery (std::move (deliveryToUse))
    , serial (jobSerial)
    , source (std::move (sourceToAnalyse))
    , cancelFlag (std::move (flag))
    , analysis (analysisToRun != nullptr ? std::move (analysisToRun)
                                         : TimelineMidiExtractionAnalysis (runtime::analyzeTimelineAudioMidiExtraction))
{
}

juce::ThreadPoolJob::JobStatus TimelineMidiExtractionJob::runJob()
{
    auto result = analysis (source, cancelFlag.get());

    // Captures copies instead of this, because the pool may delete the job before the message
    // thread runs the call. A cancelled run is posted too; the receiver has to sort it out.
    juce::MessageManager::callAsync ([deliver = delivery, jobSerial = serial, analysed = source,
                                      delivered = std::move (result)] { deliver (jobSerial, analysed, delivered); });

    return jobHasFinished;
}

} // namespace qo::desktop
