#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

/*
    The one WAV writer of the tests: 32-bit float, so every value a test
    writes reads back exactly, through JUCE's own WAV writer. Any thread.
*/
namespace qo::test
{

/** Value of a channel at a frame. */
using FloatWavSignal = std::function<float (int channel, int frame)>;

/** Replaces the file with `frames` frames of the signal; the folder must exist. */
inline juce::File writeFloatWav (const juce::File& file, int channels, int frames, double sampleRate,
                                 const FloatWavSignal& signal)
{
    file.deleteFile();
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int channel = 0; channel < channels; ++channel)
        for (int frame = 0; frame < frames; ++frame)
            buffer.setSample (channel, frame, signal (channel, frame));

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels), 32, {}, 0));

    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }

    return file;
}

} // namespace qo::test
