// qo_stretch_tool: runs the sample stretch routine from the command line, so
// its speed and sound can be compared with other stretchers on the same file
// (bench/compare-stretch.sh).
//
//   qo_stretch_tool <source.wav> <output.wav> <factor>
//       stretches the whole source to factor x its length, writes a 32-bit
//       float WAV and prints the milliseconds the stretch took;
//   qo_stretch_tool --generate <output.wav> <seconds>
//       writes a stereo 44.1 kHz 16-bit test file of music-like audio.
#include "audio/files/AudioFileOpening.h"
#include "audio/sample/SampleStretch.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <random>

using namespace qo::audio;

namespace
{
constexpr double pi = 3.14159265358979323846;

int usage()
{
    std::cerr << "usage: qo_stretch_tool <source> <output.wav> <factor>\n"
                 "       qo_stretch_tool --generate <output.wav> <seconds>\n";
    return 2;
}

juce::File fileFromArgument (const char* argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argument));
}

// Decaying chords of six partials every half second, a little noise and
// a click per beat: tonal, transient and noisy content at once.
int generate (const juce::File& target, double seconds)
{
    constexpr double sampleRate = 44100.0;
    const auto frames = (int)(seconds * sampleRate);
    juce::AudioBuffer<float> audio (2, std::max (1, frames));
    std::mt19937 generator (1234);
    std::uniform_real_distribution<float> noise (-0.02f, 0.02f);
    const double roots[] = {110.0, 146.83, 164.81, 98.0};

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / sampleRate;
        const auto note = (int)(t * 2.0);
        const double age = t - note * 0.5;
        double value = 0.0;

        for (int partial = 1; partial <= 6; ++partial)
            value += std::sin (2.0 * pi * roots[note % 4] * partial * t) / partial;

        value *= 0.2 * std::exp (-3.0 * age);

        if (age < 0.002)
            value += 0.5 * std::exp (-age * 3000.0);

        audio.setSample (0, i, (float)value + noise (generator));
        audio.setSample (1, i, 0.8f * (float)value + noise (generator));
    }

    target.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (target.createOutputStream().release(), sampleRate, 2, 16, {}, 0));

    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, frames))
    {
        std::cerr << "could not write " << target.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}

int stretch (const juce::File& source, const juce::File& target, double factor)
{
    auto reader = openAudioFile (source).reader;

    if (reader == nullptr)
    {
        std::cerr << "could not read " << source.getFullPathName() << "\n";
        return 1;
    }

    const auto length = reader->lengthInSamples;
    reader.reset();

    const auto started = std::chrono::steady_clock::now();
    const auto result = writeStretchedSample (source, 0, length, (std::int64_t)std::llround ((double)length * factor));
    const auto elapsed = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started);

    if (! result.ok)
    {
        std::cerr << result.message << "\n";
        return 1;
    }

    target.deleteFile();

    if (! result.outputFile.moveFileTo (target) &&
        ! (result.outputFile.copyFileTo (target) && result.outputFile.deleteFile()))
    {
        std::cerr << "could not move the result to " << target.getFullPathName() << "\n";
        result.outputFile.deleteFile();
        return 1;
    }

    std::cout << "frames " << length << " -> " << result.numSamples << ", " << juce::String (elapsed.count(), 1)
              << " ms" << std::endl;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 4)
        return usage();

    const juce::String first (argv[1]);

    if (first == "--generate")
        return generate (fileFromArgument (argv[2]), juce::String (argv[3]).getDoubleValue());

    const auto factor = juce::String (argv[3]).getDoubleValue();

    if (! (factor > 0.0))
        return usage();

    return stretch (fileFromArgument (argv[1]), fileFromArgument (argv[2]), factor);
}
