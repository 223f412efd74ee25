/*
 * Feeds synthetic frames to detectFramePitch and checks the pitch, level and confidence it
 * returns. Frames with a clear tone must be valid and read close to the MIDI number computed from
 * their frequency; noise, silence and bad arguments must come back invalid. Frames are built at
 * 11025 Hz with 2048 samples, about 186 ms, and the last argument is the reference level that
 * loudness is measured against.
 */
#include "audio/analysis/FramePitchDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace qo::audio;

namespace
{
constexpr double rate = 11025.0;
constexpr int frameLength = 2048;

std::vector<float> sine (double frequency, float amplitude, int count = frameLength)
{
    std::vector<float> samples (static_cast<std::size_t> (count));

    for (int i = 0; i < count; ++i)
        samples[static_cast<std::size_t> (i)] =
            amplitude * static_cast<float> (std::sin (2.0 * std::numbers::pi * frequency * i / rate));

    return samples;
}

// The expected value on the fractional MIDI scale: 220 Hz is one octave below 440 Hz, so 69 - 12 =
// 57.
double midiOf (double frequency)
{
    return 69.0 + 12.0 * std::log2 (frequency / 440.0);
}
} // namespace

TEST (FramePitchDetector, Sine440At11025GivesMidi69WithFullConfidence)
{
    const auto frame = sine (440.0, 0.8f);
    const auto pitch = detectFramePitch (frame.data(), frameLength, rate, 0.8f);

    ASSERT_TRUE (pitch.valid);
    EXPECT_NEAR (pitch.midiPitch, 69.0, 0.05);
    EXPECT_DOUBLE_EQ (pitch.confidence, 1.0);
    // The level is the square root of rms over reference. A sine's rms is its amplitude over the
    // root of 2, so this is the root of 0.707, about 0.841.
    EXPECT_NEAR (pitch.level, std::sqrt (0.8 / std::sqrt (2.0) / 0.8), 0.01);
}

TEST (FramePitchDetector, SinesAcrossTheRangeReadTheirNote)
{
    const double frequencies[] = {110.0, 196.0, 261.63, 523.25, 987.77, 1150.0};

    for (const double frequency : frequencies)
    {
        const auto frame = sine (frequency, 0.5f);
        const auto pitch = detectFramePitch (frame.data(), frameLength, rate, 0.5f);

        // Names the frequency in a failure, as all rows share these checks; a failed ASSERT ends
        // the whole test.
        SCOPED_TRACE (frequency);
        ASSERT_TRUE (pitch.valid);
        EXPECT_NEAR (pitch.midiPitch, midiOf (frequency), 0.15);
    }
}

TEST (FramePitchDetector, HarmonicToneReadsItsFundamentalNotAnOctave)
{
    std::vector<float> frame (frameLength);

    for (int i = 0; i < frameLength; ++i)
    {
        double value = 0.0;

        // Five partials from 220 to 1100 Hz, each 1/k as strong as the first, give the detector
        // several periods to confuse.
        for (int partial = 1; partial <= 5; ++partial)
            value += std::sin (2.0 * std::numbers::pi * 220.0 * partial * i / rate) / partial;

        frame[static_cast<std::size_t> (i)] = static_cast<float> (0.3 * value);
    }

    const auto pitch = detectFramePitch (frame.data(), frameLength, rate, 0.6f);

    ASSERT_TRUE (pitch.valid);
    // An octave error would read 45 or 69, far outside the tolerance.
    EXPECT_NEAR (pitch.midiPitch, 57.0, 0.15);
}

TEST (FramePitchDetector, QuietFrameLevelIsMeasuredAgainstTheReference)
{
    const auto frame = sine (330.0, 0.1f);
    const auto pitch = detectFramePitch (frame.data(), frameLength, rate, 1.0f);

    ASSERT_TRUE (pitch.valid);
    // Amplitude 0.1 has an rms of 0.0707, and its root against a reference of 1 is about 0.266.
    EXPECT_NEAR (pitch.level, std::sqrt (0.1 / std::sqrt (2.0)), 0.01);
}

TEST (FramePitchDetector, RefusesFramesWithoutAClearPitch)
{
    std::vector<float> noise (frameLength);
    // The fixed seed keeps the noise frame the same from run to run.
    std::mt19937 random (5);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);

    for (auto& sample : noise)
        sample = uniform (random);

    const auto loud = sine (440.0, 0.8f);
    // rms of 0.02 against a reference of 1 is below 2.5 %.
    const auto quiet = sine (440.0, 0.02f * static_cast<float> (std::sqrt (2.0)) * 0.99f);
    const std::vector<float> silence (frameLength, 0.0f);
    const std::vector<float> constant (frameLength, 0.5f);

    struct Case
    {
        const char* name;
        const float* samples;
        int count;
        double sampleRate;
        float reference;
    };

    // The 511-sample, zero-rate and tiny-reference rows reuse the loud sine that the first test
    // accepts, so the one changed argument must be what gets them refused. The quiet sine has an
    // rms of 0.0198, just under the limit of 0.025.
    const Case cases[] = {
        {"white noise", noise.data(), frameLength, rate, 0.5f},
        {"quieter than 2.5 % of the reference", quiet.data(), frameLength, rate, 1.0f},
        {"silence", silence.data(), frameLength, rate, 1.0f},
        {"constant offset", constant.data(), frameLength, rate, 1.0f},
        {"null samples", nullptr, frameLength, rate, 1.0f},
        {"fewer than 512 samples", loud.data(), 511, rate, 0.8f},
        {"no sample rate", loud.data(), frameLength, 0.0, 0.8f},
        {"no reference level", loud.data(), frameLength, rate, 0.0001f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (detectFramePitch (c.samples, c.count, c.sampleRate, c.reference).valid);
    }
}
