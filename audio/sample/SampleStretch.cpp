/*
 * Changes the length of a region by running it through TimeStretcher in memory, or joins such a
 * stretched head to an unchanged tail. Both entry points open the source, clamp the positions and
 * settle the channel count before they create their output file. The bend calls the stretch for
 * its head, reads that temporary file back into its own output, deletes it and then appends the
 * tail, so the order of the writes is the order of the audio. A length that does not change skips
 * the engine.
 */
#include "audio/sample/SampleStretch.h"

#include "audio/sample/OfflineSampleRoutines.h"
#include "audio/sample/SampleRoutineSupport.h"
#include "audio/sample/TemporarySampleFile.h"
#include "audio/sample/TimeStretchEngine.h"

#include <algorithm>
#include <new>
#include <vector>

namespace qo::audio
{
namespace
{
    constexpr SampleRoutineTexts stretchTexts{"Could not create a temporary file for the stretched sample.",
                                              "Could not create an audio writer for the stretched sample.",
                                              "Failed to write the stretched sample."};

    constexpr SampleRoutineTexts bendTexts{"Could not create a temporary file for the bent sample.",
                                           "Could not create an audio writer for the bent sample.",
                                           "Failed to write the bent sample."};

    // SampleStretch.h states the limit without including the engine, so this stops the build if
    // the two drift apart.
    static_assert (maxStretchChannels == SpectralFrameProcessor::maxChannels);

    // Largest 32-bit int, the type in which frame counts go to the engine and to AudioBuffer.
    constexpr std::int64_t largestFrameCount = 2147483647;
    constexpr int copyBlockFrames = 32768;

    // Frame and hop of the engine in seconds: long enough frames for bass notes,
    // four frames overlapping at every output sample.
    constexpr double stretchFrameSeconds = 0.12;
    // A quarter of the frame length: at 44100 Hz the engine is asked for 5292-frame windows every
    // 1323 frames. Changing one constant alone changes the overlap.
    constexpr double stretchHopSeconds = 0.03;

    /**
        Copies [start, start + count) of the reader into the output unchanged.
        When the output keeps fewer channels than the reader has (a bend whose
        stretched head dropped channels beyond 8), the first ones are copied.
    */
    bool copyFrames (juce::AudioFormatReader& reader, TemporarySampleFile& output, int outputChannels,
                     std::int64_t start, std::int64_t count, const SampleRoutineCancel& cancel)
    {
        // With equal channel counts the copy below is a single call, so this is the one point
        // where it can be cancelled. False covers both cancelling and a failed copy.
        if (cancel && cancel())
            return false;

        if ((int)reader.numChannels == outputChannels)
            return output.writeFromReader (reader, start, count);

        juce::AudioBuffer<float> buffer (outputChannels, copyBlockFrames);

        for (std::int64_t done = 0; done < count;)
        {
            if (cancel && cancel())
                return false;

            const auto frames = (int)std::min<std::int64_t> (count - done, copyBlockFrames);

            if (! reader.read (&buffer, 0, frames, start + done, true, true) || ! output.writeBuffer (buffer, frames))
                return false;

            done += frames;
        }

        return true;
    }

