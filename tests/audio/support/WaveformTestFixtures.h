#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

/*
    Fixtures shared by the waveform tests: audio files written on the spot
    and a capture of the waveform log lines.
*/
namespace qo::test
{

/** A fresh, empty folder under the test program's private temporary home. */
juce::File makeScratchFolder (const juce::String& name);

/** Writes a 32-bit float WAV; every channel vector must have the same length. */
juce::File writeFloatWav (const juce::File& file, const std::vector<std::vector<float>>& channels,
                          double sampleRate = 48000.0);

/** Writes a mono 32-bit float WAV of `frames` frames, sample i = generator (i). */
juce::File writeMonoFloatWav (const juce::File& file, int frames, const std::function<float (int)>& generator,
                              double sampleRate = 48000.0);

/** Writes an integer PCM WAV with a hand-made header around the given interleaved sample bytes. */
juce::File writeRawPcmWav (const juce::File& file, int bitsPerSample, int channels, int sampleRate,
                           const std::vector<std::uint8_t>& data);

/** Encodes `seconds` of a 440 Hz sine into an AAC ".m4a" with the ffmpeg program; false when that fails. */
bool writeAacM4a (const juce::File& file, double seconds, int sampleRate = 48000);

/** Writes a short MPEG-4 video without any audio stream, with the ffmpeg program. */
bool writeVideoOnlyMp4 (const juce::File& file);

/** The whole content of a file. */
std::vector<std::uint8_t> readBytes (const juce::File& file);

/**
    Captures every line of the process log from its first use on: the log's
    destination for the rest of the run in the programs that use it (nothing
    else there captures lines).
*/
class WaveformLogCapture
{
public:
    static WaveformLogCapture& get();

    void clear();
    juce::StringArray lines() const;
    bool contains (const juce::String& text) const;

private:
    WaveformLogCapture() = default;
    class Logger;
};

} // namespace qo::test
