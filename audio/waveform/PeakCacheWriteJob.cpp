#include "audio/waveform/PeakCacheWriteJob.h"

namespace qo::audio
{

PeakCacheWriteJob::PeakCacheWriteJob (PeakCacheKey keyToWrite, WaveformPeakLevel peaksToWrite,
                                      PeakCacheLocation cacheLocation, std::weak_ptr<std::atomic<bool>> loadCancelFlag)
    : juce::ThreadPoolJob ("Waveform peak cache write")
    , key (std::move (keyToWrite))
    , basePeaks (std::move (peaksToWrite))
    , location (std::move (cacheLocation))
    , cancelFlag (std::move (loadCancelFlag))
{
}

juce::ThreadPoolJob::JobStatus PeakCacheWriteJob::runJob()
{
    if (const auto flag = cancelFlag.lock(); flag != nullptr && flag->load())
        return jobHasFinished;

    // A flag that no longer exists cannot ask for cancellation any more; the
    // peaks still describe the source state recorded in the key.
    writePeakCache (location, key, basePeaks,
                    [weakFlag = cancelFlag]
                    {
                        const auto flag = weakFlag.lock();
                        return flag != nullptr && flag->load();
                    });

    return jobHasFinished;
}

} // namespace qo::audio
