/*
 * Turns an audio file into one float buffer: `openAudioFile` supplies the reader, the caps of
 * `PadSampleCache` bound the size, and a single read fills the buffer.
 */
#include "audio/files/AudioFileLoading.h"

#include "audio/files/AudioFileOpening.h"
#include "audio/voices/PadSampleCache.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <new>

namespace qo::audio
{

std::shared_ptr<const juce::AudioBuffer<float>> loadAudioFileIntoBuffer (const juce::File& file, double& sampleRate)
{
    // The reader is owned here and closes the file on every way out.
    const auto reader = openAudioFile (file).reader;

    // Refusing zero channels here also keeps the division by `channels` below from dividing by
    // zero.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        return {};

    const auto channels = static_cast<int> (std::min<unsigned int> (reader->numChannels, PadSampleCache::maxChannels));
    // The sample budget covers all channels together, so by that limit a stereo file gets half the
    // frames of a mono one.
    const auto frames = static_cast<int> (
        std::min<juce::int64> ({reader->lengthInSamples, PadSampleCache::maxFrames,
                                static_cast<juce::int64> (PadSampleCache::maxDecodedSamples / channels)}));

    std::shared_ptr<juce::AudioBuffer<float>> buffer;

    try
    {
        buffer = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }

    // A new `AudioBuffer` holds uninitialised memory.
    buffer->clear();

    if (! reader->read (buffer->getArrayOfWritePointers(), channels, 0, frames))
        return {};

    // Written only after the read succeeded, so a failure leaves the caller's value alone.
    sampleRate = reader->sampleRate;
    return buffer;
}

} // namespace qo::audio
