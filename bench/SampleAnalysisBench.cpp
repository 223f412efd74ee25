// Analysing a pad sample runs on the session's job thread while the user
// waits for tempo and key; this measures it on 60 s of a stereo 44.1 kHz WAV
// (a drum loop over a chord progression) in multiples of real time
// ("xRealtime": seconds of audio per second of work): the whole analysis from
// the file, and the tempo and key estimators alone on the loaded signal.
#include "audio/analysis/AnalysisSignal.h"
#include "audio/analysis/KeyEstimator.h"
#include "audio/analysis/PadSampleAnalysis.h"
#include "audio/analysis/TempoEstimator.h"

#include "bench/BenchFiles.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>

using namespace qo::audio;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr double seconds = 60.0;
constexpr double bpm = 124.0;

// Kick on every beat, a noise snare on 2 and 4, and C - Am - F - G held
// for a bar each, as harmonic tones.
juce::AudioBuffer<float> makeLoopOverChords()
{
    const auto frames = static_cast<int> (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (2, frames);
    buffer.clear();

    const double beatSeconds = 60.0 / bpm;
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / sampleRate;
        const auto beat = static_cast<int> (t / beatSeconds);
        const double sinceBeat = t - beat * beatSeconds;
        const auto& chord = chords[(beat / 4) % 4];
        double value = 0.9 * std::sin (2.0 * std::numbers::pi * 55.0 * sinceBeat) * std::exp (-sinceBeat / 0.08);

        if (beat % 2 == 1)
            value += 0.4 * noise (random) * std::exp (-sinceBeat / 0.05);

        for (const int note : chord)
            value += 0.1 * std::sin (2.0 * std::numbers::pi * 440.0 * std::pow (2.0, (note - 69) / 12.0) * t);

        buffer.setSample (0, i, static_cast<float> (value));
        buffer.setSample (1, i, static_cast<float> (0.8 * value));
    }

    return buffer;
}

const juce::File& sixtySecondFile()
{
    static const qo::bench::BenchScratchFolder scratch ("qo-analysis-bench");
    static const juce::File file = []
    {
        const auto target = scratch.folder.getChildFile ("sixty-seconds.wav");
        const auto buffer = makeLoopOverChords();
        juce::WavAudioFormat wav;
        auto stream = target.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return target;
    }();

    return file;
}

// Seconds of audio handled per second of wall-clock work.
void reportRealtime (benchmark::State& state, std::chrono::steady_clock::time_point start)
{
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    if (elapsed.count() > 0.0)
        state.counters["xRealtime"] = seconds * static_cast<double> (state.iterations()) / elapsed.count();
}
} // namespace

static void analyzeSixtySecondsFromFile (benchmark::State& state)
{
    const auto& file = sixtySecondFile();
    const qo::domain::AudioSampleSource source;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        auto result = analyzeSampleFile (file, source);

        if (result.error.isNotEmpty())
        {
            state.SkipWithError (result.error.toRawUTF8());
            break;
        }

        benchmark::DoNotOptimize (result.bpm);
    }

    reportRealtime (state, start);
}
BENCHMARK (analyzeSixtySecondsFromFile)->Unit (benchmark::kMillisecond);

static void loadSixtySecondSignal (benchmark::State& state)
{
    const auto& file = sixtySecondFile();
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        auto signal = loadAnalysisSignal (file, nullptr, padSampleAnalysisSeconds);
        benchmark::DoNotOptimize (signal.samples.data());
    }

    reportRealtime (state, start);
}
BENCHMARK (loadSixtySecondSignal)->Unit (benchmark::kMillisecond);

static void estimateTempoOfSixtySeconds (benchmark::State& state)
{
    const auto signal = loadAnalysisSignal (sixtySecondFile(), nullptr, padSampleAnalysisSeconds);
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        auto tempo = estimateTempo (signal);
        benchmark::DoNotOptimize (tempo.bpm);
    }

    reportRealtime (state, start);
}
BENCHMARK (estimateTempoOfSixtySeconds)->Unit (benchmark::kMillisecond);

static void estimateKeyOfSixtySeconds (benchmark::State& state)
{
    const auto signal = loadAnalysisSignal (sixtySecondFile(), nullptr, padSampleAnalysisSeconds);
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        auto key = estimateKey (signal);
        benchmark::DoNotOptimize (key.root);
    }

    reportRealtime (state, start);
}
BENCHMARK (estimateKeyOfSixtySeconds)->Unit (benchmark::kMillisecond);
