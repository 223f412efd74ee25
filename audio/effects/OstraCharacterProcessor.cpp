/*
 * Configures the sample-and-hold engine whose per-sample work is inline in the header. A mode
 * selects a set of coefficients, and the hold rate is recomputed whenever the mode or the output
 * rate changes, since it depends on both. The phase accumulator counts in units of the output
 * rate: each sample adds the hold rate, and reaching the output rate triggers a new hold.
 */
#include "audio/effects/OstraCharacterProcessor.h"

#include <algorithm>

namespace qo::audio
{

namespace
{
    struct RateModeCoefficients
    {
        double rate;
        float inputCoefficient;
        float outputCoefficient;
        float slopeAmount;
        float outputGain;
    };

    constexpr RateModeCoefficients hifiCoefficients{31250.0, 1.0f, 1.0f, 0.0f, 1.0f};

    domain::OstraRateMode knownModeOrHifi (domain::OstraRateMode mode) noexcept
    {
        switch (mode)
        {
        case domain::OstraRateMode::hifi:
        case domain::OstraRateMode::standard:
        case domain::OstraRateMode::lofi:
        case domain::OstraRateMode::lofi2:
            return mode;
        }

        // Reached when the value matches no enumerator, as after a cast from a stored number.
        return domain::OstraRateMode::hifi;
    }

    RateModeCoefficients coefficientsFor (domain::OstraRateMode mode) noexcept
    {
        switch (knownModeOrHifi (mode))
        {
        case domain::OstraRateMode::standard:
            return {15625.0, 0.08f, 0.42f, 0.34f, 1.06f};
        case domain::OstraRateMode::lofi:
            return {7812.5, 0.1f, 0.14f, 0.0f, 1.298f};
        case domain::OstraRateMode::lofi2:
            return {3906.25, 0.045f, 0.075f, 0.0f, 1.56f};
        case domain::OstraRateMode::hifi:
            break;
        }

        return hifiCoefficients;
    }

    /** At least 1; a rate that is not a number also counts as 1. */
    double usableOstraRate (double sampleRate) noexcept
    {
        return sampleRate >= 1.0 ? sampleRate : 1.0;
    }
} // namespace

double OstraCharacterProcessor::rateForMode (domain::OstraRateMode mode) noexcept
{
    return coefficientsFor (mode).rate;
}

OstraCharacterProcessor::OstraCharacterProcessor() noexcept
{
    setRateMode (domain::OstraRateMode::hifi);
    prepare (hostSampleRate);
}

void OstraCharacterProcessor::prepare (double sampleRate) noexcept
{
    // Comes first because the phase below must be filled with the limited rate, not the raw
    // argument.
    setHostSampleRate (sampleRate);
    heldValue = 0.0f;
    heldSlope = 0.0f;
    inputState = 0.0f;
    outputState = 0.0f;
    // A full phase makes the next sample cross the threshold: at 48000 Hz in lofi it becomes
    // 55812.5, so a hold happens and 7812.5 remains; the following hold comes six samples later.
    phase = hostSampleRate;
}

// The phase is not rescaled; if it exceeds a lowered rate, the next sample holds and fmod brings
// it back into range.
void OstraCharacterProcessor::setHostSampleRate (double sampleRate) noexcept
{
    hostSampleRate = usableOstraRate (sampleRate);
    updateTargetRate();
}

void OstraCharacterProcessor::reset() noexcept
{
    prepare (hostSampleRate);
}

void OstraCharacterProcessor::applySettings (const domain::SampleCharacterSettings& settings) noexcept
{
    setRateMode (settings.ostraRate);
}

void OstraCharacterProcessor::processBlock (float* samples, int numSamples) noexcept
{
    if (samples == nullptr)
        return;

    for (int i = 0; i < numSamples; ++i)
        samples[i] = processSample (samples[i]);
}

void OstraCharacterProcessor::setRateMode (domain::OstraRateMode mode) noexcept
{
    rateMode = knownModeOrHifi (mode);

    const auto coefficients = coefficientsFor (rateMode);
    inputCoefficient = coefficients.inputCoefficient;
    outputCoefficient = coefficients.outputCoefficient;
    slopeAmount = coefficients.slopeAmount;
    outputGain = coefficients.outputGain;

    updateTargetRate();
    phase = hostSampleRate;
}

// At 22050 Hz output, hifi is limited to 22050 and holds each sample, while standard stays at
// 15625.
void OstraCharacterProcessor::updateTargetRate() noexcept
{
    // Always from the mode's own rate, so a stay at a low output rate does
    // not leave the hold rate reduced once the output rate rises again.
    targetRate = std::max (1.0, std::min (hostSampleRate, rateForMode (rateMode)));
}

} // namespace qo::audio
