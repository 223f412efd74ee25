#pragma once

#include "tests/audio/support/PadSampleTestFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

/*
    The end-to-end sound tests' signal: a 1 kHz sine burst at -12 dBFS on pad
    A1, and what a recording of it must show: one burst, as loud and as long
    as the engine renders it, silence (below -80 dBFS) around it.
*/
namespace qo::test
{

inline const float sineBurstAmplitude = std::pow (10.0f, -12.0f / 20.0f);
inline constexpr float silenceLevel = 1.0e-4f; // -80 dBFS

/** A mono 32-bit float WAV of `frames` of 1 kHz at -12 dBFS in the test's temporary home. */
inline juce::File writeSineBurstWav (const juce::String& name, int frames, double sampleRate)
{
    return writePadSampleWav (
        name, 1, frames, sampleRate,
        [sampleRate] (int, int frame)
        {
            return sineBurstAmplitude *
                   static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * frame / sampleRate));
        });
}

/** Where a channel sounds above -80 dBFS, and how loud. */
struct Burst
{
    int first = -1;
    int last = -1;
    float peak = 0.0f;
    double rms = 0.0;
    int zeroCrossings = 0;
    /** 1 ms windows between the edges that hold less than half the peak: gaps in the burst. */
    int quietWindows = 0;

    int length() const { return first < 0 ? 0 : last - first + 1; }
};

inline Burst findBurst (const float* samples, int count, int sampleRate)
{
    Burst burst;

    for (int i = 0; i < count; ++i)
    {
        if (std::abs (samples[i]) > silenceLevel)
        {
            if (burst.first < 0)
                burst.first = i;

            burst.last = i;
        }
    }

    if (burst.first < 0)
        return burst;

    double sum = 0.0;

    for (int i = burst.first; i <= burst.last; ++i)
    {
        burst.peak = std::max (burst.peak, std::abs (samples[i]));
        sum += static_cast<double> (samples[i]) * samples[i];

        if (i > burst.first && (samples[i - 1] < 0.0f) != (samples[i] < 0.0f))
            ++burst.zeroCrossings;
    }

    burst.rms = std::sqrt (sum / burst.length());

    const int window = sampleRate / 1000;

    for (int start = burst.first + window; start + 2 * window <= burst.last; start += window)
    {
        float windowPeak = 0.0f;

        for (int i = start; i < start + window; ++i)
            windowPeak = std::max (windowPeak, std::abs (samples[i]));

        if (windowPeak < 0.5f * burst.peak)
            ++burst.quietWindows;
    }

    return burst;
}

/**
    Checks a two-channel recording against the engine's own rendering of the same press: one
    burst of `expectedFrames` (within two device periods) in silence, within 1 dB of the
    reference, the same on both channels, without a gap: the private server waits for its
    clients every period (synchronous mode), so a machine loaded by other work delays periods
    but loses none.
*/
inline void expectOneBurstLike (const juce::AudioBuffer<float>& recorded, const Burst& reference, int expectedFrames,
                                int period, int sampleRate)
{
    ASSERT_EQ (recorded.getNumChannels(), 2);
    const auto burst = findBurst (recorded.getReadPointer (0), recorded.getNumSamples(), sampleRate);
    ASSERT_GT (burst.length(), 0) << "nothing was heard";
    EXPECT_GT (burst.first, 0) << "the recording must begin in silence";
    EXPECT_LT (burst.last, recorded.getNumSamples() - 1) << "the recording must end in silence";

    EXPECT_EQ (reference.quietWindows, 0);
    EXPECT_EQ (burst.quietWindows, 0) << "one burst, no gaps";
    EXPECT_NEAR (burst.length(), reference.length(), 2 * period);
    EXPECT_NEAR (burst.length(), expectedFrames, 2 * period);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (burst.peak / reference.peak), 0.0f, 1.0f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (burst.rms / reference.rms), 0.0, 1.0);
    // 1 kHz: two zero crossings a millisecond.
    EXPECT_NEAR (burst.zeroCrossings, reference.zeroCrossings, 4);

    const auto right = findBurst (recorded.getReadPointer (1), recorded.getNumSamples(), sampleRate);
    EXPECT_NEAR (right.first, burst.first, 1);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (right.peak / burst.peak), 0.0f, 0.1f);
}

} // namespace qo::test
