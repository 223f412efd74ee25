#include "desktop/timeline/extraction/TimelineMidiExtractionJob.h"

#include "desktop/timeline/trackarea/TimelineTrackArea.h"
#include "runtime/extraction/TimelineAudioMidiAnalysis.h"

namespace qo::desktop
{

TimelineMidiExtractionJob::TimelineMidiExtractionJob (TimelineTrackArea& areaToReport, std::uint64_t jobSerial,
                                                      runtime::TimelineAudioMidiExtractionSource sourceToAnalyse,
                                                      std::shared_ptr<std::atomic<bool>> flag,
                                                      TimelineMidiExtractionAnalysis analysisToRun)
    : juce::ThreadPoolJob ("Timeline MIDI extraction")
    , area (&areaToReport)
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

    juce::MessageManager::callAsync (
        [safe = area, jobSerial = serial, analysed = source, delivered = std::move (result)]
        {
            if (auto* target = safe.getComponent())
                target->finishAudioClipToMidiExtraction (jobSerial, analysed, delivered);
        });

    return jobHasFinished;
}

} // namespace qo::desktop
