// One device callback of the live engine, as a share of the time the device
// gives it ("percentOfDeadline": 100 means the block took as long as it lasts),
// at 48 kHz for the usual block sizes: an idle engine, and a full mix where
// every pad and every audio track carries a constant through its channel
// strip, sends, group and master.
#include "audio/engine/PadAuditionEngine.h"
#include "tests/audio/support/FakeAudioDevice.h"

#include <benchmark/benchmark.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <chrono>
#include <memory>

using namespace qo::audio;

namespace
{
constexpr double sampleRate = 48000.0;

/** Every pad takes device input 0/1, every track is an armed audio track on the same
    inputs, and every pad sends to both send buses.
*/
std::unique_ptr<EngineMixState> fullMix()
{
    auto mix = std::make_unique<EngineMixState>();

    for (auto& pad : mix->pads)
    {
        pad.audioInputFirstChannel = 0;
        pad.gain = 0.01f;
        pad.pan = 0.25f;
        pad.sendALevel = 0.3f;
        pad.sendBLevel = 0.2f;
    }

    mix->audioTrackCount = engineAudioTrackCapacity;

    for (int track = 0; track < engineAudioTrackCapacity; ++track)
    {
        auto& entry = mix->audioTracks[static_cast<std::size_t> (track)];
        entry.trackId = static_cast<std::uint64_t> (track + 1);
        entry.inputEnabled = 1;
        entry.inputFirstChannel = 0;
        entry.gain = 0.01f;
        entry.sendALevel = 0.1f;
    }

    return mix;
}

void renderBlocks (benchmark::State& state, bool full)
{
    const auto blockSize = static_cast<int> (state.range (0));
    auto engine = std::make_unique<PadAuditionEngine> (PadAuditionEngineOptions{1, 0});
    qo::test::FakeAudioDevice device (sampleRate, blockSize, 2, full ? 2 : 0);
    engine->audioDeviceAboutToStart (&device);

    if (full)
        engine->publishMixState (*fullMix(), false);

    juce::AudioBuffer<float> inputs (2, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (inputs.getWritePointer (channel), 0.25f, blockSize);

    juce::AudioBuffer<float> outputs (2, blockSize);
    const juce::AudioIODeviceCallbackContext context{};

    double busySeconds = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        engine->audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), full ? 2 : 0,
                                                  outputs.getArrayOfWritePointers(), 2, blockSize, context);
        busySeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (outputs.getReadPointer (0)[blockSize - 1]);
    }

    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["percentOfDeadline"] = audioSeconds > 0.0 ? 100.0 * busySeconds / audioSeconds : 0.0;
    engine->audioDeviceStopped();
}
} // namespace

static void idleEngineBlock (benchmark::State& state)
{
    renderBlocks (state, false);
}
BENCHMARK (idleEngineBlock)->Arg (64)->Arg (128)->Arg (256)->Arg (512);

static void fullMixBlock (benchmark::State& state)
{
    renderBlocks (state, true);
}
BENCHMARK (fullMixBlock)->Arg (64)->Arg (128)->Arg (256)->Arg (512);
