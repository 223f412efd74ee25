#pragma once

#include "audio/waveform/WaveformPeak.h"

#include <juce_core/juce_core.h>

#include <functional>

/*
    The waveform fallback for files the shared JUCE format manager cannot scan
    (AAC in ".m4a", for example): decodes the first audio stream with
    `FfmpegAudioDecoder`, keeps only min/max buckets of 512 frames while it
    decodes (never the audio itself), and reduces them to the requested number
    of base peaks. A waveform from this path therefore has at most one peak per
    512 frames, and it reports neither sample rate nor channel count.

    Runs on the calling thread (a waveform preview pool thread); keeps no state.
*/
namespace qo::audio
{

struct FfmpegPeakResult
{
    WaveformPeakLevel peaks;       // the base peaks; empty on failure
    juce::String error;            // empty on success; "cancelled" when the cancel test stopped it
    juce::int64 framesDecoded = 0; // frames read to the end of the stream; 0 when it stopped early
    int nonZeroPeaks = 0;          // peaks whose min or max magnitude exceeds 1e-6
};

inline constexpr int fallbackBucketFrames = 512;

/**
    Decodes the file into at most max(1, targetPeakCount) base peaks. The
    cancel test (may be empty) is read before every decoded block and every
    2048 frames; when it returns true the result is the error "cancelled".
*/
FfmpegPeakResult decodePeaksWithFfmpeg (const juce::File& file, int targetPeakCount,
                                        const std::function<bool()>& cancelTest);

/**
    Reduces raw buckets to min(R, max(1, targetPeakCount)) peaks: peak i
    merges buckets i*R/P up to max(that + 1, (i+1)*R/P), so remainders are
    spread over the whole file instead of piling up at its end.
*/
WaveformPeakLevel reduceRawPeakBuckets (const WaveformPeakLevel& rawBuckets, int targetPeakCount);

} // namespace qo::audio
