#pragma once

#include "audio/analysis/AnalysisSignal.h"

/*
    Tempo of an analysis signal from the onset novelty of its frame energies.

    The frame energies' rises form a novelty curve; every whole-frame lag of a
    beat between 60 and 200 BPM is scored by the curve's autocorrelation at the
    lag, twice the lag and half the lag, with a bonus for tempos that fit a
    power-of-two number of beats into the signal (loops cut to whole bars).
    That score favours half tempo, so the beat is then taken as the fastest
    metrical level related to the winner (a third, half, two thirds ... three
    times its lag) whose pulse repeats nearly as well as the strongest one.
    Its period is finally refined between frames from the autocorrelation
    peaks at its multiples in a novelty of eight times finer hop, because the
    hop of about 23 ms alone would put a steady 120 BPM loop at 118.4.
    The confidence compares the winner with the best lag of an unrelated
    pulse.

    Stateless; runs on the caller's thread (the session's job thread).
*/
namespace qo::audio
{

struct TempoEstimate
{
    double bpm = 0.0;        // 60..200, one decimal
    float confidence = 0.0f; // 0..1
    bool valid = false;      // false: no clear pulse; bpm and confidence are then 0
};

/** Slowest and fastest tempo the estimator reports. */
inline constexpr double minEstimatedBpm = 60.0;
inline constexpr double maxEstimatedBpm = 200.0;

/**
    No tempo for signals shorter than 1 second or 2048 samples, quieter than a
    peak of 0.0001, without rising energy or without a pulse that stands out.
*/
TempoEstimate estimateTempo (const AnalysisSignal& signal);

} // namespace qo::audio
