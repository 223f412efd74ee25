/*
 * Runs three in-place effects driven by a sine read from a running phase: an all-pass phaser, a
 * ring modulator and a rotating stereo image. Each process call sets the smoother targets once,
 * then moves smoothers, phase and audio on together sample by sample, so control changes glide
 * across block borders. The phase is kept in radians and brought back below a full turn as it
 * grows. prepare sets the glide lengths and the rate that turns Hz into a phase step, so it has to
 * run for each new rate.
 */
#include "audio/live/LiveEffectModulationUnits.h"
#include "audio/live/LiveEffectUnitMath.h"

#include <algorithm>
#include <cmath>

namespace qo::audio::live
{

namespace
{
    constexpr double pi = 3.1415926535897932384626433832795;

} // namespace

//==============================================================================
void PhaserUnit::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    rate.reset (stepsFor (sampleRate, 0.035));
    feedback.reset (stepsFor (sampleRate, 0.035));
}

void PhaserUnit::reset() noexcept
{
    // The smoothers restart from 0, as in a freshly built unit, so a restarted phaser
    // glides into its rate and feedback instead of jumping.
    rate.setCurrentAndTargetValue (0.0f);
    feedback.setCurrentAndTargetValue (0.0f);
    channelStates = {};
    phase = 0.0;
}

void PhaserUnit::process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                          const LiveEffectParameterRamp& ramp) noexcept
{
    const int channels = processedChannels (wet, numChannels);
    const int n = std::min (numSamples, wet.getNumSamples());

    rate.setTargetValue (0.05f + 5.95f * ramp.a());
    // The feedback is held below 1 so that the loop through the all-pass sections dies away.
    feedback.setTargetValue (std::min (std::max (0.72f * ramp.bEnd, 0.0f), 0.72f));

    float* samples[2] = {channels > 0 ? wet.getWritePointer (0) : nullptr,
                         channels > 1 ? wet.getWritePointer (1) : nullptr};

    for (int j = 0; j < n; ++j)
    {
        const float r = rate.getNextValue();
        const float f = feedback.getNextValue();

        phase += static_cast<double> (r) * twoPi / sampleRate;
        // One subtraction is enough: the rate tops out at 6 Hz, so a step is far smaller than a
        // full turn at audio rates.
        if (phase >= twoPi)
            phase -= twoPi;

        for (int c = 0; c < channels; ++c)
        {
            auto& state = channelStates[static_cast<std::size_t> (c)];
            const float x = samples[c][j];
            const float lfo = sineOf (phase + (c == 1 ? pi / 2.0 : 0.0));
            // The sweep runs from 0.18 to 0.90 around a middle of 0.54, so the clamp is only a
            // guard that keeps the coefficient below 1.
            const float alpha = std::clamp (0.18f + 0.72f * (0.5f + 0.5f * lfo), 0.05f, 0.92f);

            float u = f * state.feedback + x;
            for (auto& memory : state.allPass)
            {
                // The output must be taken from the old memory before that is replaced. With
                // memory 0, u = 1 and alpha = 0.54, y is -0.54 and memory becomes 1 - 0.2916 =
                // 0.7084.
                const float y = memory - alpha * u;
                memory = u + alpha * y;
                u = y;
            }

            state.feedback = u;
            samples[c][j] = 0.45f * u + 0.55f * x;
        }
    }
}

//==============================================================================
RingModUnit::RingModUnit() noexcept
{
    // Gives the smoothers their starting values; prepare later changes the glide lengths but keeps
    // these targets.
    reset();
}

void RingModUnit::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    frequency.reset (stepsFor (sampleRate, 0.025));
    mix.reset (stepsFor (sampleRate, 0.025));
}

void RingModUnit::reset() noexcept
{
    frequency.setCurrentAndTargetValue (4.0f);
    // A mix of 0 makes a restarted unit pass its input unchanged at first, and the carrier then
    // blends in.
    mix.setCurrentAndTargetValue (0.0f);
    phase = 0.0;
}

