// The time-based internal effects: reverb, delay and tape delay. Rendering thread.

#include "audio/effects/InternalEffectUnit.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{
namespace
{
    // Repeats and spreads the sound over time, through the library reverb or through one circular
    // line per channel. For each sample the two delays move the current delay toward its target,
    // read the line, write input plus feedback, and only then advance the write position. Reading
    // before writing means the shortest delay, one sample, returns the previous input. Write
    // position, fill count and current delay live in the line, so echoes run on across blocks and
    // both delays use the same lines. A line of size zero is skipped and its channel passes
    // unchanged.
    constexpr double spaceTwoPi = juce::MathConstants<double>::twoPi;

    float lerpSpace (float from, float to, float amount) noexcept
    {
        return from + (to - from) * amount;
    }

    /** A slot of the line: silence where nothing was written since the line was sized (a tape
        delay's flutter reads a few slots ahead of the write position). */
    template <typename Line> float readSlot (const Line& line, int index) noexcept
    {
        return index < line.written ? line.ring[static_cast<std::size_t> (index)] : 0.0f;
    }

    /** Reads the line at a fractional position already inside 0..size. */
    template <typename Line> float readInterpolated (const Line& line, double position) noexcept
    {
        const auto size = line.size;
        auto index = static_cast<int> (std::floor (position));
        const auto fraction = static_cast<float> (position - index);
        // Keeps the index inside the ring even if the position equals the size.
        index = std::clamp (index, 0, size - 1);
        // The ring has no seam: with size 1000, position 999.25 blends three quarters of slot 999
        // with one quarter of slot 0.
        const auto next = (index + 1) % size;
        const auto here = readSlot (line, index);
        return here + (readSlot (line, next) - here) * fraction;
    }

    /** Writes the slot at the line's write position and counts it as written. */
    template <typename Line> void writeSlot (Line& line, float value) noexcept
    {
        line.ring[static_cast<std::size_t> (line.writePosition)] = value;
        // A high-water mark that only grows here. After one full lap it equals the size, and
        // readSlot then returns stored values for the whole ring.
        line.written = std::max (line.written, line.writePosition + 1);
    }

    // The size must be above zero, or the loops would not end; callers skip empty lines first.
    // With size 1000, write position 10 and delay 250, -240 becomes 760. The order matters: a tiny
    // negative position can round up to exactly the size, and the second loop brings that back to
    // 0.
    double wrapPosition (double position, double size) noexcept
    {
        while (position < 0.0)
            position += size;

        while (position >= size)
            position -= size;

        return position;
    }
} // namespace

void InternalEffectUnit::processReverb (juce::AudioBuffer<float>& buffer) noexcept
{
    // The parameters are read only here, so a change to any of them needs recomputeReverb raised
    // before it is heard.
    if (recomputeReverb)
    {
        const auto mix = std::clamp (currentParameters[0], 0.0f, 1.0f);
        const auto size = std::clamp (currentParameters[1], 0.0f, 1.0f);
        const auto damping = std::clamp (currentParameters[2], 0.0f, 1.0f);
        const auto width = std::clamp (currentParameters[3], 0.0f, 1.0f);

        juce::Reverb::Parameters parameters;
        parameters.roomSize = lerpSpace (0.22f, 0.90f, size);
        parameters.damping = lerpSpace (0.1f, 0.9f, damping);
        parameters.wetLevel = lerpSpace (0.0f, 0.6f, mix);
        // The reverb doubles its dry level: 0.5 keeps the dry signal at unity, so
        // raising Mix from 0 adds the tail without lifting the dry signal by 6 dB.
        parameters.dryLevel = 0.5f;
        parameters.width = width;
        parameters.freezeMode = 0.0f;
        reverb.setParameters (parameters);
        recomputeReverb = false;
    }

    const auto numSamples = buffer.getNumSamples();

    // Needs at least one channel. From two upward, only the first two are processed.
    if (buffer.getNumChannels() == 1)
        reverb.processMono (buffer.getWritePointer (0), numSamples);
    else
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
}

