#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <vector>

/*
    The mono analysis signal of an audio file: its first two channels mixed,
    decimated to a rate near 11025 Hz, up to a time limit. Tempo and key
    estimation of pad samples and the timeline's audio-to-MIDI extraction read
    files through it.

    `loadAnalysisSignal` keeps no state and runs on the caller's thread (the
    session's job thread, the extraction pool); never call it on the audio
    thread, it opens and decodes a file. Pass an atomic flag to be able to
    cancel a long read from another thread.
*/
namespace qo::audio
{

struct AnalysisSignal
{
    std::vector<float> samples;   // mono, decimated; empty on failure
    double sampleRate = 0.0;      // file rate / decimation factor
    double analyzedSeconds = 0.0; // frames read / file rate
    double totalSeconds = 0.0;    // whole file length / file rate
    float peak = 0.0f;            // largest magnitude in samples
    juce::String error;           // empty on success
};

/** Rate the analysis signal is decimated towards. */
inline constexpr double analysisTargetSampleRate = 11025.0;

/**
    Most samples one analysis signal may hold (2 GiB of floats). A file whose
    decimated length would exceed it is refused before anything is allocated,
    so a header announcing an absurd length cannot exhaust memory.
*/
inline constexpr std::size_t maxAnalysisSignalSamples = (std::size_t{2} << 30) / sizeof (float);

/**
    Reads up to `maxSeconds` of the file (the whole file when maxSeconds is not
    above 0 or not finite) into a mono signal. Only the first two channels are
    mixed (their mean); every decimation-th frame is kept, counted from the
    start of the file, without an anti-alias filter. Failures are reported in
    `error` with the numeric fields that were known by then.
    `cancelFlag` may be null; it is read before opening and before each block.
*/
AnalysisSignal loadAnalysisSignal (const juce::File& file, const std::atomic<bool>* cancelFlag, double maxSeconds);

} // namespace qo::audio
