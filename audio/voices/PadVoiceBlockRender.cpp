#include "audio/voices/PadVoice.h"

#include "audio/voices/PadVoiceRendering.h"

#include <algorithm>
#include <array>
#include <cmath>

/*
    The block-wise render paths of a pad voice (rendering thread). Each chunk of
    frames is worked out in two passes: the control values of every frame first
    (read positions, envelope and fade gains, loop wraps and crossfade partners),
    in the order and arithmetic of `render`, then each channel's samples in one
    loop over the chunk. The samples and the voice's state come out bit for bit
    as `render` leaves them.
*/
namespace qo::audio
{
using namespace voice_rendering;

namespace
{
    /** The same where frame i reads row[i] and row[i + 1]: a loop the compiler vectorises. */
    void interpolateRun (const float* row, const float* fraction, float channelGainValue, float* values,
                         int frames) noexcept
    {
        for (int i = 0; i < frames; ++i)
            values[i] = (row[i] + (row[i + 1] - row[i]) * fraction[i]) * channelGainValue;
    }

    /**
        The interpolated source values of one channel for the chunk, reading through the
        cheapest form the indices allow: bounds-checked (as `readSourceSample` does) unless
        every index lies inside the source.
    */
    void interpolateChannel (const juce::AudioBuffer<float>& source, int channel, domain::SampleChannelMode mode,
                             bool inside, const int* firstIndex, const int* secondIndex, const float* fraction,
                             float* values, int frames) noexcept
    {
        const SourceRow row (source, channel, mode);

        if (row.first == nullptr)
        {
            std::fill_n (values, frames, 0.0f);
            return;
        }

        if (! inside)
        {
            const auto sourceFrames = source.getNumSamples();
            const auto read = [&row, sourceFrames] (int index)
            { return index >= 0 && index < sourceFrames ? row[index] : 0.0f; };
            interpolateFrames (read, firstIndex, secondIndex, fraction, values, frames);
        }
        else if (row.mode != domain::SampleChannelMode::stereo)
        {
            interpolateFrames ([&row] (int index) { return row[index]; }, firstIndex, secondIndex, fraction, values,
                               frames);
        }
        else
        {
            interpolateFrames ([data = row.first] (int index) { return data[index]; }, firstIndex, secondIndex,
                               fraction, values, frames);
        }
    }

    const juce::AudioBuffer<float> emptySource;

