// Building the peak pyramid of a long file is what a song-timeline clip waits
// for before it shows a waveform; this measures it for a 10-minute stereo
// 48 kHz file, decoded (no cache file yet) and from its peak cache file, in
// multiples of real time ("xRealtime": seconds of audio per second of work).
#include "audio/waveform/PeakCache.h"
#include "audio/waveform/PeakPyramid.h"
#include "audio/waveform/WaveformPreviewModel.h"
#include "bench/BenchFiles.h"
#include "tests/support/LogCapture.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>

using namespace qo::audio;

namespace
{
constexpr double seconds = qo::bench::tenMinutes;

// The scratch folder with the 115 MB fixture, removed again at exit; the waveform code's log
// lines are silenced meanwhile.
struct ScratchFolder : qo::bench::BenchScratchFolder
{
    ScratchFolder()
        : BenchScratchFolder ("qo-waveform-bench")
    {
    }

    qo::test::SilencedProcessLog silent;
};

const juce::File& benchFolder()
{
    static const ScratchFolder scratch;
    return scratch.folder;
}

const juce::File& tenMinuteStereoFile()
{
    static const juce::File file = qo::bench::writeTenMinuteStereoWav (benchFolder().getChildFile ("ten-minutes.wav"));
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
