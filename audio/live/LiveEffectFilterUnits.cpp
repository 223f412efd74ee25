/*
 * Filters the wet buffer in place with JUCE state-variable filters whose cutoffs are set anew for
 * every sample. Both units turn the control values at the two ends of the sub-block into cutoffs
 * in Hz, then glide between them along the ramp while the filter memory carries over from block to
 * block. The rate stored by prepare also sets the cutoff ceiling, so prepare has to run again
 * whenever the rate changes. IsolatorUnit puts a low-pass and a high-pass in series and ends with
 * a tanh stage.
 */
#include "audio/live/LiveEffectFilterUnits.h"
#include "audio/live/LiveEffectUnitMath.h"

#include <algorithm>
#include <cmath>

namespace qo::audio::live
{

namespace
{
    // Upper bound first, so a tiny sample rate still keeps the cutoff below Nyquist.
    float clampCutoff (double value, double lowest, double highest) noexcept
    {
        // At a rate of 100 Hz the ceiling is 45 and the floor 60, and this returns 45. std::clamp
        // requires its low bound not to exceed the high one, so it cannot be used here.
        return static_cast<float> (std::min (std::max (value, lowest), highest));
    }

    juce::dsp::ProcessSpec stereoSpec (double sampleRate, int blockSize) noexcept
    {
        // Two channels are requested even for a mono rack, so processSample has memory for channel
        // 0 and channel 1.
        return {sampleRate, static_cast<juce::uint32> (std::max (blockSize, 1)), 2};
    }
} // namespace

//==============================================================================
FilterUnit::FilterUnit()
{
    lowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
}

void FilterUnit::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    lowPass.prepare (stereoSpec (sampleRate, blockSize));
}

void FilterUnit::reset() noexcept
{
    lowPass.reset();
}

float FilterUnit::cutoffFor (float a, double rate) noexcept
{
    // The sweep is exponential: A = 0 gives 120 Hz, 0.5 gives 1200 Hz and 1 gives 12000 Hz. At a
    // rate of 8000 Hz that last value is held to 3600 Hz.
    return clampCutoff (120.0 * std::pow (100.0, static_cast<double> (a)), 60.0, 0.45 * rate);
}

void FilterUnit::process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                          const LiveEffectParameterRamp& ramp) noexcept
{
    const int channels = processedChannels (wet, numChannels);
    const int n = std::min (numSamples, wet.getNumSamples());
    const float cutoffStart = cutoffFor (ramp.aStart, sampleRate);
    const float cutoffEnd = cutoffFor (ramp.aEnd, sampleRate);
    const float resonanceStart = resonanceFor (ramp.bStart);
    const float resonanceEnd = resonanceFor (ramp.bEnd);

    for (int c = 0; c < channels; ++c)
    {
        // The channels share one set of coefficients but have separate memory, so the second
        // channel starts the ramp again at j = 0 and gets the same sweep as the first.
        float* samples = wet.getWritePointer (c);

        for (int j = 0; j < n; ++j)
        {
            // The resonance rarely moves; only the cutoff needs a new tangent every sample.
            const float resonance = ramp.interpolate (resonanceStart, resonanceEnd, j);
            if (resonance != lowPass.getResonance())
                lowPass.setResonance (resonance);

            lowPass.setCutoffFrequency (ramp.interpolate (cutoffStart, cutoffEnd, j));
            samples[j] = lowPass.processSample (c, samples[j]);
        }
    }
}

//==============================================================================
IsolatorUnit::IsolatorUnit()
{
    lowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
}

void IsolatorUnit::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    lowPass.prepare (stereoSpec (sampleRate, blockSize));
    highPass.prepare (stereoSpec (sampleRate, blockSize));
}

void IsolatorUnit::reset() noexcept
{
    lowPass.reset();
    highPass.reset();
}

float IsolatorUnit::lowPassCutoffFor (float tone, double rate) noexcept
{
    const double ceiling = 0.45 * rate;
    // The sweep is a straight line that meets the open value without a step: 0.25 gives 9400 Hz
    // and 0.5 gives 18000 Hz.
    if (tone <= 0.5f)
        return clampCutoff (800.0 + 34400.0 * tone, 40.0, ceiling);
    return static_cast<float> (std::min (ceiling, 18000.0));
}

float IsolatorUnit::highPassCutoffFor (float tone, double rate) noexcept
{
    const double ceiling = 0.45 * rate;
    // The line starts at the resting value, so there is no step at the centre either: 0.5 gives 20
    // Hz and 0.75 gives 610 Hz.
    if (tone >= 0.5f)
        return clampCutoff (20.0 + 2360.0 * (tone - 0.5), 20.0, ceiling);
    return static_cast<float> (std::min (ceiling, 20.0));
}

float IsolatorUnit::drive (float v, float d) noexcept
{
    // With d = 0 this is still tanh (v), so 0.5 comes out as about 0.46. With d = 1 it is tanh (2)
    // x 0.65, about 0.63. The result stays within 1 - 0.35 d.
    return std::tanh (v * (1.0f + 3.0f * d)) * (1.0f - 0.35f * d);
}

void IsolatorUnit::process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                            const LiveEffectParameterRamp& ramp) noexcept
{
    const int channels = processedChannels (wet, numChannels);
    const int n = std::min (numSamples, wet.getNumSamples());
    const float lowStart = lowPassCutoffFor (ramp.aStart, sampleRate);
    const float lowEnd = lowPassCutoffFor (ramp.aEnd, sampleRate);
    const float highStart = highPassCutoffFor (ramp.aStart, sampleRate);
    const float highEnd = highPassCutoffFor (ramp.aEnd, sampleRate);
    const float driveStart = std::clamp (ramp.bStart, 0.0f, 1.0f);
    const float driveEnd = std::clamp (ramp.bEnd, 0.0f, 1.0f);

    for (int c = 0; c < channels; ++c)
    {
        float* samples = wet.getWritePointer (c);

        for (int j = 0; j < n; ++j)
        {
            lowPass.setCutoffFrequency (ramp.interpolate (lowStart, lowEnd, j));
            highPass.setCutoffFrequency (ramp.interpolate (highStart, highEnd, j));
            const float v = highPass.processSample (c, lowPass.processSample (c, samples[j]));
            samples[j] = drive (v, ramp.interpolate (driveStart, driveEnd, j));
        }
    }
}

} // namespace qo::audio::live
