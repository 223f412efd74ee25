/*
 * Scales a range of a sample so that its highest magnitude reaches a target, in two passes over
 * the source. The first reads only the range to find its peak; the second copies the entire file
 * to a temporary output and changes only the frames inside the range. The gain depends on the
 * final peak, so the passes cannot be merged. A silent, non-finite or already matching peak ends
 * the work between them as a success that writes no file.
 */
#include "audio/sample/SampleNormalize.h"

#include "audio/files/AudioFileOpening.h"
#include "audio/sample/SampleRenderResult.h"
#include "audio/sample/TemporarySampleFile.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{
namespace
{
    constexpr int normalizeBlockFrames = 16384;
    // Linear magnitude, -180 dB relative to 1.0. A peak at or below it counts as silence, which
    // keeps the division for the gain away from zero.
    constexpr float silencePeak = 1.0e-9f;
    // Gains this close to 1 change the level by less than 0.0001 dB and are not worth a new file.
    constexpr float unityTolerance = 1.0e-5f;

    const juce::String sourceUnreadableMessage{"Source sample could not be read."};

    SampleNormalizeResult failure (const juce::String& message)
    {
        SampleNormalizeResult result;
        result.message = message;
        return result;
    }

    /** The highest |x| over every channel of [start, end); false on a failed read. */
    bool measurePeak (juce::AudioFormatReader& reader, std::int64_t start, std::int64_t end, float& peak)
    {
        juce::AudioBuffer<float> buffer ((int)reader.numChannels, normalizeBlockFrames);
        peak = 0.0f;

        for (auto position = start; position < end;)
        {
            const auto frames = (int)std::min<std::int64_t> (end - position, normalizeBlockFrames);

            if (! reader.read (&buffer, 0, frames, position, true, true))
                return false;

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (channel), frames);
                // Both ends matter because the larger swing may be negative: a range of -0.8 to
                // 0.5 gives 0.8.
                const auto magnitude = std::max (std::abs (range.getStart()), std::abs (range.getEnd()));

                // When the vector search carries a NaN through, keep it: a NaN
                // peak leaves the sample untouched instead of scaling it.
                if (std::isnan (magnitude))
                    peak = magnitude;
                else if (! std::isnan (peak))
                    peak = std::max (peak, magnitude);
            }

            position += frames;
        }

        return true;
    }

    // Read and write failures stay apart because the caller reports a different message for each.
    enum class WritePassOutcome
    {
        written,
        readFailed,
        writeFailed
    };

    // Runs over the whole file, not just [start, end), so the output keeps the source's length and
    // the frames around the range pass through unscaled.
    WritePassOutcome writeScaled (juce::AudioFormatReader& reader, TemporarySampleFile& output, std::int64_t start,
                                  std::int64_t end, float gain, float target)
    {
        juce::AudioBuffer<float> buffer ((int)reader.numChannels, normalizeBlockFrames);
        const auto length = reader.lengthInSamples;

        for (std::int64_t position = 0; position < length;)
        {
            const auto frames = (int)std::min<std::int64_t> (length - position, normalizeBlockFrames);

            if (! reader.read (&buffer, 0, frames, position, true, true))
                return WritePassOutcome::readFailed;

            // The range relative to this block, empty when they do not overlap. For [20000,
            // 40000), the block at 0 gives 16384 to 16384, the block at 16384 gives 3616 to 16384,
            // and the block at 32768 gives 0 to 7232.
            const auto first = std::clamp<std::int64_t> (start - position, 0, frames);
            const auto last = std::clamp<std::int64_t> (end - position, 0, frames);

            if (last > first)
            {
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                {
                    auto* samples = buffer.getWritePointer (channel, (int)first);
                    const auto count = (int)(last - first);
                    juce::FloatVectorOperations::multiply (samples, gain, count);
                    // Rounding in the product can land just above the target; the clip makes the
                    // target a hard ceiling.
                    juce::FloatVectorOperations::clip (samples, samples, -target, target, count);
                }
            }

            if (! output.writeBuffer (buffer, frames))
                return WritePassOutcome::writeFailed;

            position += frames;
        }

        return WritePassOutcome::written;
    }
} // namespace

SampleNormalizeResult writeNormalizedSample (const juce::File& source, std::int64_t start, std::int64_t end,
                                             float targetPeak)
{
    const auto reader = openAudioFile (source).reader;

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels <= 0)
        return failure (sourceUnreadableMessage);

    if ((int)reader->numChannels > maxSampleRoutineChannels)
        return failure (sampleTooLargeMessage());

    const auto length = reader->lengthInSamples;
    const auto clampedStart = std::clamp<std::int64_t> (start, 0, length);
    // Clamped independently of the start, so an inverted range stays inverted and the next test
    // refuses it along with an empty one.
    const auto clampedEnd = std::clamp<std::int64_t> (end, 0, length);

    if (clampedStart >= clampedEnd)
        return failure ("Normalize region is empty.");

    // The negated comparison also refuses NaN, for which every ordered comparison is false.
    if (! (targetPeak > 0.0f) || ! std::isfinite (targetPeak))
        return failure ("Normalize target is invalid.");

    float peak = 0.0f;

    if (! measurePeak (*reader, clampedStart, clampedEnd, peak))
        return failure (sourceUnreadableMessage);

    SampleNormalizeResult result;
    // Set before the early returns below: leaving the sample as it is counts as success, and the
    // measured peak is still reported.
    result.ok = true;
    result.peak = peak;

    if (! (peak > silencePeak) || ! std::isfinite (peak))
        return result;

    // A target of 0.9 over a peak of 0.45 gives a gain of 2.
    const auto gain = targetPeak / peak;

    // A large target over a tiny peak can overflow to infinity; such a gain is reported but not
    // applied.
    if (! std::isfinite (gain) || ! (std::abs (gain - 1.0f) > unityTolerance))
    {
        result.gain = gain;
        return result;
    }

    const auto numChannels = (int)reader->numChannels;
    TemporarySampleFile output (reader->sampleRate, numChannels);

    // Tested before the general check so that a writer failure keeps its own message; the other
    // states that are not ready share the next one.
    if (output.getStatus() == TemporarySampleFile::Status::writerFailed)
        return failure ("Could not create an audio writer for the normalized sample.");

    if (! output.isReady())
        return failure ("Could not create a temporary file for the normalized sample.");

    switch (writeScaled (*reader, output, clampedStart, clampedEnd, gain, targetPeak))
    {
    case WritePassOutcome::readFailed:
        return failure (sourceUnreadableMessage);
    case WritePassOutcome::writeFailed:
        return failure ("Failed to write the normalized sample.");
    case WritePassOutcome::written:
        break;
    }

    const auto file = output.finish (length);

    if (file == juce::File())
        return failure ("Failed to write the normalized sample.");

    // Reached only once finish has returned a real file, so changed and outputFile are set
    // together.
    result.changed = true;
    result.outputFile = file;
    result.gain = gain;
    result.sampleRate = reader->sampleRate;
    result.numChannels = numChannels;
    result.numSamples = length;
    result.durationSeconds = sampleDurationSeconds (length, reader->sampleRate);
    return result;
}

} // namespace qo::audio
