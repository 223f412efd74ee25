#pragma once

#include "audio/live/LiveEffectTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/*
    The FILTER and ISOLATOR kinds of the live effect rack: swept state-variable
    filters whose coefficients follow the slot's parameter ramp sample by sample.

        unit.prepare (48000.0, 512);                  // allocates (filter memories)
        unit.process (wet, numSamples, channels, ramp); // rendering thread, in place
        unit.reset();                                 // slot reset: clears filter memory

    Each rack slot owns one of each. Only `prepare` allocates; everything else
    runs on the rack's rendering thread without locks or allocation. At most two
    channels are processed.
*/
namespace qo::audio::live
{

/** FILTER: one low-pass, cutoff 120 x 100^A Hz (60 Hz .. 0.45 x rate), resonance 0.5 + 5.5 x B. */
class FilterUnit
{
public:
    FilterUnit();

    void prepare (double sampleRate, int blockSize);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                  const LiveEffectParameterRamp& ramp) noexcept;

    /** Cutoff in Hz for parameter A at a sample rate. */
    static float cutoffFor (float a, double sampleRate) noexcept;
    static float resonanceFor (float b) noexcept { return 0.5f + 5.5f * b; }

    float getCutoffFrequency() const noexcept { return lowPass.getCutoffFrequency(); }
    float getResonance() const noexcept { return lowPass.getResonance(); }

private:
    juce::dsp::StateVariableTPTFilter<float> lowPass;
    double sampleRate = 44100.0;
};

/** ISOLATOR: a low-pass sweep below A = 0.5, a high-pass sweep above, then a tanh drive by B. */
class IsolatorUnit
{
public:
    IsolatorUnit();

    void prepare (double sampleRate, int blockSize);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                  const LiveEffectParameterRamp& ramp) noexcept;

    /** 800 Hz at 0 rising to 18 kHz at 0.5; open (18 kHz or 0.45 x rate) above. */
    static float lowPassCutoffFor (float tone, double sampleRate) noexcept;
    /** 20 Hz up to 0.5, rising to 1200 Hz at 1. */
    static float highPassCutoffFor (float tone, double sampleRate) noexcept;
    /** The drive stage: tanh (v (1 + 3d)) (1 - 0.35 d). */
    static float drive (float v, float d) noexcept;

    float getLowPassCutoff() const noexcept { return lowPass.getCutoffFrequency(); }
    float getHighPassCutoff() const noexcept { return highPass.getCutoffFrequency(); }

private:
    juce::dsp::StateVariableTPTFilter<float> lowPass;
    juce::dsp::StateVariableTPTFilter<float> highPass;
    double sampleRate = 44100.0;
};

} // namespace qo::audio::live
