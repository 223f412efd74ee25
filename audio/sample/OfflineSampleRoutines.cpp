/*
 * The three renderers follow one sequence: open the source, refuse it on channel count, resolve
 * the request to real frames, open a temporary output, stream blocks into it, then pass it to
 * finishSampleRender with a frame count worked out beforehand. Those checks come before the output
 * is constructed, so a refused request never gets as far as a temporary file. Frames that must be
 * reordered or picked from one channel go through the local block helpers; plain copies use the
 * output's own writeFromReader. Reader, buffers and output are local to each call.
 */
#include "audio/sample/OfflineSampleRoutines.h"

#include "audio/sample/SampleRoutineSupport.h"
#include "audio/sample/TemporarySampleFile.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace qo::audio
{
namespace
{
    // Frames per read and write. Every block count is limited to this before it is narrowed from
    // 64 bits, so the casts to int cannot overflow.
    constexpr int blockFrames = 32768;

    // The texts are positional: temporary file, writer, write failure.
    constexpr SampleRoutineTexts truncateTexts{"Could not create a temporary file for the truncated sample.",
                                               "Could not create an audio writer for the truncated sample.",
                                               "Failed to write the truncated sample."};

    constexpr SampleRoutineTexts monoTexts{"Could not create a temporary file for the mono channel.",
                                           "Could not create an audio writer for the mono channel.",
                                           "Failed to write the mono channel."};

    constexpr SampleRoutineTexts removeTexts{"Could not create a temporary file for the removed sample.",
                                             "Could not create an audio writer for the removed sample.",
                                             "Failed to write the removed sample."};

    // Tested before a block buffer is sized from the channel count: 8 channels of 32768 floats
    // already take 1 MB.
    bool exceedsChannelLimit (const juce::AudioFormatReader& reader)
    {
        return (int)reader.numChannels > maxSampleRoutineChannels;
    }

    // Half-open, and holding at least one frame once clampTruncateRegion has filled it.
    struct ClampedRegion
    {
        std::int64_t start = 0;
        std::int64_t end = 0;
    };

    /** At least one sample, always inside the file. */
    ClampedRegion clampTruncateRegion (std::int64_t length, std::int64_t start, std::int64_t end)
    {
        // Needs a length of at least 1, because std::clamp is undefined when its upper bound lies
        // below its lower one. With length 100, a request of 250 to 40 becomes [99, 100) and 10 to
        // 500 becomes [10, 100).
        ClampedRegion region;
        region.start = std::clamp<std::int64_t> (start, 0, length - 1);
        // Compares with the clamped start, not the requested one: -5 to -2 has start 0, so its end
        // becomes 1.
        region.end = end <= region.start ? region.start + 1 : std::min (end, length);
        return region;
    }

    /** Writes [start, end) of every channel back to front, one block at a time. */
    bool writeReversedRegion (juce::AudioFormatReader& reader, TemporarySampleFile& output, std::int64_t start,
                              std::int64_t end)
    {
        // Blocks are taken from the tail of the region towards its start. For [0, 70000) the reads
        // begin at 37232, 4464 and 0, the last one holding 4464 frames.
        juce::AudioBuffer<float> buffer ((int)reader.numChannels, blockFrames);
        auto remaining = end - start;

        while (remaining > 0)
        {
            const auto frames = (int)std::min<std::int64_t> (remaining, blockFrames);
            // Reduced before the read, so that start + remaining is the first frame of the block
            // being taken.
            remaining -= frames;

            if (! reader.read (&buffer, 0, frames, start + remaining, true, true))
                return false;

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                // Descending block order alone would leave each block playing forwards; reversing
                // inside the block completes the mirror image.
                auto* samples = buffer.getWritePointer (channel);
                std::reverse (samples, samples + frames);
            }

            if (! output.writeBuffer (buffer, frames))
                return false;
        }

        return true;
    }

    /** Writes one channel of [start, end), forwards or back to front, one block at a time. */
    bool writeChannelRegion (juce::AudioFormatReader& reader, TemporarySampleFile& output, int channelIndex,
                             std::int64_t start, std::int64_t end, bool reverse)
    {
        // The reader fills every channel, so a full-width buffer is needed even though one channel
        // is kept.
        juce::AudioBuffer<float> sourceBuffer ((int)reader.numChannels, blockFrames);
        juce::AudioBuffer<float> monoBuffer (1, blockFrames);
        auto remaining = end - start;

        while (remaining > 0)
        {
            const auto frames = (int)std::min<std::int64_t> (remaining, blockFrames);
            // Both formulas use remaining before this block is subtracted. For [1000, 41000),
            // forwards reads at 1000 and then 33768; reversed reads at 8232 and then 1000, with
            // 7232 frames in the second block.
            const auto position = reverse ? start + remaining - frames : end - remaining;
            remaining -= frames;

            if (! reader.read (&sourceBuffer, 0, frames, position, true, true))
                return false;

            monoBuffer.copyFrom (0, 0, sourceBuffer, channelIndex, 0, frames);

            if (reverse)
            {
                auto* samples = monoBuffer.getWritePointer (0);
                std::reverse (samples, samples + frames);
            }

            if (! output.writeBuffer (monoBuffer, frames))
                return false;
        }

        return true;
    }
} // namespace

