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
        Calls use (read) with the cheapest reader of one channel's source values that the
        indices allow: bounds-checked (as `readSourceSample` does) unless every index lies
        inside the source; zeros for a source without channels.
    */
    template <typename Use>
    void withSourceReader (const juce::AudioBuffer<float>& source, int channel, domain::SampleChannelMode mode,
                           bool inside, Use&& use) noexcept
    {
        const SourceRow row (source, channel, mode);

        if (row.first == nullptr)
        {
            use ([] (int) { return 0.0f; });
        }
        else if (! inside)
        {
            const auto sourceFrames = source.getNumSamples();
            use ([&row, sourceFrames] (int index) { return index >= 0 && index < sourceFrames ? row[index] : 0.0f; });
        }
        else if (row.mode != domain::SampleChannelMode::stereo)
        {
            use ([&row] (int index) { return row[index]; });
        }
        else
        {
            use ([data = row.first] (int index) { return data[index]; });
        }
    }

    /** The interpolated source values of one channel for the chunk. */
    void interpolateChannel (const juce::AudioBuffer<float>& source, int channel, domain::SampleChannelMode mode,
                             bool inside, const int* firstIndex, const int* secondIndex, const float* fraction,
                             float* values, int frames) noexcept
    {
        withSourceReader (source, channel, mode, inside,
                          [&] (const auto& read)
                          { interpolateFrames (read, firstIndex, secondIndex, fraction, values, frames); });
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
            envelopeTime = advance (envelopeTime, increment, frames, stepsAreExact (envelopeTime, increment, frames));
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
                                const EngineChannelMix& mix, bool anySoloed, float& peakLeft, float& peakRight) noexcept
{
    if (! active)
        return;

    const auto bounds = frameBounds();
    const auto length = bounds.length;
    const auto loopRuns = bounds.loopRuns;
    const auto end = bounds.end;
    const auto channels = output.getNumChannels();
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
    // With no attack or decay the envelope stays at its sustain level, whatever the time.
    const auto steadyLevel = gain * envelopeLevel (envelopeTime);

    // Left uninitialised: each chunk writes the frames it reads.
    std::array<int, chunkFrames> firstIndex;
    std::array<int, chunkFrames> secondIndex;
    std::array<float, chunkFrames> fraction;
    std::array<float, chunkFrames> frameLevel;
    std::array<int, chunkFrames> partnerFirstIndex;
    std::array<int, chunkFrames> partnerSecondIndex;
    std::array<float, chunkFrames> partnerFraction;
    std::array<float, chunkFrames> partnerWeight;
    std::array<bool, chunkFrames> crossfading;
    std::array<float, chunkFrames> values;
    std::array<float, chunkFrames> secondValues;

    const auto sourceIndex = [this, length] (int frame) noexcept
    { return regionStartFrame + (reverse ? length - frame - 1 : frame); };
    const auto indexInside = [sourceFrames] (int index) noexcept { return index >= 0 && index < sourceFrames; };

    // A mono source, or a stereo one mixed to one row, gives every output channel the same source values.
    const auto sameSourceValues =
        channels > 1 &&
        (sample->getNumChannels() < 2 || channelMode == domain::SampleChannelMode::mono ||
         channelMode == domain::SampleChannelMode::monoLeft || channelMode == domain::SampleChannelMode::monoRight);

    // Below this read position a forward voice of steady gain reads frames w and w + 1 of the region,
    // both inside the source, with no loop wrap, region end or crossfade to check for (0: never).
    auto plainRunEnd = 0.0;

    if (steadyGain && ! reverse && increment > 0.0 && regionStartFrame >= 0)
    {
        plainRunEnd = std::min ({static_cast<double> (end), static_cast<double> (length - 1),
                                 static_cast<double> (sourceFrames - regionStartFrame - 1)});

        if (loopRuns)
            plainRunEnd = std::min (plainRunEnd, loopEndFrame);

        if (loopRuns && crossfadeFrames > 0.0)
            plainRunEnd = std::min (plainRunEnd, crossfadeStart);

        // A limit that is not a number leaves every frame to the checks.
        if (! (plainRunEnd > 0.0))
            plainRunEnd = 0.0;
    }

    for (int done = 0; done < numFrames;)
    {
        const auto chunk = std::min (numFrames - done, chunkFrames);
        auto frames = 0;
        auto ended = false;
        auto anyCrossfade = false;
        auto inside = length > 0;

        // The read pair of frame f at read position `at`, and its crossfade partner and weight.
        const auto storeFrame = [&] (std::size_t f, double at, int w, bool blends, float weight) noexcept
        {
            crossfading[f] = blends;

            if (blends)
            {
                const auto partner = crossfadePartner (at, crossfadeStart, loopStartFrame, length);
                anyCrossfade = true;
                partnerWeight[f] = weight;
                partnerFraction[f] = partner.fraction;
                partnerFirstIndex[f] = sourceIndex (partner.first);
                partnerSecondIndex[f] = sourceIndex (partner.second);
                inside = inside && indexInside (partnerFirstIndex[f]) && indexInside (partnerSecondIndex[f]);
            }

            fraction[f] = static_cast<float> (at - w);
            firstIndex[f] = sourceIndex (w);
            secondIndex[f] = sourceIndex (std::min (w + 1, length - 1));
            inside = inside && indexInside (firstIndex[f]) && indexInside (secondIndex[f]);
        };

        if (steadyGain)
        {
            // Only the loop, the region end and the loop crossfade vary from frame to frame; the
            // positions stay in registers until the chunk is done.
            auto at = position;
            auto time = envelopeTime;

            while (frames < chunk)
            {
                if (plainRunEnd > 0.0 && at >= 0.0 && at < plainRunEnd)
                {
                    // Frames short of every wrap, end and crossfade, whose pairs lie inside the source.
                    for (; frames < chunk && at < plainRunEnd; ++frames)
                    {
                        const auto f = static_cast<std::size_t> (frames);
                        const auto w = static_cast<int> (at);
                        crossfading[f] = false;
                        fraction[f] = static_cast<float> (at - w);
                        firstIndex[f] = regionStartFrame + w;
                        secondIndex[f] = regionStartFrame + w + 1;
                        at += increment;
                        time += increment;
                    }

                    continue;
                }

                if (loopRuns && at >= loopEndFrame)
                    at = wrapIntoLoop (at, loopEndFrame, wrapSpan);

                if (! (at < end))
                {
                    ended = true;
                    break;
                }

                auto weight = 0.0f;
                const auto blends = crossfadeWeight (bounds, at, weight);
                storeFrame (static_cast<std::size_t> (frames), at, static_cast<int> (at), blends, weight);
                at += increment;
                time += increment;
                ++frames;
            }

            position = at;
            envelopeTime = time;
        }
        else
        {
            for (; frames < chunk; ++frames)
            {
                if (loopRuns && position >= loopEndFrame)
                    position = wrapIntoLoop (position, loopEndFrame, wrapSpan);

                if (! (position < end) || (releasing && releaseCounter >= bounds.killLength))
                {
                    ended = true;
                    break;
                }

                const auto w = static_cast<int> (position);
                auto b = 0.0f;

                if (! frameGain (bounds, w, envelopeTime, b))
                {
                    ended = true;
                    break;
                }

                auto weight = 0.0f;
                const auto blends = crossfadeWeight (bounds, position, weight);
                storeFrame (static_cast<std::size_t> (frames), position, w, blends, weight);
                frameLevel[static_cast<std::size_t> (frames)] = b;
                position += increment;
                envelopeTime += increment;
            }
        }

        // The interpolated (and crossfaded) values of one channel into `v`.
        const auto interpolate = [&] (int channel, float* v) noexcept
        {
            // A region of no frames reads as silence, as `readSourceSample` gives it.
            withSourceReader (length > 0 ? *sample : emptySource, channel, channelMode, inside,
                              [&] (const auto& read)
                              {
                                  interpolateFrames (read, firstIndex.data(), secondIndex.data(), fraction.data(), v,
                                                     frames);

                                  if (! anyCrossfade)
                                      return;

                                  for (int i = 0; i < frames; ++i)
                                  {
                                      const auto f = static_cast<std::size_t> (i);

                                      if (! crossfading[f])
                                          continue;

                                      const auto p0 = read (partnerFirstIndex[f]);
                                      const auto p1 = read (partnerSecondIndex[f]);
                                      v[i] = (p0 + (p1 - p0) * partnerFraction[f]) * partnerWeight[f] +
                                             v[i] * (1.0f - partnerWeight[f]);
                                  }
                              });
        };

        // The channel's gain on `v`, then into the output.
        const auto addChannel = [&] (int channel, float* v) noexcept
        {
            if (steadyGain)
            {
                const auto cg = channelGain (channel, channels, pan, steadyLevel, g, balance);

                for (int i = 0; i < frames; ++i)
                    v[i] *= cg;
            }
            else
            {
                for (int i = 0; i < frames; ++i)
                    v[i] *= channelGain (channel, channels, pan, frameLevel[static_cast<std::size_t> (i)], g, balance);
            }

            addAndRaisePeaks (output.getWritePointer (channel, firstFrame + done), v, frames, channel, channels,
                              peakLeft, peakRight);
        };

        if (frames > 0 && character.characterMode == domain::CharacterMode::clean && sameSourceValues)
        {
            // Worked out once; each channel scales its own copy.
            interpolate (0, secondValues.data());

            for (int channel = 0; channel < channels; ++channel)
            {
                std::copy_n (secondValues.begin(), frames, values.begin());
                addChannel (channel, values.data());
            }
        }
        else if (frames > 0 && character.characterMode == domain::CharacterMode::clean)
        {
            for (int channel = 0; channel < channels; ++channel)
            {
                interpolate (channel, values.data());
                addChannel (channel, values.data());
            }
        }
        else if (frames > 0)
        {
            // A character engine per channel (renderBlock sends at most two channels here): the
            // two channels' engines run side by side.
            std::array<float*, 2> channelValues{values.data(), secondValues.data()};
            interpolate (0, channelValues[0]);

            if (channels > 1 && sameSourceValues)
                std::copy_n (values.begin(), frames, secondValues.begin());
            else if (channels > 1)
                interpolate (1, channelValues[1]);

            if (character.characterMode == domain::CharacterMode::marl && channels == 2)
                MarlCharacterProcessor::processPair (marlProcessors[0], channelValues[0], marlProcessors[1],
                                                     channelValues[1], frames);
            else
                for (int channel = 0; channel < channels; ++channel)
                {
                    auto& processor = character.characterMode == domain::CharacterMode::marl
                                          ? static_cast<CharacterProcessor&> (marlProcessors[channel == 0 ? 0u : 1u])
                                          : ostraProcessors[channel == 0 ? 0u : 1u];
                    processor.processBlock (channelValues[static_cast<std::size_t> (channel)], frames);
                }

            for (int channel = 0; channel < channels; ++channel)
                addChannel (channel, channelValues[static_cast<std::size_t> (channel)]);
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
