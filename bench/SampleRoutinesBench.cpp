// Normalising a pad sample runs on the session's one job thread, so every
// other sample job waits behind it. This measures writeNormalizedSample on
// 60 s of stereo 44.1 kHz 32-bit float audio (about 21 MB), the whole file
// as the region and also its middle third, in multiples of real time
// ("xRealtime": seconds of audio per second of work).
#include "audio/sample/SampleNormalize.h"

#include "bench/BenchFiles.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

using namespace qo::audio;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr double seconds = 60.0;
constexpr auto frames = (std::int64_t) (sampleRate * seconds);

// A quiet stereo sine (peak 0.3), so every run really scales and writes.
const juce::File& sixtySecondStereoFile()
{
    static const qo::bench::BenchScratchFolder scratch ("qo-sample-routines-bench");
    static const juce::File file = []
    {
        const auto target = scratch.folder.getChildFile ("sixty-seconds.wav");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (target.createOutputStream().release(), sampleRate, 2, 32, {}, 0));

        constexpr int block = 8192;
        juce::AudioBuffer<float> buffer (2, block);

        for (std::int64_t start = 0; start < frames; start += block)
        {
            const auto count = (int)std::min<std::int64_t> (block, frames - start);

            for (int i = 0; i < count; ++i)
            {
                const auto phase = 2.0 * juce::MathConstants<double>::pi * 220.0 * (double)(start + i) / sampleRate;
                buffer.setSample (0, i, 0.3f * (float)std::sin (phase));
                buffer.setSample (1, i, 0.2f * (float)std::cos (phase));
            }

            writer->writeFromAudioSampleBuffer (buffer, 0, count);
        }

        return target;
    }();

    return file;
}

void normalise (benchmark::State& state, std::int64_t start, std::int64_t end)
{
    const auto& source = sixtySecondStereoFile();

    for (auto _ : state)
    {
        const auto result = writeNormalizedSample (source, start, end, 0.999f);

        if (! result.changed)
        {
            state.SkipWithError (result.message.isEmpty() ? "nothing was normalised" : result.message.toRawUTF8());
            break;
        }

        state.PauseTiming();
        result.outputFile.deleteFile();
        state.ResumeTiming();
    }

    state.counters["xRealtime"] =
        benchmark::Counter (seconds * (double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_NormalizeWholeSixtySecondsStereo (benchmark::State& state)
{
    normalise (state, 0, frames);
}

void BM_NormalizeMiddleThirdOfSixtySecondsStereo (benchmark::State& state)
{
    normalise (state, frames / 3, 2 * frames / 3);
}
} // namespace

BENCHMARK (BM_NormalizeWholeSixtySecondsStereo)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_NormalizeMiddleThirdOfSixtySecondsStereo)->Unit (benchmark::kMillisecond)->UseRealTime();
