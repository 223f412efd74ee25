#include "audio/mixer/MixLaws.h"

#include "audio/mixer/PeakMagnitude.h"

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

    /** The blocker over the samples while nothing needs a reset, its memory in registers (the
        samples could alias it in memory): the same arithmetic as `blockDc` in the same order.
        Stops before the first sample whose output is not finite (a sample that is not finite
        gives one, the memory being finite), which `blockDc` then handles; the samples done. */
    int blockDcWhileFinite (float* samples, int numSamples, DcBlockerState& state) noexcept
    {
        auto previousInput = state.previousInput;
        auto previousOutput = state.previousOutput;
        auto i = 0;

        for (; i < numSamples; ++i)
        {
            const auto input = samples[i];
            const auto output = input - previousInput + dcBlockerPole * previousOutput;

            if (! std::isfinite (output))
                break;

            samples[i] = output;
            previousInput = input;
            previousOutput = output;
        }

        state = {previousInput, previousOutput};
        return i;
    }

    /** As above for two channels side by side (two independent chains); stops before the first
        frame where either needs a reset. */
    int blockDcPairWhileFinite (float* left, float* right, int numSamples, DcBlockerState& leftState,
                                DcBlockerState& rightState) noexcept
    {
        auto leftInput = leftState.previousInput;
        auto leftOutput = leftState.previousOutput;
        auto rightInput = rightState.previousInput;
        auto rightOutput = rightState.previousOutput;
        auto i = 0;

        for (; i < numSamples; ++i)
        {
            const auto l = left[i];
            const auto r = right[i];
            const auto nextLeft = l - leftInput + dcBlockerPole * leftOutput;
            const auto nextRight = r - rightInput + dcBlockerPole * rightOutput;

            if (! (std::isfinite (nextLeft) && std::isfinite (nextRight)))
                break;

            left[i] = nextLeft;
            right[i] = nextRight;
            leftInput = l;
            leftOutput = nextLeft;
            rightInput = r;
            rightOutput = nextRight;
        }

        leftState = {leftInput, leftOutput};
        rightState = {rightInput, rightOutput};
        return i;
    }

    /** x 0.9 and the soft limiter on every sample; the limiter's own work only when some
        sample is beyond its knee or not a number. */
    void scaleAndLimit (float* samples, int numSamples) noexcept
    {
        auto beyondKnee = 0;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto value = samples[i] * outputScale;
            samples[i] = value;
            beyondKnee |= static_cast<int> (! (std::abs (value) <= limiterKnee));
        }

        if (beyondKnee != 0)
            for (int i = 0; i < numSamples; ++i)
                samples[i] = softLimitOutputSample (samples[i]);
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

    // Channels are independent, so each step runs over whole channels: the blockers (the
    // first two side by side), then scaling and limiting, then the peaks. Every sample takes the
    // arithmetic of one sample at a time through the three steps.
    const auto blocked = std::min (channelCount, outputStageDcBlockedChannels);
    auto pairDone = 0;

    if (blocked >= 2 && channels[0] != nullptr && channels[1] != nullptr)
        pairDone = blockDcPairWhileFinite (channels[0], channels[1], numSamples, blockers[0], blockers[1]);

    for (int channel = 0; channel < blocked; ++channel)
    {
        auto* samples = channels[channel];

        if (samples == nullptr)
            continue;

        auto& blocker = blockers[static_cast<std::size_t> (channel)];
        auto done = channel < 2 ? pairDone : 0;
        done += blockDcWhileFinite (samples + done, numSamples - done, blocker);

        for (int i = done; i < numSamples; ++i)
            samples[i] = blockDc (samples[i], blocker);
    }

    for (int channel = 0; channel < channelCount; ++channel)
    {
        auto* samples = channels[channel];

        if (samples == nullptr)
            continue;

        scaleAndLimit (samples, numSamples);
        const auto peak = largestMagnitude (samples, numSamples, 0.0f);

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
