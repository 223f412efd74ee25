// The dynamics internal effects: compressor, limiter and drum compressor. Rendering
// thread. Detection is per sample; the parameter sets follow their targets once per block.

#include "audio/effects/InternalEffectUnit.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{
namespace
{
    // Turns a measured signal level into a gain and smooths that gain with attack and release
    // before it multiplies the samples. The compressor and limiter map their parameters to a
    // DynamicsSet, ease their stored set toward it with followDynamicsTargets, then hand it to
    // runCompressor, which treats each channel on its own. The drum compressor eases its set the
    // same way but measures one level over the channels and applies one shared gain. The easing
    // has to come first, because the coefficients are taken from the eased set. Sets, envelopes,
    // drumDetector and drumGain carry over between blocks.
    float lerp (float from, float to, float amount) noexcept
    {
        return from + (to - from) * amount;
    }

    // Converts a level to an amplitude factor: -20 dB gives 0.1. From -100 dB down the result is
    // exactly zero instead of a tiny remainder.
    float decibelsToFactor (float decibels) noexcept
    {
        return decibels <= -100.0f ? 0.0f : std::pow (10.0f, decibels / 20.0f);
    }

    // The weight a one-pole smoother gives its old value per sample. 10 ms at 48000 Hz is 480
    // samples, so the result is exp(-1/480) = 0.9979. The floor of 0.001 ms keeps the divisor
    // above zero.
    float timeCoefficient (float milliseconds, double sampleRate) noexcept
    {
        return static_cast<float> (std::exp (-1.0 / (std::max (milliseconds, 1.0e-3f) * 0.001 * sampleRate)));
    }
} // namespace

void InternalEffectUnit::followDynamicsTargets (DynamicsSet& set, const DynamicsSet& targets,
                                                int numSamples) const noexcept
{
    // The first call takes the targets at once, so nothing glides in from default values. The
    // assignment also copies the targets' own started flag, so the flag must be set after it.
    if (! set.started)
    {
        set = targets;
        set.started = true;
        return;
    }

    // The share of the remaining gap that a 90 ms time constant covers in this block, which makes
    // the glide time independent of block length: 512 samples at 48000 Hz give 1 - exp(-512/4320)
    // = 0.112.
    const auto k = static_cast<float> (1.0 - std::exp (-std::max (numSamples, 1) / (0.09 * sampleRate)));
    set.thresholdDb += (targets.thresholdDb - set.thresholdDb) * k;
    set.ratio += (targets.ratio - set.ratio) * k;
    set.attackMs += (targets.attackMs - set.attackMs) * k;
    set.releaseMs += (targets.releaseMs - set.releaseMs) * k;
    set.makeupDb += (targets.makeupDb - set.makeupDb) * k;
}

void InternalEffectUnit::processCompressor (juce::AudioBuffer<float>& buffer) noexcept
{
    // Near zero the whole effect is skipped, makeup gain included, and the set and envelopes stay
    // where the last active block left them.
    if (currentParameters[0] <= 0.001f)
        return;

    DynamicsSet targets;
    targets.thresholdDb = lerp (0.0f, -40.0f, currentParameters[0]);
    targets.ratio = lerp (1.5f, 10.0f, currentParameters[1]);
    targets.attackMs = lerp (1.0f, 80.0f, currentParameters[2]);
    targets.releaseMs = lerp (30.0f, 500.0f, currentParameters[3]);
    targets.makeupDb = lerp (0.0f, 12.0f, currentParameters[4]);
    followDynamicsTargets (compressorSet, targets, buffer.getNumSamples());
    runCompressor (buffer, compressorSet, compressorEnvelopes);
}

void InternalEffectUnit::processLimiter (juce::AudioBuffer<float>& buffer) noexcept
{
    if (currentParameters[0] <= 0.001f)
        return;

    DynamicsSet targets;
    targets.thresholdDb = lerp (0.0f, -20.0f, currentParameters[0]);
    // Ratio and attack are fixed. At 20 to 1, a level 10 dB over the threshold comes out 0.5 dB
    // over it, before makeup.
    targets.ratio = 20.0f;
    targets.attackMs = 0.2f;
    targets.releaseMs = lerp (10.0f, 200.0f, currentParameters[1]);
    targets.makeupDb = lerp (0.0f, 20.0f, currentParameters[2]);
    followDynamicsTargets (limiterSet, targets, buffer.getNumSamples());
    runCompressor (buffer, limiterSet, limiterEnvelopes);
}

