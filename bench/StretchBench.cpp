// Time-stretching a pad sample or a clip is an offline job the user waits
// for; this measures the stretch engine alone (no file I/O) on music-like
// audio at 44.1 kHz, in multiples of real time ("xRealtime": seconds of
// source audio per second of work), for 10 s and 60 s, mono and stereo, at
// the factors a musician uses most (1.5 slower, 0.75 faster).
#include "audio/sample/TimeStretchEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

using namespace qo::audio;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double sampleRate = 44100.0;

// Chords of decaying partials every half second over a little noise:
// enough tonal and transient content that no band stays empty.
std::vector<std::vector<float>> musicLikeAudio (int channels, double seconds)
{
    const auto frames = (size_t)(seconds * sampleRate);
    std::vector<std::vector<float>> audio ((size_t)channels, std::vector<float> (frames));
    std::mt19937 generator (1234);
    std::uniform_real_distribution<float> noise (-0.02f, 0.02f);
    const double roots[] = {110.0, 146.83, 164.81, 98.0};

    for (size_t i = 0; i < frames; ++i)
    {
        const double t = (double)i / sampleRate;
        const auto note = (size_t)(t * 2.0);
        const double age = t - (double)note * 0.5;
        const double root = roots[note % 4];
        double value = 0.0;

        for (int partial = 1; partial <= 6; ++partial)
            value += std::sin (2.0 * pi * root * partial * t) / partial;

        value *= 0.2 * std::exp (-3.0 * age);

        for (int c = 0; c < channels; ++c)
            audio[(size_t)c][i] = (float)value * (c == 0 ? 1.0f : 0.8f) + noise (generator);
    }

    return audio;
}

void stretchMusic (benchmark::State& state)
{
    const auto channels = (int)state.range (0);
    const auto seconds = (double)state.range (1);
    const auto factor = (double)state.range (2) / 100.0;

    const auto input = musicLikeAudio (channels, seconds);
    const auto inputFrames = (int)input.front().size();
    const auto outputFrames = (int)std::lround (inputFrames * factor);
    std::vector<std::vector<float>> output ((size_t)channels, std::vector<float> ((size_t)outputFrames));

    std::vector<const float*> inputs;
    std::vector<float*> outputs;

    for (int c = 0; c < channels; ++c)
    {
        inputs.push_back (input[(size_t)c].data());
        outputs.push_back (output[(size_t)c].data());
    }

    for (auto _ : state)
    {
        // One stretcher per call, as the offline routine does.
        TimeStretcher stretcher;
        stretcher.prepare (channels, (int)(sampleRate * 0.12), (int)(sampleRate * 0.03));
        const bool accepted = stretcher.stretchToLength (inputs.data(), inputFrames, outputs.data(), outputFrames);
        benchmark::DoNotOptimize (accepted);
        benchmark::ClobberMemory();
    }

    state.counters["xRealtime"] =
        benchmark::Counter (seconds * (double)state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

// Arguments: channels, seconds, factor in percent.
BENCHMARK (stretchMusic)
    ->ArgNames ({"channels", "seconds", "factorPercent"})
    ->Args ({1, 10, 150})
    ->Args ({2, 10, 150})
    ->Args ({2, 10, 75})
    ->Args ({2, 60, 150})
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
