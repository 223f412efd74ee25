#pragma once

#include "audio/analysis/AnalysisSignal.h"
#include "sequencer/ArrangementAudioRecords.h"

#include <atomic>
#include <cstdint>

/*
    What the melody, chord and drum detectors of audio-to-MIDI extraction
    share: measures over a sample range of the analysis signal, the one-pole
    band filter, the mapping from analysed seconds to clip ticks and the
    velocity curve.

    The analysis signal is the clip's region as `audio::loadAnalysisSignal`
    reads it (mono, near 11025 Hz). Its "audio duration" is totalSeconds when
    that is above 0, else analyzedSeconds: the clip's audio is spread linearly
    over the clip's timeline length, whatever its tempo or stretch.

    Pure functions of their arguments; any thread (the extraction's worker).
    Every rounding takes halves away from zero.
*/
namespace qo::runtime
{

/** The caller's cancel flag (may be null) is set; read without ordering, as a hint to stop. */
inline bool isExtractionCancelled (const std::atomic<bool>* cancelFlag) noexcept
{
    return cancelFlag != nullptr && cancelFlag->load (std::memory_order_relaxed);
}

/** totalSeconds when above 0, else analyzedSeconds. */
double clipAudioDuration (const audio::AnalysisSignal& signal) noexcept;

// Measures over the samples [from, to). Each is 0 when the range is empty, starts before the
// first sample or reaches past the last.

/** Root mean square. */
double rmsBetween (const audio::AnalysisSignal& signal, std::int64_t from, std::int64_t to) noexcept;
/** Largest absolute sample. */
double peakBetween (const audio::AnalysisSignal& signal, std::int64_t from, std::int64_t to) noexcept;
/** Root of the summed squared steps x[i] - x[i-1] over i in (from, to), divided by to - from - 1;
    0 for a single sample. A measure of brightness. */
double differenceRmsBetween (const audio::AnalysisSignal& signal, std::int64_t from, std::int64_t to) noexcept;
/** Root mean square of a one-pole low-pass at `cutoffHz` started at 0 on `from`; 0 also without a
    rate or cutoff above 0. */
double lowPassRmsBetween (const audio::AnalysisSignal& signal, std::int64_t from, std::int64_t to,
                          double cutoffHz) noexcept;
/** Sign changes between neighbours (0 counts as positive) divided by to - from - 1; 0 for a single
    sample. */
double zeroCrossingRateBetween (const audio::AnalysisSignal& signal, std::int64_t from, std::int64_t to) noexcept;

/**
    A copy run through a one-pole high-pass at `lowCutHz` and then a one-pole
    low-pass at `highCutHz` (either skipped when not above 0), clamped to -1..1,
    with its new peak; the rate, durations and error stay. No samples and peak 0
    when the input has no samples or no rate.
*/
audio::AnalysisSignal bandLimitAnalysisBuffer (const audio::AnalysisSignal& signal, double lowCutHz, double highCutHz);

/** round(L x clamp(seconds / duration, 0, 1)) with L the clip's timelineLengthTicks; 0 when the
    duration or L is not above 0. */
std::int64_t secondsToClipTicks (double seconds, const sequencer::AudioClip& clip,
                                 const audio::AnalysisSignal& signal) noexcept;

/** round(clamp(0.55 a + 0.45 b, 0, 1) x 82 + 45): 45 for silence, 127 at full strength. */
std::int32_t extractionVelocity (double a, double b) noexcept;

} // namespace qo::runtime