void InternalEffectUnit::runCompressor (juce::AudioBuffer<float>& buffer, const DynamicsSet& set,
                                        std::array<float, 2>& envelopes) const noexcept
{
    if (set.ratio <= 1.0f)
        return;

    const auto attack = timeCoefficient (set.attackMs, sampleRate);
    const auto release = timeCoefficient (set.releaseMs, sampleRate);
    const auto makeup = decibelsToFactor (set.makeupDb);
    const auto threshold = decibelsToFactor (set.thresholdDb);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto& envelope = envelopes[static_cast<std::size_t> (lineIndexFor (channel))];
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = samples[i];
            const auto magnitude = std::abs (x);
            // Below the threshold the gain heads for the makeup factor, not for 1, so makeup is
            // part of the smoothed envelope and is not applied again later.
            auto target = makeup;

            if (magnitude > threshold)
            {
                const auto level = std::max (20.0f * std::log10 (magnitude), -96.0f);
                // The gain change in decibels that puts the level on the ratio line. With
                // threshold -20, ratio 4 and level -8: 12 / 4 - 20 + 8 = -9 dB, so the output sits
                // at -17 dB.
                const auto exponent = (level - set.thresholdDb) / set.ratio + set.thresholdDb - level;
                target = exponent <= -100.0f ? 0.0f : makeup * std::pow (10.0f, exponent / 20.0f);
            }

            // A falling gain means more reduction, so it uses the attack time; a rising gain uses
            // the release time.
            const auto coefficient = target < envelope ? attack : release;
            envelope = (1.0f - coefficient) * target + coefficient * envelope;
            samples[i] = envelope * x;
        }
    }
}

void InternalEffectUnit::processDrumCompressor (juce::AudioBuffer<float>& buffer) noexcept
{
    DynamicsSet targets;
    // Runs opposite to the compressor's first parameter: 0 gives the lowest threshold, -40 dB, and
    // 1 gives 0 dB.
    targets.thresholdDb = lerp (-40.0f, 0.0f, currentParameters[0]);
    targets.ratio = lerp (1.5f, 8.0f, currentParameters[1]);
    targets.attackMs = lerp (0.5f, 40.0f, currentParameters[2]);
    targets.releaseMs = lerp (40.0f, 300.0f, currentParameters[3]);
    targets.makeupDb = lerp (0.0f, 12.0f, currentParameters[4]);
    followDynamicsTargets (drumSet, targets, buffer.getNumSamples());

    const auto detector = static_cast<float> (std::exp (-1.0 / (0.018 * sampleRate)));
    const auto attack = timeCoefficient (drumSet.attackMs, sampleRate);
    const auto release = timeCoefficient (drumSet.releaseMs, sampleRate);
    const auto makeup = decibelsToFactor (drumSet.makeupDb);
    // The amplitude 2 dB under the threshold, where the knee begins. It is squared for the
    // comparison because drumDetector holds power, so samples below the knee need no square root
    // or logarithm.
    const auto kneeFloor = std::pow (10.0f, (drumSet.thresholdDb - 2.0f) / 20.0f);
    const auto slope = 1.0f / drumSet.ratio - 1.0f;
    const auto numChannels = buffer.getNumChannels();
    auto* const* channelData = buffer.getArrayOfWritePointers();

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        float sumOfSquares = 0.0f;

        for (int channel = 0; channel < numChannels; ++channel)
            sumOfSquares += channelData[channel][i] * channelData[channel][i];

        // Averages the power over the channels, then over about 18 ms. All channels are read
        // before the gain is applied to them, and the shared gain keeps their balance unchanged.
        drumDetector = sumOfSquares / static_cast<float> (numChannels) * (1.0f - detector) + detector * drumDetector;
        auto target = makeup;

        if (kneeFloor * kneeFloor < drumDetector)
        {
            const auto level =
                drumDetector > 0.0f ? std::max (20.0f * std::log10 (std::sqrt (drumDetector)), -96.0f) : -96.0f;
            // The slope is negative: ratio 4 gives -0.75. At 6 dB over, the reduction is -4.5 dB;
            // right at the threshold it is 4 * -0.75 / 8 = -0.375 dB. Both formulas give -1.5 dB
            // at 2 dB over, so the curve has no step.
            const auto over = level - drumSet.thresholdDb;
            // A 4 dB soft knee below two decibels over the threshold.
            const auto reduction = over >= 2.0f ? over * slope : (over + 2.0f) * (over + 2.0f) * slope / 8.0f;
            target = makeup * std::pow (10.0f, reduction / 20.0f);
        }

        const auto coefficient = target < drumGain ? attack : release;
        drumGain = (1.0f - coefficient) * target + coefficient * drumGain;

        for (int channel = 0; channel < numChannels; ++channel)
            channelData[channel][i] *= drumGain;
    }
}

} // namespace qo::audio