    /** Advances `time` by `frames` steps of `step`, as adding it once per frame does. */
    double advance (double time, double step, int frames, bool exact) noexcept
    {
        if (exact)
            return time + static_cast<double> (frames) * step;

        for (int i = 0; i < frames; ++i)
            time += step;

        return time;
    }
} // namespace

void PadVoice::renderBlock (juce::AudioBuffer<float>& output, int firstFrame, int numFrames,
                            const EngineChannelMix& mix, bool anySoloed, float& peakLeft, float& peakRight) noexcept
{
    if (canRenderPlain())
        renderPlain (output, firstFrame, numFrames, mix, anySoloed, peakLeft, peakRight);
    else if (output.getNumChannels() <= 2 || character.characterMode == domain::CharacterMode::clean)
        renderBlockwise (output, firstFrame, numFrames, mix, anySoloed, peakLeft, peakRight);
    else
        render (output, firstFrame, numFrames, mix, anySoloed, peakLeft, peakRight);
}

bool PadVoice::canRenderPlain() const noexcept
{
    return ! looping && ! releasedFromLoop && ! releaseCrossfading && ! releaseFading && ! releasing &&
           character.characterMode == domain::CharacterMode::clean && ! declick && attackFrames == 0 &&
           decayFrames == 0 && releaseFrames == 0 && fadeInFrames == 0 && fadeOutFrames == 0;
}

//==============================================================================
void PadVoice::renderPlain (juce::AudioBuffer<float>& output, int firstFrame, int numFrames,
                            const EngineChannelMix& mix, bool anySoloed, float& peakLeft, float& peakRight) noexcept
{
    if (! active)
        return;

    const auto length = playableLength();
    const auto channels = output.getNumChannels();
    const auto g = busGain (mix, anySoloed);
    const auto balance = balanceGains (mix.pan);
    const auto b = gain * sustainLevel;
    const auto sourceChannels = sample->getNumChannels();
    const auto sourceFrames = sample->getNumSamples();

    // Left uninitialised: each chunk writes the frames it reads.
    std::array<int, chunkFrames> firstIndex;
    std::array<int, chunkFrames> secondIndex;
    std::array<float, chunkFrames> fraction;
    std::array<float, chunkFrames> values;

    for (int done = 0; done < numFrames;)
    {
        const auto chunk = std::min (numFrames - done, chunkFrames);
        auto frames = 0;
        auto ended = false;
        // Every frame reading the next pair of source frames, as at the native rate.
        auto run = true;
        // A position that went below 0 (a negative rate) reads outside the source, which gives silence.
        auto inside = true;

        if (stepsAreExact (position, increment, chunk))
        {
            // Exact steps: frame k's position is position + k x increment, worked out side by side.
            const auto start = position;
            frames = chunk;

            if (! (start + static_cast<double> (chunk - 1) * increment < length))
            {
                frames = 0;

                while (frames < chunk && start + static_cast<double> (frames) * increment < length)
                    ++frames;

                ended = true;
            }

            // Only frames before the region's end convert their position to an int.
            const auto firstWhole = frames > 0 ? static_cast<int> (start) : 0;
            const auto firstOfRun = regionStartFrame + (reverse ? length - firstWhole - 1 : firstWhole);
            auto runs = 1;
            auto insides = 1;

            // At the native rate, forwards and short of the region's last frame, frame k reads
            // the pair from firstOfRun + k with the first frame's fraction: no per-frame work.
            const auto nativeRun = increment == 1.0 && ! reverse && frames > 0 && firstWhole + frames < length &&
                                   firstOfRun >= 0 && firstOfRun + frames < sourceFrames &&
                                   (sourceChannels == 1 || channelMode == domain::SampleChannelMode::stereo);

            if (nativeRun)
            {
                firstIndex[0] = firstOfRun;
                std::fill_n (fraction.begin(), frames, static_cast<float> (start - firstWhole));
            }

            for (int k = 0; k < frames && ! nativeRun; ++k)
            {
                const auto p = start + static_cast<double> (k) * increment;
                const auto w = static_cast<int> (p);
                const auto next = std::min (w + 1, length - 1);
                const auto first = regionStartFrame + (reverse ? length - w - 1 : w);
                const auto second = regionStartFrame + (reverse ? length - next - 1 : next);
                fraction[static_cast<std::size_t> (k)] = static_cast<float> (p - w);
                firstIndex[static_cast<std::size_t> (k)] = first;
                secondIndex[static_cast<std::size_t> (k)] = second;
                runs &= static_cast<int> (second == first + 1) & static_cast<int> (first == firstOfRun + k);
                insides &= static_cast<int> (first >= 0) & static_cast<int> (second >= 0) &
                           static_cast<int> (first < sourceFrames) & static_cast<int> (second < sourceFrames);
            }

            run = runs != 0;
            inside = insides != 0;
            position = start + static_cast<double> (frames) * increment;
            envelopeTime =
                advance (envelopeTime, increment, frames, stepsAreExact (envelopeTime, increment, frames));
        }
        else
        {
            // The read positions one frame at a time, in the order and arithmetic of `render`.
            for (; frames < chunk; ++frames)
            {
                // Compared as a double first: a steep pitch moves the position far past any int.
                if (! (position < length))
                {
                    ended = true;
                    break;
                }

                const auto w = static_cast<int> (position);
                const auto next = std::min (w + 1, length - 1);
                const auto first = regionStartFrame + (reverse ? length - w - 1 : w);
                const auto second = regionStartFrame + (reverse ? length - next - 1 : next);
                fraction[static_cast<std::size_t> (frames)] = static_cast<float> (position - w);
                firstIndex[static_cast<std::size_t> (frames)] = first;
                secondIndex[static_cast<std::size_t> (frames)] = second;
                run = run && second == first + 1 && first == firstIndex[0] + frames;
                inside = inside && first >= 0 && second >= 0 && first < sourceFrames && second < sourceFrames;

                position += increment;
                envelopeTime += increment;
            }
        }

        for (int channel = 0; channel < channels && frames > 0; ++channel)
        {
            const auto cg = channelGain (channel, channels, pan, b, g, balance);

            if (sourceChannels < 1)
            {
                std::fill_n (values.begin(), frames, 0.0f * cg);
            }
            else if (const SourceRow row (*sample, channel, channelMode);
                     inside && run && row.mode == domain::SampleChannelMode::stereo)
            {
                interpolateRun (row.first + firstIndex[0], fraction.data(), cg, values.data(), frames);
            }
            else
            {
                interpolateChannel (*sample, channel, channelMode, inside, firstIndex.data(), secondIndex.data(),
                                    fraction.data(), values.data(), frames);

                for (int i = 0; i < frames; ++i)
                    values[static_cast<std::size_t> (i)] *= cg;
            }

            addAndRaisePeaks (output.getWritePointer (channel, firstFrame + done), values.data(), frames, channel,
                              channels, peakLeft, peakRight);
        }

        if (ended)
        {
            active = false;
            return;
        }

        done += chunk;
    }
}

//==============================================================================
void PadVoice::renderBlockwise (juce::AudioBuffer<float>& output, int firstFrame, int numFrames,
                                const EngineChannelMix& mix, bool anySoloed, float& peakLeft,
                                float& peakRight) noexcept
{
    if (! active)
        return;

    const auto length = playableLength();
    const auto channels = output.getNumChannels();
    const auto loopRuns = looping && loopEndFrame - loopStartFrame > 1.0 && loopEndFrame <= length;
    const auto releaseTailStart = std::max (length - releaseFrames, 0);

    auto end = length;
    auto endFade = 0;

    if (releasedFromLoop)
    {
        end = std::clamp (loopReleaseFrame, 0, length);
        endFade = std::min (static_cast<int> (std::ceil (sourceSampleRate * 0.002)), end);
    }

    const auto releaseCrossfadeLength = releaseCrossfading ? std::max (std::ceil (sourceSampleRate * 0.002), 1.0) : 0.0;
    const auto killLength = releasing ? std::max (static_cast<int> (std::ceil (outputSampleRate * 0.002)), 1) : 0;
    const auto g = busGain (mix, anySoloed);
    const auto balance = balanceGains (mix.pan);
    const auto sourceFrames = sample->getNumSamples();
    const auto crossfadeStart = loopEndFrame - crossfadeFrames;
    const auto wrapSpan = loopEndFrame - loopStartFrame - crossfadeFrames;

    // The gain of a voice with no envelope movement, fades, ramps or release under way is
    // the same for every frame; the rest work it out frame by frame as `render` does.
    const auto steadyGain = attackFrames == 0 && decayFrames == 0 && ! declick && ! releaseFading && ! releasing &&
                            ! releasedFromLoop && fadeInFrames == 0 && fadeOutFrames == 0 &&
                            (loopRuns || releaseFrames == 0);

    // Left uninitialised: each chunk writes the frames it reads.
    std::array<int, chunkFrames> firstIndex;
    std::array<int, chunkFrames> secondIndex;
    std::array<float, chunkFrames> fraction;
    std::array<float, chunkFrames> frameGain;
    std::array<int, chunkFrames> partnerFirstIndex;
    std::array<int, chunkFrames> partnerSecondIndex;
    std::array<float, chunkFrames> partnerFraction;
    std::array<float, chunkFrames> partnerWeight;
    std::array<bool, chunkFrames> crossfading;
    std::array<float, chunkFrames> partnerValues;
    std::array<float, chunkFrames> values;

    const auto sourceIndex = [this, length] (int frame) noexcept
    { return regionStartFrame + (reverse ? length - frame - 1 : frame); };
    const auto indexInside = [sourceFrames] (int index) noexcept { return index >= 0 && index < sourceFrames; };

    for (int done = 0; done < numFrames;)
    {
        const auto chunk = std::min (numFrames - done, chunkFrames);
        auto frames = 0;
        auto ended = false;
        auto anyCrossfade = false;
        auto inside = length > 0;

        // The read pair, crossfade partner and weight of frame f at the current position.
        const auto storeFrame = [&] (std::size_t f, int w, bool blends, float weight) noexcept
        {
            crossfading[f] = blends;

            if (blends)
            {
                const auto partner = position - crossfadeStart + loopStartFrame;
                auto partnerFirst = 0;
                auto partnerSecond = 0;

                if (partner < 0.0)
                {
                    partnerSecond = std::min (1, length - 1);
                }
                else
                {
                    const auto whole = std::floor (partner);
                    partnerFirst = static_cast<int> (std::min (whole, static_cast<double> (length - 1)));
                    partnerSecond = std::clamp (partnerFirst + 1, 0, length - 1);
                }

                anyCrossfade = true;
                partnerWeight[f] = weight;
                partnerFraction[f] = static_cast<float> (partner - std::floor (partner));
                partnerFirstIndex[f] = sourceIndex (partnerFirst);
                partnerSecondIndex[f] = sourceIndex (partnerSecond);
                inside = inside && indexInside (partnerFirstIndex[f]) && indexInside (partnerSecondIndex[f]);
            }

            fraction[f] = static_cast<float> (position - w);
            firstIndex[f] = sourceIndex (w);
            secondIndex[f] = sourceIndex (std::min (w + 1, length - 1));
            inside = inside && indexInside (firstIndex[f]) && indexInside (secondIndex[f]);

            if (! blends)
            {
                // A frame without a partner reads its own pair there, which the blend then ignores.
                partnerFirstIndex[f] = firstIndex[f];
                partnerSecondIndex[f] = secondIndex[f];
                partnerFraction[f] = 0.0f;
            }
        };

        if (steadyGain)
        {
            // Only the loop, the region end and the loop crossfade vary from frame to frame.
            const auto b = gain * envelopeLevel (envelopeTime);

            for (; frames < chunk; ++frames)
            {
                if (loopRuns && position >= loopEndFrame)
                    position = wrapIntoLoop (position, loopEndFrame, wrapSpan);

                if (! (position < end))
                {
                    ended = true;
                    break;
                }

                const auto blends = loopRuns && crossfadeFrames > 0.0 && position >= crossfadeStart;
                storeFrame (static_cast<std::size_t> (frames), static_cast<int> (position), blends,
                            blends ? static_cast<float> ((position - crossfadeStart) / crossfadeFrames) : 0.0f);
                frameGain[static_cast<std::size_t> (frames)] = b;
                position += increment;
                envelopeTime += increment;
            }
        }
        else
        {
            for (; frames < chunk; ++frames)
            {
                if (loopRuns && position >= loopEndFrame)
                    position = wrapIntoLoop (position, loopEndFrame, wrapSpan);

                if (! (position < end) || (releasing && releaseCounter >= killLength))
                {
                    ended = true;
                    break;
                }

                const auto w = static_cast<int> (position);
                const auto t = envelopeTime;
                auto b = gain * envelopeLevel (t);

                if (declick && startRampFrames > 0 && t < startRampFrames)
                    b *= static_cast<float> ((1.0 - std::cos (juce::MathConstants<double>::pi * t / startRampFrames)) /
                                             2.0);

                if (! loopRuns && ! releaseFading && releaseFrames > 0 && w >= releaseTailStart)
                    b *= std::clamp (1.0f - static_cast<float> (w - releaseTailStart) /
                                                static_cast<float> (releaseFrames),
                                     0.0f, 1.0f);

                if (declick && ! loopRuns && ! releaseFading && endRampFrames > 0 && w >= length - endRampFrames)
                {
                    const auto q =
                        std::clamp (static_cast<double> (w + endRampFrames - length) / endRampFrames, 0.0, 1.0);
                    b *= static_cast<float> ((1.0 + std::cos (juce::MathConstants<double>::pi * q)) / 2.0);
                }
                else if (releaseFading)
                {
                    if (releaseFadeLength > 0 && releaseFadePosition < releaseFadeLength)
                    {
                        b = (1.0f - static_cast<float> (releaseFadePosition) /
                                        static_cast<float> (releaseFadeLength)) *
                            releaseFadeStartGain;
                        ++releaseFadePosition;
                    }
                    else
                    {
                        // The note-off fade has reached silence: the voice ends here.
                        releaseFading = false;
                        ended = true;
                        break;
                    }
                }

                if (fadeInFrames > 0 && w < fadeInFrames)
                    b *= static_cast<float> (w) / static_cast<float> (fadeInFrames);

                if (fadeOutFrames > 0 && w >= length - fadeOutFrames)
                    b *= static_cast<float> (std::max (length - w - 1, 0)) / static_cast<float> (fadeOutFrames);

                if (releasedFromLoop && endFade > 0 && w >= end - endFade)
                    b *= static_cast<float> (std::max (end - w, 0)) / static_cast<float> (endFade);

                if (releasing)
                {
                    b *= 1.0f - static_cast<float> (releaseCounter) / static_cast<float> (killLength);
                    ++releaseCounter;
                }

                auto weight = 0.0f;
                auto blends = false;

                if (loopRuns && crossfadeFrames > 0.0 && position >= crossfadeStart)
                {
                    blends = true;
                    weight = static_cast<float> ((position - crossfadeStart) / crossfadeFrames);
                }
                else if (releasedFromLoop && releaseCrossfading && position >= releaseCrossfadeStart &&
                         position < releaseCrossfadeStart + releaseCrossfadeLength)
                {
                    blends = true;
                    weight = static_cast<float> (1.0 - (position - releaseCrossfadeStart) / releaseCrossfadeLength) *
                             releaseCrossfadeWeight;
                }

                storeFrame (static_cast<std::size_t> (frames), w, blends, weight);
                frameGain[static_cast<std::size_t> (frames)] = b;
                position += increment;
                envelopeTime += increment;
            }
        }

        for (int channel = 0; channel < channels && frames > 0; ++channel)
        {
            auto* v = values.data();
            // A region of no frames reads as silence, as `readSourceSample` gives it.
            const auto& source = length > 0 ? *sample : emptySource;
            interpolateChannel (source, channel, channelMode, inside, firstIndex.data(), secondIndex.data(),
                                fraction.data(), v, frames);

            if (anyCrossfade)
            {
                interpolateChannel (source, channel, channelMode, inside, partnerFirstIndex.data(),
                                    partnerSecondIndex.data(), partnerFraction.data(), partnerValues.data(),
                                    frames);

                for (int i = 0; i < frames; ++i)
                {
                    const auto f = static_cast<std::size_t> (i);

                    if (crossfading[f])
                        v[i] = partnerValues[f] * partnerWeight[f] + v[i] * (1.0f - partnerWeight[f]);
                }
            }

            const auto which = channel == 0 ? 0u : 1u;

            if (character.characterMode == domain::CharacterMode::ostra)
                ostraProcessors[which].processBlock (v, frames);
            else if (character.characterMode == domain::CharacterMode::marl)
                marlProcessors[which].processBlock (v, frames);

            for (int i = 0; i < frames; ++i)
                v[i] *= channelGain (channel, channels, pan, frameGain[static_cast<std::size_t> (i)], g, balance);

            addAndRaisePeaks (output.getWritePointer (channel, firstFrame + done), v, frames, channel, channels,
                              peakLeft, peakRight);
        }

        if (ended)
        {
            active = false;
            return;
        }

        done += chunk;
    }
}

} // namespace qo::audio
