#include "audio/mixer/MixLaws.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{
namespace
{
    constexpr float dcBlockerPole = 0.995f;
    constexpr float outputScale = 0.9f;
    constexpr float limiterKnee = 0.9f;
    constexpr float limiterRange = 0.08f;
    constexpr double gainGlideSeconds = 0.014;

    float blockDc (float input, DcBlockerState& state) noexcept
    {
        if (! std::isfinite (input))
        {
            state = {};
            return 0.0f;
        }

        const auto output = input - state.previousInput + dcBlockerPole * state.previousOutput;

        // Two huge samples of opposite sign can still overflow; a blocker whose
        // memory held an infinity would output NaN from then on.
        if (! std::isfinite (output))
        {
            state = {};
            return 0.0f;
        }

        state.previousInput = input;
        state.previousOutput = output;
        return output;
    }
} // namespace

float levelDecibelsToGain (double levelDecibels) noexcept
{
    if (! std::isfinite (levelDecibels) || levelDecibels <= silentLevelDecibels)
        return 0.0f;

    return static_cast<float> (std::pow (10.0, levelDecibels / 20.0));
}

PanGains balancePanGains (float gain, float pan) noexcept
{
    const auto p = std::isnan (pan) ? 0.0f : std::clamp (pan, -1.0f, 1.0f);

    PanGains gains{gain, gain};

    if (p > 0.0f)
        gains.left = gain * (1.0f - p);
    else if (p < 0.0f)
        gains.right = gain * (1.0f + p);

    return gains;
}

float balancePanChannelGain (float gain, float pan, int channel, int channelCount) noexcept
{
    if (channelCount < 2 || channel < 0 || channel > 1)
        return gain;

    const auto gains = balancePanGains (gain, pan);
    return channel == 0 ? gains.left : gains.right;
}

double gainSmoothingCoefficient (double sampleRate) noexcept
{
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return 1.0;

    return 1.0 - std::exp (-1.0 / (sampleRate * gainGlideSeconds));
}

float softLimitOutputSample (float value) noexcept
{
    if (! std::isfinite (value))
        return 0.0f;

    const auto magnitude = std::abs (value);

    if (magnitude <= limiterKnee)
        return value;

    const auto limited = std::min (limiterKnee + limiterRange * std::tanh ((magnitude - limiterKnee) / limiterRange),
                                   outputStageCeiling);
    return value < 0.0f ? -limited : limited;
}

OutputStagePeaks applyOutputStage (float* const* channels, int channelCount, int numSamples,
                                   OutputStageDcBlockers& blockers) noexcept
{
    OutputStagePeaks peaks;

    if (channels == nullptr || channelCount <= 0 || numSamples <= 0)
        return peaks;

    for (int channel = 0; channel < channelCount; ++channel)
    {
        auto* samples = channels[channel];

        if (samples == nullptr)
            continue;

        auto* blocker =
            channel < outputStageDcBlockedChannels ? &blockers[static_cast<std::size_t> (channel)] : nullptr;
        auto peak = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            auto value = samples[i];

            if (blocker != nullptr)
                value = blockDc (value, *blocker);

            value = softLimitOutputSample (value * outputScale);
            samples[i] = value;
            peak = std::max (peak, std::abs (value));
        }

        if (channel == 0)
        {
            peaks.left = peak;

            if (channelCount == 1)
                peaks.right = peak;
        }
        else if (channel == 1)
        {
            peaks.right = peak;
        }
    }

    return peaks;
}

void resetDcBlockers (OutputStageDcBlockers& blockers) noexcept
{
    blockers.fill ({});
}

} // namespace qo::audio