float RingModUnit::carrierFrequencyFor (float a) noexcept
{
    // A = 0 gives 0.25 Hz, 0.5 gives about 32 Hz and 1 gives 4200 Hz.
    return 0.25f * std::pow (16800.0f, a);
}

void RingModUnit::process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                           const LiveEffectParameterRamp& ramp) noexcept
{
    const int channels = processedChannels (wet, numChannels);
    const int n = std::min (numSamples, wet.getNumSamples());

    frequency.setTargetValue (carrierFrequencyFor (ramp.a()));
    mix.setTargetValue (ramp.b());

    for (int j = 0; j < n; ++j)
    {
        const float f = frequency.getNextValue();
        const float m = mix.getNextValue();

        for (int c = 0; c < channels; ++c)
        {
            float& x = wet.getWritePointer (c)[j];
            const float carrier = sineOf (phase + (c >= 1 ? 3.0 * pi / 40.0 : 0.0));
            x = x * carrier * m + x * (1.0f - m);
        }

        phase += static_cast<double> (f) * twoPi / sampleRate;
        // This is a loop because the carrier can reach 4200 Hz, and at a sample rate below that
        // one step is more than a full turn.
        while (phase >= twoPi)
            phase -= twoPi;
    }
}

//==============================================================================
StereoSpinUnit::StereoSpinUnit() noexcept
{
    reset();
}

void StereoSpinUnit::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    width.reset (stepsFor (sampleRate, 0.035));
    speed.reset (stepsFor (sampleRate, 0.035));
    wetLevel.reset (stepsFor (sampleRate, 0.020));
}

void StereoSpinUnit::reset() noexcept
{
    width.setCurrentAndTargetValue (1.0f);
    speed.setCurrentAndTargetValue (0.2f);
    wetLevel.setCurrentAndTargetValue (0.0f);
    phase = 0.0;
}

void StereoSpinUnit::process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                              const LiveEffectParameterRamp& ramp) noexcept
{
    // Returns before the smoothers and the phase move, so they keep their state while the slot is
    // mono.
    if (processedChannels (wet, numChannels) < 2)
        return;

    const int n = std::min (numSamples, wet.getNumSamples());
    float* left = wet.getWritePointer (0);
    float* right = wet.getWritePointer (1);

    // A width of 1, at A of about 0.63, leaves the side signal as it is; A = 0 removes it.
    width.setTargetValue (1.58f * ramp.a());
    speed.setTargetValue (0.05f * std::pow (200.0f, ramp.b()));
    wetLevel.setTargetValue (1.0f);

    for (int j = 0; j < n; ++j)
    {
        const float w = width.getNextValue();
        const float v = speed.getNextValue();
        const float g = wetLevel.getNextValue();

        const float theta = sineOf (phase) * static_cast<float> (pi) * 0.25f * 0.45f;
        const float l = left[j];
        const float r = right[j];
        const float mid = (l + r) / 2.0f;
        const float side = (l - r) / 2.0f * w;
        const float cosTheta = cosineOf (theta);
        const float sinTheta = sineOf (theta);

        // With l = 1, r = 0, w = 1.58 and theta = 0, mid is 0.5 and side 0.79, so the widened pair
        // is 1.29 and -0.29. At g = 1, 92 percent of that change is applied, giving about 1.267
        // and -0.267. The copies l and r matter, because the right output needs the left input
        // after it has been overwritten.
        left[j] = std::clamp (l + 0.92f * g * ((mid + side) * cosTheta - (mid - side) * sinTheta - l), -2.0f, 2.0f);
        right[j] = std::clamp (r + 0.92f * g * ((mid + side) * sinTheta + (mid - side) * cosTheta - r), -2.0f, 2.0f);

        phase += static_cast<double> (v) * twoPi / sampleRate;
        while (phase >= twoPi)
            phase -= twoPi;
    }
}

} // namespace qo::audio::live
