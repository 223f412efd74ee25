#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

/*
    An audio file read back whole, with the facts of its format: what the
    render and writing tests check a file against.

        const auto wav = qo::test::readAudioFileContents (file);
        ASSERT_TRUE (wav.has_value());
        EXPECT_EQ (wav->audio.getNumSamples(), 96000);
*/
namespace qo::test
{

struct AudioFileContents
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
    juce::String formatName;
};

/** Nothing when no basic format reads the file. */
inline std::optional<AudioFileContents> readAudioFileContents (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return std::nullopt;

    AudioFileContents contents;
    contents.sampleRate = reader->sampleRate;
    contents.bitsPerSample = static_cast<int> (reader->bitsPerSample);
    contents.floatingPoint = reader->usesFloatingPointData;
    contents.formatName = reader->getFormatName();
    contents.audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&contents.audio, 0, contents.audio.getNumSamples(), 0, true, true);
    return contents;
}

/** The largest magnitude over every channel of [start, start + count). */
inline float peakBetween (const juce::AudioBuffer<float>& audio, int start, int count)
{
    float peak = 0.0f;

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        peak = std::max (peak, audio.getMagnitude (channel, start, count));

    return peak;
}

} // namespace qo::test