int InternalEffectUnit::targetDelaySamples (float time) const noexcept
{
    // Milliseconds in float, as the parameter is: Time 0.01 is 10 ms, not 9.99999.
    const auto milliseconds = time * 1000.0f;
    // The conversion truncates, so an error just below a whole number would lose a sample: 10 ms
    // at 48000 Hz must give 480, not 479.
    const auto samples = static_cast<int> (static_cast<double> (milliseconds) / 1000.0 * sampleRate);

    // The longest delay is 2.5 seconds, 120000 samples at 48000 Hz. Zero or negative times fall
    // through to one sample, because the current slot is not written yet when it is read.
    if (samples > 0)
        return std::min (samples, static_cast<int> (2.5 * sampleRate));

    return 1;
}

void InternalEffectUnit::processDelay (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto mix = currentParameters[0];
    const auto feedback = currentParameters[2];
    const auto target = static_cast<double> (targetDelaySamples (currentParameters[1]));
    const auto glide = std::exp (-1.0 / (0.06 * sampleRate));
    const auto numSamples = buffer.getNumSamples();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto& line = echoLines[static_cast<std::size_t> (lineIndexFor (channel))];
        const auto size = line.size;

        if (size == 0)
            continue;

        // A negative delay marks a line not yet in use, which starts at the target instead of
        // sweeping toward it.
        if (line.currentDelaySamples < 0.0)
            line.currentDelaySamples = target;

        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            // Closes the gap with a 60 ms time constant. While the delay moves, the read point
            // runs faster or slower than the write point, so the echo's pitch bends instead of
            // clicking.
            line.currentDelaySamples += (target - line.currentDelaySamples) * (1.0 - glide);
            const auto read = wrapPosition (line.writePosition - line.currentDelaySamples, size);
            // Stays silent until the line holds as many samples as the delay reaches back, so old
            // contents are not played.
            const auto y = line.currentDelaySamples <= line.filledCount ? readInterpolated (line, read) : 0.0f;

            // The feedback factor is at most 0.9 for a parameter up to 1, so repeats die away. The
            // mix scales only what is heard; at zero mix the line still fills.
            writeSlot (line, x + y * 0.9f * feedback);
            samples[i] = x + y * 0.7f * mix;
            line.filledCount = std::min (line.filledCount + 1, size);

            if (++line.writePosition >= size)
                line.writePosition = 0;
        }
    }
}

void InternalEffectUnit::processTapeDelay (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto mix = currentParameters[0];
    const auto feedback = currentParameters[2];
    const auto tone = currentParameters[3];
    const auto flutter = currentParameters[4];
    const auto target = static_cast<double> (targetDelaySamples (currentParameters[1]));
    const auto glide = std::exp (-1.0 / (0.06 * sampleRate));
    // Flutter shifts the read point by up to 9 samples either way, at 0.15 to 1.6 Hz.
    const auto depth = 9.0 * flutter;
    const auto increment = spaceTwoPi * (0.15 + 1.45 * flutter) / sampleRate;
    const auto toneCoefficient = 0.08f + 0.42f * tone;
    const auto numSamples = buffer.getNumSamples();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto& line = echoLines[static_cast<std::size_t> (lineIndexFor (channel))];
        const auto size = line.size;

        if (size == 0)
            continue;

        if (line.currentDelaySamples < 0.0)
            line.currentDelaySamples = target;

        // Each channel works on its own copy of the phase, 0.7 radians after the previous channel,
        // so the channels waver apart.
        auto phase = std::fmod (flutterPhase + 0.7 * channel, spaceTwoPi);
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            line.currentDelaySamples += (target - line.currentDelaySamples) * (1.0 - glide);
            const auto read =
                wrapPosition (line.writePosition - line.currentDelaySamples + depth * std::sin (phase), size);
            const auto y = line.currentDelaySamples <= line.filledCount ? readInterpolated (line, read) : 0.0f;

            // A one-pole low-pass inside the feedback loop, so each repeat comes back darker than
            // the last. The coefficient runs from 0.08 at tone 0 to 0.5 at tone 1.
            line.filterState += (y - line.filterState) * toneCoefficient;
            const auto z = line.filterState;
            writeSlot (line, x + z * 0.85f * feedback);
            samples[i] = x + z * 0.6f * mix;
            line.filledCount = std::min (line.filledCount + 1, size);

            if (++line.writePosition >= size)
                line.writePosition = 0;

            phase += increment;

            if (phase >= spaceTwoPi)
                phase -= spaceTwoPi;
        }
    }

    // Advanced once per block after all channels have run. Moving it inside the channel loop would
    // speed up the flutter with every extra channel.
    flutterPhase = std::fmod (flutterPhase + numSamples * increment, spaceTwoPi);
}

} // namespace qo::audio