    /** Reads [start, start + count) of the first channelPointers.size() reader channels into storage; false on a failed
     * read. */
    bool readRegion (juce::AudioFormatReader& reader, std::int64_t start, int count, std::vector<float>& storage,
                     std::vector<float*>& channelPointers)
    {
        // Channels lie one after another in storage, which must already hold channels x count
        // floats: with count 1000, channel 2 starts at 2000. The caller's pointers stay valid
        // until storage is resized.
        for (size_t c = 0; c < channelPointers.size(); ++c)
            channelPointers[c] = storage.data() + c * (size_t)count;

        juce::AudioBuffer<float> view (channelPointers.data(), (int)channelPointers.size(), count);
        return reader.read (&view, 0, count, start, true, true);
    }
} // namespace

SampleRenderResult writeStretchedSample (const juce::File& source, std::int64_t start, std::int64_t end,
                                         std::int64_t targetLength, const SampleRoutineCancel& cancel)
{
    const auto reader = openSampleRoutineSource (source);

    if (reader == nullptr)
        return sampleRenderFailure (sampleSourceUnreadableMessage);

    if ((int)reader->numChannels > maxSampleRoutineChannels)
        return sampleRenderFailure (sampleTooLargeMessage());

    const auto length = reader->lengthInSamples;
    const auto regionStart = std::clamp<std::int64_t> (start, 0, length - 1);
    // Tested against the clamped start, so start -5 and end -3 give the single frame [0, 1).
    const auto regionEnd = end < regionStart + 1 ? regionStart + 1 : std::min<std::int64_t> (end, length);
    const auto count = regionEnd - regionStart;
    const auto target = targetLength < 1 ? std::int64_t{1} : std::min (targetLength, largestFrameCount);

    if (count > largestFrameCount)
        return sampleRenderFailure ("Stretch region is too long.");

    // Must come before the channel limit and the engine: an unchanged length needs no stretch, and
    // the engine then cannot refuse it for being short.
    if (count == target)
        return writeTruncatedSample (source, regionStart, regionEnd, false);

    const int channels = std::min ((int)reader->numChannels, maxStretchChannels);

    // Region and result are both held in memory; refuse rather than let a
    // huge target exhaust it.
    if ((std::int64_t)channels * (count + target) > sampleRoutineMemoryBudgetFloats)
        return sampleRenderFailure (sampleTooLargeMessage());

    // The budget allows 536870912 floats, so a stereo region and its result may total 268435456
    // frames. Allocation can still fail below that, hence the catch.
    std::vector<float> inputStorage, outputStorage;

    try
    {
        inputStorage.resize ((size_t)channels * (size_t)count);
        outputStorage.assign ((size_t)channels * (size_t)target, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return sampleRenderFailure (sampleTooLargeMessage());
    }

    std::vector<float*> inputs ((size_t)channels), outputs ((size_t)channels);

    if (! readRegion (*reader, regionStart, (int)count, inputStorage, inputs))
        return sampleRenderFailure ("Failed to read the source sample for stretch.");

    for (size_t c = 0; c < outputs.size(); ++c)
        outputs[c] = outputStorage.data() + c * (size_t)target;

    // Used for the engine's window sizes only; the output file gets the reader's own rate.
    const auto rate = (double)(float)reader->sampleRate;
    bool stretched = false;

    try
    {
        TimeStretcher stretcher;
        stretcher.prepare (channels, (int)(rate * stretchFrameSeconds), (int)(rate * stretchHopSeconds));
        stretcher.setCancelTest (cancel);
        stretched = stretcher.stretchToLength (inputs.data(), (int)count, outputs.data(), (int)target);

        // Asked before stretched is tested, so that a cancelled run is not reported as a source
        // that is too short.
        if (stretcher.wasCancelled())
            return sampleRenderFailure (sampleRoutineCancelledMessage);
    }
    catch (const std::bad_alloc&)
    {
        return sampleRenderFailure (sampleTooLargeMessage());
    }

    if (! stretched)
        return sampleRenderFailure ("Source sample is too short for high-quality stretch.");

    // Created only once the audio is complete, so no failure above has an output file to clean up.
    TemporarySampleFile output (reader->sampleRate, channels);

    if (const auto message = temporaryOutputFailure (output, stretchTexts); message.isNotEmpty())
        return sampleRenderFailure (message);

    const juce::AudioBuffer<float> result (outputs.data(), channels, (int)target);

    if (! output.writeBuffer (result, (int)target))
    {
        output.discard();
        return sampleRenderFailure (stretchTexts.writeFailure);
    }

    return finishSampleRender (output, reader->sampleRate, channels, target, stretchTexts);
}

SampleRenderResult writeBentSample (const juce::File& source, std::int64_t start, std::int64_t sourcePoint,
                                    std::int64_t end, std::int64_t headLength, const SampleRoutineCancel& cancel)
{
    const auto reader = openSampleRoutineSource (source);

    if (reader == nullptr)
        return sampleRenderFailure (sampleSourceUnreadableMessage);

    if ((int)reader->numChannels > maxSampleRoutineChannels)
        return sampleRenderFailure (sampleTooLargeMessage());

    const auto length = reader->lengthInSamples;
    const auto regionStart = std::clamp<std::int64_t> (start, 0, length - 1);
    const auto regionEnd = end < regionStart + 1 ? regionStart + 1 : std::min<std::int64_t> (end, length);
    const auto point = std::clamp (sourcePoint, regionStart, regionEnd);
    const auto head = std::clamp<std::int64_t> (headLength, 0, largestFrameCount);
    // Example: start 1000, point 3000, end 5000 and head 2500 give headSource 2000 and tail 2000,
    // so 2500 + 2000 = 4500 output frames.
    const auto headSource = point - regionStart;
    const auto tail = regionEnd - point;
    const auto outputLength = head + tail;

    // A head cannot be made from no source frames; with head 0 the same point is fine and the tail
    // is the whole region.
    if (point <= regionStart && head != 0)
        return sampleRenderFailure ("Bend source region is empty.");

    if (outputLength <= 0)
        return sampleRenderFailure ("Bend result is empty.");

    // A stretched head keeps at most 8 channels; the whole bend then keeps
    // the same channels so head and tail line up.
    const bool stretchesHead = head != 0 && head != headSource;
    // A head that is left out or keeps its length never meets the engine, so all source channels
    // stay.
    const int channels =
        stretchesHead ? std::min ((int)reader->numChannels, maxStretchChannels) : (int)reader->numChannels;

    TemporarySampleFile output (reader->sampleRate, channels);

    if (const auto message = temporaryOutputFailure (output, bendTexts); message.isNotEmpty())
        return sampleRenderFailure (message);

    if (stretchesHead)
    {
        // Opens the source a second time and, on success, leaves a separate temporary file that
        // this function must delete.
        const auto stretched = writeStretchedSample (source, regionStart, point, head, cancel);

        if (! stretched.ok)
            return sampleRenderFailure (stretched.message.isNotEmpty()
                                            ? stretched.message
                                            : juce::String ("Could not render the bent sample."));

        bool copied = false;

        // The reader lives only within this if, so the file is closed before deleteFile; some
        // systems refuse to delete an open file. The length check guards the join: a head of
        // another length would shift the tail and the total.
        if (auto stretchedReader = openSampleRoutineSource (stretched.outputFile))
            copied = copyFrames (*stretchedReader, output, channels, 0, stretchedReader->lengthInSamples, cancel) &&
                     stretchedReader->lengthInSamples == head;

        // Runs whether or not the copy worked, ahead of the failure return.
        stretched.outputFile.deleteFile();

        if (! copied)
            return sampleRenderFailure (bendTexts.writeFailure);
    }
    else if (head != 0 && ! copyFrames (*reader, output, channels, regionStart, headSource, cancel))
    {
        // copyFrames returns false for both reasons, so the cancel test is asked again to pick the
        // text.
        return sampleRenderFailure (cancel && cancel() ? sampleRoutineCancelledMessage : bendTexts.writeFailure);
    }

    if (tail > 0 && ! copyFrames (*reader, output, channels, point, tail, cancel))
        return sampleRenderFailure (cancel && cancel() ? sampleRoutineCancelledMessage : bendTexts.writeFailure);

    return finishSampleRender (output, reader->sampleRate, channels, outputLength, bendTexts);
}

} // namespace qo::audio
