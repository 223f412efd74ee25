// Building the peak pyramid of a long file is what a song-timeline clip waits
// for before it shows a waveform; this measures it for a 10-minute stereo
// 48 kHz file, decoded (no cache file yet) and from its peak cache file, in
// multiples of real time ("xRealtime": seconds of audio per second of work).
#include "audio/waveform/PeakCache.h"
#include "audio/waveform/PeakPyramid.h"
#include "audio/waveform/WaveformPreviewModel.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>

using namespace qo::audio;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double seconds = 600.0;

// The waveform code logs every build; the benchmark's output should not.
struct SilentLogger final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

// The scratch folder with the 115 MB fixture, removed again at exit.
struct ScratchFolder
{
    ScratchFolder()
    {
        juce::Logger::setCurrentLogger (&logger);
        folder.createDirectory();
    }

    ~ScratchFolder()
    {
        folder.deleteRecursively();
        juce::Logger::setCurrentLogger (nullptr);
    }

    SilentLogger logger;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("qo-waveform-bench", {}, false);
};

const juce::File& benchFolder()
{
    static const ScratchFolder scratch;
    return scratch.folder;
}

// 10 minutes of a stereo 16-bit WAV (about 115 MB), written once per run.
const juce::File& tenMinuteStereoFile()
{
    static const juce::File file = []
    {
        const auto target = benchFolder().getChildFile ("ten-minutes.wav");
        juce::WavAudioFormat wav;
        auto stream = target.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));
        stream.release();

        constexpr int block = 48000;
        juce::AudioBuffer<float> buffer (2, block);
        juce::Random random (42);

        for (int second = 0; second < static_cast<int> (seconds); ++second)
        {
            for (int i = 0; i < block; ++i)
            {
                const auto envelope = static_cast<float> ((i % 12000) < 600 ? 0.9 : 0.2);
                buffer.setSample (0, i, envelope * (random.nextFloat() * 2.0f - 1.0f));
                buffer.setSample (1, i, envelope * (random.nextFloat() * 2.0f - 1.0f));
            }

            writer->writeFromAudioSampleBuffer (buffer, 0, block);
        }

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

static void decodeTenMinutesWithoutCache (benchmark::State& state)
{
    const auto& file = tenMinuteStereoFile();
    const auto targetPeaks = static_cast<int> (state.range (0));

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        auto result = WaveformPreviewModel::createPeakPyramid (file, targetPeaks, {});
        benchmark::DoNotOptimize (result.levels.data());
    }

    reportRealtime (state, start);
}
BENCHMARK (decodeTenMinutesWithoutCache)->Arg (2048)->Arg (512000)->Unit (benchmark::kMillisecond);

static void buildTenMinutesFromPeakCache (benchmark::State& state)
{
    const auto& file = tenMinuteStereoFile();
    const auto targetPeaks = static_cast<int> (state.range (0));
    PeakCacheLocation location{benchFolder().getChildFile ("cache"), 0};

    auto decoded = WaveformPreviewModel::createPeakPyramid (file, targetPeaks, {});
    writePeakCache (
        location,
        makePeakCacheKey (file, targetPeaks, {}, {}, decoded.totalFrames, decoded.sampleRate, decoded.numChannels),
        decoded.levels.front(), {});
    const auto key = makePeakCacheKey (file, targetPeaks, {}, {}, 0, 0.0, 0);

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        auto cached = readPeakCache (location, key, {});

        if (cached.status != PeakCacheReadStatus::hit)
        {
            state.SkipWithError ("the peak cache file was not a hit");
            break;
        }

        auto levels = buildPeakPyramid (std::move (cached.peaks));
        benchmark::DoNotOptimize (levels.data());
    }

    reportRealtime (state, start);
}
BENCHMARK (buildTenMinutesFromPeakCache)->Arg (2048)->Arg (512000)->Unit (benchmark::kMillisecond);
