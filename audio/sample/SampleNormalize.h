#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    Peak normalisation of a region of a sample, written as a new temporary
    32-bit float WAV of the whole sample in which only the region changed.

    The caller tells three outcomes apart: ok and changed (store outputFile,
    which it then owns), ok and not changed (the region is silent or already
    at the target; nothing was written), and not ok (message says why, no
    file is left behind). Streams in two passes with one 16384-frame buffer.
    Any thread but the audio thread; the session runs it on its job thread.
*/
namespace qo::audio
{

struct SampleNormalizeResult
{
    bool ok = false;
    bool changed = false;
    juce::File outputFile;
    double sampleRate = 0.0;
    int numChannels = 0;
    std::int64_t numSamples = 0;
    double durationSeconds = 0.0;
    /** Highest absolute sample value of the region; 0 until measured. */
    float peak = 0.0f;
    /** target / peak; 1 when no gain was computed. */
    float gain = 1.0f;
    juce::String message;
};

/**
    Scales the region [start, end) (each clamped to [0, length]) so that its
    highest absolute sample reaches targetPeak, limiting every scaled sample
    to [-targetPeak, targetPeak]. Frames outside the region are copied
    unchanged. targetPeak must be finite and above 0.
*/
SampleNormalizeResult writeNormalizedSample (const juce::File& source, std::int64_t start, std::int64_t end,
                                             float targetPeak);

} // namespace qo::audio
