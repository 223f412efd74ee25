// One 128-frame block at 48 kHz through the live effect rack with all eight slots
// running, as a share of the block's duration ("percentOfDeadline"). Two line-ups:
// the kinds a prepared rack starts with (TAPE STOP .. CRUSHER) and the other eight
// (DUB DELAY .. STEREO SPIN), so every kind is measured once.
#include "audio/live/LiveEffectRack.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

using namespace qo::audio::live;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

void rackWithEightActiveSlots (benchmark::State& state)
{
    const int firstKind = static_cast<int> (state.range (0));
    auto rack = std::make_unique<LiveEffectRack>();
    rack->prepare (sampleRate, blockSize, 2);

    for (int slot = 0; slot < liveEffectSlotCount; ++slot)
    {
        rack->setSlotType (slot, static_cast<LiveEffectType> (firstKind + slot));
        rack->setSlotParameters (slot, 0.35f, 0.6f);
        rack->setSlotEnabled (slot, true);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    LiveEffectPositionInfo position{124.0, 0.0, true, true};
    const double quarterNotesPerBlock = blockSize * position.bpm / 60.0 / sampleRate;
    std::int64_t frame = 0;
    double busySeconds = 0.0;

    auto fill = [&]
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int n = 0; n < blockSize; ++n)
                buffer.setSample (channel, n, 0.4f * std::sin (0.02f * static_cast<float> ((frame + n) % 31416)));
    };

    // A second of warm-up: fades, smoothers and captures reach their running state.
    for (int block = 0; block < static_cast<int> (sampleRate) / blockSize; ++block)
    {
        fill();
        rack->process (buffer, blockSize, 2, position);
        position.ppqPosition += quarterNotesPerBlock;
        frame += blockSize;
    }

    for (auto _ : state)
    {
        fill();
        const auto start = std::chrono::steady_clock::now();
        rack->process (buffer, blockSize, 2, position);
        busySeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (buffer.getReadPointer (1)[blockSize - 1]);
        position.ppqPosition += quarterNotesPerBlock;
        frame += blockSize;
    }

    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["percentOfDeadline"] = audioSeconds > 0.0 ? 100.0 * busySeconds / audioSeconds : 0.0;
}
} // namespace

BENCHMARK (rackWithEightActiveSlots)->ArgName ("firstKind")->Arg (1)->Arg (9);
