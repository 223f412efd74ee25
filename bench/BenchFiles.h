#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/*
    Audio fixtures of the benchmark programs: a scratch folder removed at
    exit and the long WAV files the file-reading benchmarks share.
*/
namespace qo::bench
{

/** A fresh folder in the temporary folder, removed with everything in it when this is destroyed. */
struct BenchScratchFolder
{
    explicit BenchScratchFolder (const juce::String& name)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, {}, false))
    {
        folder.createDirectory();
    }

    ~BenchScratchFolder() { folder.deleteRecursively(); }

    BenchScratchFolder (const BenchScratchFolder&) = delete;
    BenchScratchFolder& operator= (const BenchScratchFolder&) = delete;

    juce::File folder;
};

/** Seconds of audio in `writeTenMinuteStereoWav`. */
inline constexpr double tenMinutes = 600.0;

/**
    Writes whole `seconds` of stereo 16-bit 48 kHz WAV (10 minutes: about
    115 MB): noise at 0.2 with a burst at 0.9 in the first 600 frames of
    every 12000, so a file reader has real data and transients to find.
*/
inline juce::File writeStereoWav (const juce::File& target, int seconds)
{
    constexpr double sampleRate = 48000.0;
    juce::WavAudioFormat wav;
    auto stream = target.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));
    stream.release();

    constexpr int block = 48000;
    juce::AudioBuffer<float> buffer (2, block);
    juce::Random random (42);

    for (int second = 0; second < seconds; ++second)
    {
        for (int i = 0; i < block; ++i)
        {
            const auto envelope = (i % 12000) < 600 ? 0.9f : 0.2f;
            buffer.setSample (0, i, envelope * (random.nextFloat() * 2.0f - 1.0f));
            buffer.setSample (1, i, envelope * (random.nextFloat() * 2.0f - 1.0f));
        }

        writer->writeFromAudioSampleBuffer (buffer, 0, block);
    }

    return target;
}

/** 10 minutes of `writeStereoWav`. */
inline juce::File writeTenMinuteStereoWav (const juce::File& target)
{
    return writeStereoWav (target, static_cast<int> (tenMinutes));
}

} // namespace qo::bench
