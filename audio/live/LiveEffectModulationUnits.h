#pragma once

#include "audio/live/LiveEffectTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/*
    The LFO and oscillator kinds of the live effect rack: PHASER, RING MOD and
    STEREO SPIN. Each rack slot owns one of each. `prepare` fixes the smoother
    lengths for a sample rate (keeping each smoother's target); `process` runs on
    the rack's rendering thread over the slot's wet buffer (at most two
    channels), in place, with no allocation; `reset` returns the unit to its
    initial state when the rack resets the slot.
*/
namespace qo::audio::live
{

using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

/** PHASER: four all-pass sections swept by an LFO of 0.05 + 5.95 A Hz (right channel a
    quarter cycle ahead), feedback 0.72 B, output 0.45 phased + 0.55 dry.
*/
class PhaserUnit
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                  const LiveEffectParameterRamp& ramp) noexcept;

    double getPhase() const noexcept { return phase; }

private:
    struct ChannelState
    {
        float feedback = 0.0f;
        std::array<float, 4> allPass{};
    };

    LinearSmoother rate;
    LinearSmoother feedback;
    std::array<ChannelState, 2> channelStates{};
    double phase = 0.0;
    double sampleRate = 44100.0;
};

/** RING MOD: the signal times a sine carrier of 0.25 x 16800^A Hz (right channel offset by
    3 pi / 40), blended in by B.
*/
class RingModUnit
{
public:
    RingModUnit() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                  const LiveEffectParameterRamp& ramp) noexcept;

    static float carrierFrequencyFor (float a) noexcept;

private:
    LinearSmoother frequency;
    LinearSmoother mix;
    double phase = 0.0;
    double sampleRate = 44100.0;
};

/** STEREO SPIN: widens the side signal by 1.58 A and rotates the stereo image by up to
    +-0.1125 pi with an LFO of 0.05 x 200^B Hz. Needs two channels; mono passes unchanged.
*/
class StereoSpinUnit
{
public:
    StereoSpinUnit() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                  const LiveEffectParameterRamp& ramp) noexcept;

private:
    LinearSmoother width;
    LinearSmoother speed;
    LinearSmoother wetLevel;
    double phase = 0.0;
    double sampleRate = 44100.0;
};

} // namespace qo::audio::live
