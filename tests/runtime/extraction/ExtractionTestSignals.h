#pragma once

#include "audio/analysis/AnalysisSignal.h"
#include "sequencer/ArrangementAudioRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

/*
    Small synthetic analysis signals for the extraction detectors: silence of a
    length, sines and decaying bursts laid into it, and the signal and clip
    records the detectors take. The signal is what `audio::loadAnalysisSignal`
    would give for these samples (its whole length read), so every expected note
    follows from the detectors' formulas.
*/
namespace qo::runtime::test
{

inline std::vector<float> silenceOf (double seconds, double rate)
{
    return std::vector<float> (static_cast<std::size_t> (std::llround (seconds * rate)), 0.0f);
}

inline double frequencyOfKey (double key)
{
    return 440.0 * std::pow (2.0, (key - 69.0) / 12.0);
}

/** Adds amplitude x sin(2 pi f t) over [start, start + seconds), t counted from the sine's start. */
inline void addSine (std::vector<float>& samples, double rate, double frequency, double startSeconds, double seconds,
                     double amplitude)
{
    const auto first = static_cast<std::size_t> (std::llround (startSeconds * rate));
    const auto count = static_cast<std::size_t> (std::llround (seconds * rate));

    for (std::size_t i = 0; i < count && first + i < samples.size(); ++i)
        samples[first + i] += static_cast<float> (
            amplitude * std::sin (2.0 * std::numbers::pi * frequency * static_cast<double> (i) / rate));
}

/** The signal of these samples at the rate, read whole. */
inline audio::AnalysisSignal signalOf (std::vector<float> samples, double rate)
{
    audio::AnalysisSignal signal;
    signal.sampleRate = rate;
    signal.totalSeconds = static_cast<double> (samples.size()) / rate;
    signal.analyzedSeconds = signal.totalSeconds;

    for (const auto sample : samples)
        signal.peak = std::max (signal.peak, std::abs (sample));

    signal.samples = std::move (samples);
    return signal;
}

/** A clip whose timeline length is `lengthTicks`; the detectors read nothing else of it. */
inline sequencer::AudioClip clipOfTicks (std::int64_t lengthTicks)
{
    sequencer::AudioClip clip;
    clip.timelineLengthTicks = lengthTicks;
    return clip;
}

} // namespace qo::runtime::test