SampleRenderResult writeTruncatedSample (const juce::File& source, std::int64_t start, std::int64_t end, bool reverse,
                                         double maxPlayedSeconds)
{
    const auto reader = openSampleRoutineSource (source);

    if (reader == nullptr)
        return sampleRenderFailure (sampleSourceUnreadableMessage);

    if (exceedsChannelLimit (*reader))
        return sampleRenderFailure (sampleTooLargeMessage());

    auto region = clampTruncateRegion (reader->lengthInSamples, start, end);

    // Zero, negative, NaN and infinite limits all mean no limit.
    if (maxPlayedSeconds > 0.0 && std::isfinite (maxPlayedSeconds))
    {
        // In double first, so a huge limit cannot overflow before the region bounds it.
        const double limit = maxPlayedSeconds * reader->sampleRate;

        if (limit < (double)(region.end - region.start))
        {
            // The cast drops a partial frame, and a limit shorter than one frame still keeps one.
            // At 44100 Hz, 2 seconds of [0, 441000) keep 88200 frames: [0, 88200) forwards,
            // [352800, 441000) reversed.
            const auto kept = std::max<std::int64_t> (1, (std::int64_t)limit);

            if (reverse)
                region.start = region.end - kept;
            else
                region.end = region.start + kept;
        }
    }

    const auto numChannels = (int)reader->numChannels;
    // Taken after the limit has been applied, so it equals the frames that are written.
    const auto numSamples = region.end - region.start;

    TemporarySampleFile output (reader->sampleRate, numChannels);

    if (const auto message = temporaryOutputFailure (output, truncateTexts); message.isNotEmpty())
        return sampleRenderFailure (message);

    const auto written = reverse ? writeReversedRegion (*reader, output, region.start, region.end)
                                 : output.writeFromReader (*reader, region.start, numSamples);

    if (! written)
        return sampleRenderFailure (truncateTexts.writeFailure);

    return finishSampleRender (output, reader->sampleRate, numChannels, numSamples, truncateTexts);
}

SampleRenderResult writeMonoChannelSample (const juce::File& source, int channelIndex, std::int64_t start,
                                           std::int64_t end, bool reverse)
{
    const auto reader = openSampleRoutineSource (source);

    if (reader == nullptr || reader->numChannels <= 1)
        return sampleRenderFailure ("Source sample is not stereo.");

    // writeChannelRegion hands the index to copyFrom without testing it, so it has to be rejected
    // here. It counts from 0: a stereo file accepts 0 and 1.
    if (channelIndex < 0 || channelIndex >= (int)reader->numChannels)
        return sampleRenderFailure ("Selected source channel is not available.");

    if (exceedsChannelLimit (*reader))
        return sampleRenderFailure (sampleTooLargeMessage());

    const auto region = clampTruncateRegion (reader->lengthInSamples, start, end);
    const auto numSamples = region.end - region.start;

    // One channel whatever the source has, matching the mono buffer that writeChannelRegion
    // writes.
    TemporarySampleFile output (reader->sampleRate, 1);

    if (const auto message = temporaryOutputFailure (output, monoTexts); message.isNotEmpty())
        return sampleRenderFailure (message);

    if (! writeChannelRegion (*reader, output, channelIndex, region.start, region.end, reverse))
        return sampleRenderFailure (monoTexts.writeFailure);

    return finishSampleRender (output, reader->sampleRate, 1, numSamples, monoTexts);
}

SampleRenderResult writeRemovedSample (const juce::File& source, std::int64_t start, std::int64_t end)
{
    const auto reader = openSampleRoutineSource (source);

    if (reader == nullptr)
        return sampleRenderFailure (sampleSourceUnreadableMessage);

    if (exceedsChannelLimit (*reader))
        return sampleRenderFailure (sampleTooLargeMessage());

    const auto length = reader->lengthInSamples;
    // The start may equal the length here, unlike in clampTruncateRegion, so a start past the end
    // yields an empty region instead of the last frame.
    const auto clampedStart = std::clamp<std::int64_t> (start, 0, length);
    // The clamped start is the lower bound, so an inverted request collapses to empty and never
    // gives a negative size: 300 to 200 becomes [300, 300).
    const auto clampedEnd = std::clamp<std::int64_t> (end, clampedStart, length);

    if (clampedEnd - clampedStart <= 0)
        return sampleRenderFailure ("Remove region is empty.");

    if (clampedStart == 0 && clampedEnd == length)
        return sampleRenderFailure ("Remove result is empty.");

    const auto numChannels = (int)reader->numChannels;
    // Cutting [200, 500) out of 1000 frames leaves 700: a head of 200 and a tail of 500.
    const auto numSamples = length - (clampedEnd - clampedStart);

    TemporarySampleFile output (reader->sampleRate, numChannels);

    if (const auto message = temporaryOutputFailure (output, removeTexts); message.isNotEmpty())
        return sampleRenderFailure (message);

    // The head must go first, since the tail is appended directly after it, and a failed head
    // skips the tail. A cut touching either end of the file makes one of these calls ask for zero
    // frames; the checks above rule out both being zero.
    const auto headWritten = output.writeFromReader (*reader, 0, clampedStart);
    const auto tailWritten = headWritten && output.writeFromReader (*reader, clampedEnd, length - clampedEnd);

    if (! tailWritten)
        return sampleRenderFailure (removeTexts.writeFailure);

    return finishSampleRender (output, reader->sampleRate, numChannels, numSamples, removeTexts);
}

} // namespace qo::audio
