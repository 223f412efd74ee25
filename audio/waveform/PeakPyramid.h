#pragma once

#include "audio/waveform/WaveformPeak.h"

#include <juce_core/juce_core.h>

#include <functional>

/*
    The peak pyramid of one audio file: a base level of min/max peaks, one per
    equal share of the file's frames, and coarser levels made by halving until
    a single peak remains (2048 base peaks give 12 levels, 512000 give 20).

    `WaveformPreviewModel::createPeakPyramid` builds it from a file, scanning
    a reader of `openAudioFile` (the formats of the shared format manager) and
    falling back to FFmpeg for other formats; the pieces below are its steps. All run on the caller's thread (a waveform
    preview pool thread) and keep no state. An empty cancel test never cancels.
*/
namespace qo::audio
{

using PeakCancelTest = std::function<bool()>;

struct PeakPyramidGenerationResult
{
    std::vector<WaveformPeakLevel> levels; // finest first; empty when no peaks were produced
    juce::String error;                    // empty on success and on cancellation
    juce::int64 totalFrames = 0;           // reader length, or frames decoded by the fallback
    double sampleRate = 0.0;               // 0 when the fallback produced the peaks or no reader opened
    int numChannels = 0;                   // 0 when the fallback produced the peaks or no reader opened
    bool cancelled = false;
    bool refused = false; // the file was refused as damaged or unsafe (error says why); no fallback tries it
};

/** Frames read per block by the sequential scan. */
inline constexpr int sequentialScanBlockFrames = 32768;

/**
    One sequential pass through the file's reader from `openAudioFile`. Frame f
    of a file of L frames lands in base peak f * B / L, where B is the target
    clamped to 1..L, so every peak covers floor(L / B) or ceil(L / B) frames.
    Peaks are clamped to -1..1; a file shorter than the target gets one peak per frame.
*/
PeakPyramidGenerationResult scanPeaksSequentially (const juce::File& file, int targetPeakCount,
                                                   const PeakCancelTest& cancelTest);

/** [base, halves of base, ..., one peak]; an empty base gives no levels. */
std::vector<WaveformPeakLevel> buildPeakPyramid (WaveformPeakLevel basePeaks);

/**
    Turns a file into a peak pyramid on the calling thread: the shared JUCE
    format manager's sequential scan first, then the FFmpeg fallback when
    the scan yields no peaks. "file missing" when the path is not a file.
    (`WaveformPreviewModel::createPeakPyramid` is this.)
*/
PeakPyramidGenerationResult generatePeakPyramid (const juce::File& file, int targetPeakCount,
                                                 const PeakCancelTest& cancelTest);

} // namespace qo::audio
