#pragma once

#include "audio/waveform/PeakCache.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/*
    "Waveform peak cache write": writes the base peaks of one finished decode
    to the cache (`writePeakCache`) on the process-wide cache-write pool, whose
    single thread makes it the only writer and pruner of the cache folders.

    The job holds the producing load's cancel flag weakly: a load that was
    superseded or reset before the write started or finished writes nothing.
*/
namespace qo::audio
{

class PeakCacheWriteJob final : public juce::ThreadPoolJob
{
public:
    PeakCacheWriteJob (PeakCacheKey key, WaveformPeakLevel basePeaks, PeakCacheLocation location,
                       std::weak_ptr<std::atomic<bool>> cancelFlag);

    JobStatus runJob() override;

private:
    PeakCacheKey key;
    WaveformPeakLevel basePeaks;
    PeakCacheLocation location;
    std::weak_ptr<std::atomic<bool>> cancelFlag;
};

} // namespace qo::audio
