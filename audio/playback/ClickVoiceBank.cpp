/*
 * A fixed array of slots holds the clicks, so starting one only fills in a slot, and rendering
 * walks the slots and adds a fading sine for each. A slot first counts down its delay, then
 * advances its position, and is reset to a default voice when it ends. Triggers for a block come
 * before its render call, because their offsets count from that block's first sample. The clear
 * flag is the only member meant to cross threads.
 */
#include "audio/playback/ClickVoiceBank.h"

#include <cmath>
#include <limits>

namespace qo::audio
{

namespace
{
    // A sine started at a quarter turn is already 1, so the first sample has the full amplitude
    // and the click has a hard attack.
    constexpr double clickStartPhase = juce::MathConstants<double>::halfPi;
    // The envelope falls to exp(-7), about 0.0009 of the peak, at the end of the click, so the cut
    // there is tiny.
    constexpr double clickDecayRate = 7.0;

    /** Rounds halves to the even neighbour whatever the floating-point rounding mode,
        and keeps the result inside 1..int32 max.
    */
    std::int32_t clickLengthSamples (double exactLength) noexcept
    {
        // Written as a negation so that NaN also gives 1; a length of at least 1 keeps the
        // division in `render` defined.
        if (! (exactLength >= 1.0))
            return 1;

        constexpr auto largest = static_cast<double> (std::numeric_limits<std::int32_t>::max());

        // Converting a larger double to int32 would be undefined, so it is capped first.
        if (exactLength >= largest)
            return std::numeric_limits<std::int32_t>::max();

        auto rounded = std::floor (exactLength);
        const auto fraction = exactLength - rounded;

        // 2.5 stays 2 while 3.5 becomes 4.
        if (fraction > 0.5 || (fraction == 0.5 && std::fmod (rounded, 2.0) != 0.0))
            rounded += 1.0;

        return std::max (static_cast<std::int32_t> (rounded), std::int32_t{1});
    }

    std::int64_t remainingSamples (const ClickVoice& voice) noexcept
    {
        // Widened before the sum, since a length near the int32 maximum plus a delay would
        // overflow 32 bits.
        return static_cast<std::int64_t> (voice.lengthSamples) - voice.position + voice.startDelaySamples;
    }
} // namespace

void ClickVoiceBank::triggerClick (float level, float frequencyHz, float durationSeconds, int offsetSamples,
                                   double sampleRate) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    if (! (sampleRate > 0.0) || ! (level > 0.0f))
        return;

    auto* chosen = &voices[0];
    bool foundFree = false;

    for (auto& voice : voices)
    {
        if (! voice.active)
        {
            chosen = &voice;
            foundFree = true;
            break;
        }
    }

    if (! foundFree)
        for (auto& voice : voices)
            if (remainingSamples (voice) < remainingSamples (*chosen))
                chosen = &voice;

    // Every field is written, so a replaced voice leaves nothing of its old click behind.
    chosen->active = true;
    chosen->position = 0;
    chosen->startDelaySamples = std::max (offsetSamples, 0);
    chosen->lengthSamples = clickLengthSamples (static_cast<double> (durationSeconds) * sampleRate);
    chosen->phase = clickStartPhase;
    chosen->phaseIncrement = juce::MathConstants<double>::twoPi * static_cast<double> (frequencyHz) / sampleRate;
    chosen->amplitude = std::min (level, 1.0f) * amplitudePerLevel;
}

void ClickVoiceBank::render (juce::AudioBuffer<float>& output, int startSample, int numSamples) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // Runs ahead of the early return, so a request is honoured even when there is nothing to draw.
    applyPendingClear();

    const auto bufferLength = output.getNumSamples();

    if (numSamples <= 0 || startSample >= bufferLength)
        return;

    const auto start = std::max (startSample, 0);
    const auto span = std::min (bufferLength - start, numSamples);
    const auto channels = output.getNumChannels();

    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;

        // The onset lies beyond this span: a delay of 700 with a span of 512 leaves 188 for the
        // next call.
        if (voice.startDelaySamples >= span)
        {
            voice.startDelaySamples -= span;
            continue;
        }

        const auto onset = voice.startDelaySamples;
        voice.startDelaySamples = 0;

        const auto count = std::max (std::min (voice.lengthSamples - voice.position, span - onset), 0);
        const auto length = static_cast<double> (voice.lengthSamples);

        for (int k = 0; k < count; ++k)
        {
            // Taken from the position in the whole click, so the decay does not depend on how
            // blocks divide it.
            const auto envelope = std::exp (-clickDecayRate * static_cast<double> (voice.position + k) / length);
            const auto value =
                static_cast<float> (envelope * std::sin (voice.phase + k * voice.phaseIncrement)) * voice.amplitude;

            for (int channel = 0; channel < channels; ++channel)
                output.addSample (channel, start + onset + k, value);
        }

        voice.position += count;
        voice.phase += count * voice.phaseIncrement;

        if (count == 0 || voice.position >= voice.lengthSamples)
            voice = ClickVoice{};
    }
}

void ClickVoiceBank::clear() noexcept
{
    clearRequested.store (false, std::memory_order_relaxed);
    voices.fill (ClickVoice{});
}

bool ClickVoiceBank::applyPendingClear() noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // The exchange reads and lowers the flag in one step, so a request raised just afterwards
    // stays pending for the next call.
    if (! clearRequested.exchange (false, std::memory_order_acq_rel))
        return false;

    voices.fill (ClickVoice{});
    return true;
}

void ClickVoiceBank::requestClear() noexcept
{
    QO_ASSERT_NOT_RENDERING_THREAD();
    clearRequested.store (true, std::memory_order_release);
}

int ClickVoiceBank::offsetForTicks (double ticksIntoBlock, double ticksPerSample, int numSamples) noexcept
{
    constexpr double driftToleranceSamples = 1.0e-6;
    const auto lastSample = static_cast<double> (std::max (numSamples - 1, 0));

    if (! (ticksPerSample > 0.0))
        return 0;

    // A quotient of 99.9999999 would floor to 99; the tolerance makes it 100.
    const auto samples = std::floor (ticksIntoBlock / ticksPerSample + driftToleranceSamples);
    return static_cast<int> (std::clamp (samples, 0.0, lastSample));
}

double ClickVoiceBank::snapToWholeTick (double ticks) noexcept
{
    constexpr double wholeTickTolerance = 1.0e-6;
    const auto nearest = std::round (ticks);
    return std::abs (ticks - nearest) < wholeTickTolerance ? nearest : ticks;
}

int ClickVoiceBank::getActiveVoiceCount() const noexcept
{
    int count = 0;

    for (const auto& voice : voices)
        if (voice.active)
            ++count;

    return count;
}

} // namespace qo::audio
