#include "audio/files/AudioFileLoading.h"

#include "audio/files/SharedAudioFormatManager.h"
#include "audio/voices/PadSampleCache.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <new>

namespace qo::audio
{
bool audioFileLengthFitsFile (const juce::AudioFormatReader& reader, juce::int64 fileSize)
{
    const auto format = reader.getFormatName();

    if (format != "WAV file" && format != "AIFF file")
        return true;

    const auto bytesPerFrame =
        static_cast<juce::int64> (reader.numChannels) * std::max<juce::int64> (1, (reader.bitsPerSample + 7) / 8);
    return reader.lengthInSamples <= fileSize / bytesPerFrame;
}

std::shared_ptr<const juce::AudioBuffer<float>> loadAudioFileIntoBuffer (const juce::File& file, double& sampleRate)
{
    // The reader is owned here and closes the file on every way out.
    const auto reader = createReaderForFile (getSharedAudioFormatManager(), file);

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        return {};

    const auto channels = static_cast<int> (std::min<unsigned int> (reader->numChannels, PadSampleCache::maxChannels));
    if (! audioFileLengthFitsFile (*reader, file.getSize()))
        return {};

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

    buffer->clear();

    if (! reader->read (buffer->getArrayOfWritePointers(), channels, 0, frames))
        return {};

    sampleRate = reader->sampleRate;
    return buffer;
}

} // namespace qo::audio
