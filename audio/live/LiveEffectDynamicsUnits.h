#pragma once

#include "audio/live/LiveEffectTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/*
    The level-shaping kinds of the live effect rack: COMPRESSOR, CRUSHER and
    TRANCE GATE. Each rack slot owns one of each; they hold only scalar state,
    so nothing here allocates. `process` runs on the rack's rendering thread
    over the slot's wet buffer (at most two channels), in place; `reset` returns
    the unit to its initial state when the rack resets the slot.
*/
namespace qo::audio::live
{

/** COMPRESSOR: per channel (no stereo link), threshold 0.5 - 0.48 A, ratio 4 + 26 A,
    make-up 1 + 4 A; attack 35 - 34.5 B ms, release 450 - 420 B ms; output within +-1.5.
*/
class CompressorUnit
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                  const LiveEffectParameterRamp& ramp) noexcept;

    float getEnvelope (int channel) const noexcept { return envelopes[static_cast<std::size_t> (channel & 1)]; }

private:
    float coefficientFor (double milliseconds) const noexcept;

    std::array<float, 2> envelopes{};
    double sampleRate = 44100.0;
};

/** CRUSHER: quantisation to max(2^(16 - 14 A) / 2, 1) levels per unit, each result held
    for 1 + 31 B samples.
*/
class CrusherUnit
{
public:
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                  const LiveEffectParameterRamp& ramp) noexcept;

    static float levelsFor (float a) noexcept;

private:
    std::array<float, 2> held{};
    std::array<int, 2> countdown{};
};

/** TRANCE GATE: opens for the first 0.12 + 0.74 B of every {1, 1/2, 1/4, 1/8} quarter-note
    period chosen by A. While the transport advances it waits for the song's grid and follows
    the song position; otherwise it runs from its own phase at the reported tempo.
*/
class TranceGateUnit
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels, const LiveEffectParameterRamp& ramp,
                  const LiveEffectPositionInfo& position, LiveEffectSlotSync& sync, bool enabled) noexcept;

    /** Gate period in quarter notes for parameter A. */
    static double periodFor (float a) noexcept;

    float getGain() const noexcept { return gain; }

private:
    double freePhase = 0.0;
    float gain = 0.0f;
    double sampleRate = 44100.0;
};

} // namespace qo::audio::live
