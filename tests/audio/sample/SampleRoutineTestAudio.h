#pragma once

#include "audio/files/SharedAudioFormatManager.h"
#include "audio/sample/TemporarySampleFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

/*
    Helpers for the offline sample routine tests: read a written file back
    into plain vectors, and count what the routines left in their private
    temporary folder.
*/
namespace qo::test
{

struct DecodedAudio
{
    bool readable = false;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
    std::vector<std::vector<float>> channels;

    std::size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

inline DecodedAudio decodeAudioFile (const juce::File& file)
{
    DecodedAudio decoded;
    auto reader = qo::audio::createReaderForFile (qo::audio::getSharedAudioFormatManager(), file);

    if (reader == nullptr)
        return decoded;

    const auto frames = (int)reader->lengthInSamples;
    juce::AudioBuffer<float> buffer ((int)reader->numChannels, std::max (1, frames));
    buffer.clear();
    reader->read (&buffer, 0, frames, 0, true, true);

    decoded.readable = true;
    decoded.sampleRate = reader->sampleRate;
    decoded.bitsPerSample = (int)reader->bitsPerSample;
    decoded.floatingPoint = reader->usesFloatingPointData;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        decoded.channels.emplace_back (buffer.getReadPointer (channel), buffer.getReadPointer (channel) + frames);

    return decoded;
}

/** Files currently in the routines' private temporary folder. */
inline int countTemporarySampleFiles()
{
    return qo::audio::TemporarySampleFile::getPrivateFolder().getNumberOfChildFiles (juce::File::findFiles);
}

/** A staircase: sample i of channel c is (i + 1) * (c == 0 ? 1 : -1), exact in float. */
inline std::vector<std::vector<float>> staircase (int frames, int channelCount)
{
    std::vector<std::vector<float>> channels ((std::size_t)channelCount, std::vector<float> ((std::size_t)frames));

    for (int c = 0; c < channelCount; ++c)
        for (int i = 0; i < frames; ++i)
            channels[(std::size_t)c][(std::size_t)i] = (float)(i + 1) * (c == 0 ? 1.0f : -1.0f);

    return channels;
}

} // namespace qo::test
