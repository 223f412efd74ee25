#pragma once

#include "tests/audio/support/FloatWavFile.h"
#include "tests/support/TestHome.h"

#include <functional>

/*
    WAV files for the pad settings tests, written with JUCE's WAV writer (32-bit
    float, so every value reads back exactly) into the test program's temporary
    home.
*/
namespace qo::test
{

/** Value of a channel at a frame. */
using PadSampleSignal = std::function<float (int channel, int frame)>;

inline juce::File padSampleFolder()
{
    const auto folder = juce::File (juce::String (temporaryHome().string())).getChildFile ("pad-samples");
    folder.createDirectory();
    return folder;
}

inline juce::File writePadSampleWav (const juce::String& name, int channels, int frames, double sampleRate,
                                     const PadSampleSignal& signal)
{
    return writeFloatWav (padSampleFolder().getChildFile (name), channels, frames, sampleRate, signal);
}

/** Constant 0.5 on every channel: no edge is ever quiet. */
inline PadSampleSignal loudConstant()
{
    return [] (int, int) { return 0.5f; };
}

/** Digital silence: every edge is quiet. */
inline PadSampleSignal silence()
{
    return [] (int, int) { return 0.0f; };
}

/** A loud staircase that tells channels apart: channel c at frame f is 0.5 + c / 16 + f / 2^20. */
inline PadSampleSignal staircase()
{
    return [] (int channel, int frame)
    { return 0.5f + static_cast<float> (channel) / 16.0f + static_cast<float> (frame) / 1048576.0f; };
}

} // namespace qo::test
