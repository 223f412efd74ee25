// What the song's input recorder costs the message thread: 16 armed stereo tracks at 48 kHz
// recording into float WAV takes. Each iteration lets the device deliver one 30 Hz frame of
// 16 input channels (1,600 frames, not timed) and times the recorder's drain of it into the
// 16 writers. "medianMs" and "p99Ms" are the drains' median and 99th percentile (goals: under
// 0.5 ms and 3 ms), "allocationsPerTick" the heap allocations a drain made after the first
// 30 (goal: 0). BM_DrainBacklog drains 2 s of input that waited
// (goal: under 40 ms).
#include "audio/engine/PadAuditionEngine.h"
#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/timeline/recording/DesktopTimelineInputRecorder.h"
#include "tests/audio/support/FakeAudioDevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

using namespace qo;

namespace
{
std::atomic<std::int64_t> allocations{0};
} // namespace

// Every allocation of the program is counted; the drains' share is what they add.
void* operator new (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);

    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void operator delete (void* memory) noexcept
{
    std::free (memory);
}

void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

namespace
{
constexpr int inputs = 16;
constexpr int tracks = 16;
constexpr int framesPerTick = 48000 / 30;

/** The engine on a 48 kHz device with 16 inputs, playing, and a recorder with 16 stereo takes. */
struct RecordingSixteenTracks
{
    explicit RecordingSixteenTracks (int deviceBlock)
        : device (48000.0, deviceBlock, 2, inputs)
        , input (inputs, deviceBlock)
        , output (2, deviceBlock)
    {
        engine->audioDeviceAboutToStart (&device);
        engine->playFromTick (0);

        for (int channel = 0; channel < inputs; ++channel)
            for (int i = 0; i < deviceBlock; ++i)
                input.at (channel, i) = 0.01f * static_cast<float> ((channel + i) % 50) - 0.25f;

        std::vector<desktop::TimelineRecordingTarget> targets;

        for (int track = 0; track < tracks; ++track)
            targets.push_back (
                {static_cast<std::uint64_t> (track + 1), "device:" + std::to_string (track % 15), track % 15, 2});

        started = recorder.start (folder.getChildFile ("recordings"), 48000.0, targets);
    }

    ~RecordingSixteenTracks()
    {
        const auto result = recorder.stop();

        for (const auto& take : result.takes)
            juce::File (take.filePath).deleteFile();

        engine->audioDeviceStopped();
        folder.deleteRecursively();
    }

    void deliver (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            test::runDeviceCallback (*engine, &input, output, device.getCurrentBufferSizeSamples());
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("qo-recording-drain-bench", "");
    test::FakeAudioDevice device;
    test::CallbackBuffers input;
    test::CallbackBuffers output;
    std::unique_ptr<audio::PadAuditionEngine> engine = std::make_unique<audio::PadAuditionEngine>();
    desktop::DesktopTimelineInputRecorder recorder{*engine, nullptr};
    bool started = false;
};

double percentile (std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto index = static_cast<std::size_t> (share * static_cast<double> (values.size() - 1));
    return values[index];
}

void BM_DrainOneTick (benchmark::State& state)
{
    RecordingSixteenTracks recording (framesPerTick);

    if (! recording.started)
    {
        state.SkipWithError (recording.recorder.getLastError().toRawUTF8());
        return;
    }

    // The writers' buffers grow on their first writes.
    for (int warmUp = 0; warmUp < 30; ++warmUp)
    {
        recording.deliver (1);
        recording.recorder.drainCapturedInput();
    }

    std::vector<double> drains;
    drains.reserve (100000);
    std::int64_t drainAllocations = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        recording.deliver (1);
        const auto allocationsBefore = allocations.load();
        state.ResumeTiming();

        const auto started = std::chrono::steady_clock::now();
        recording.recorder.drainCapturedInput();
        drains.push_back (
            std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count());

        state.PauseTiming();
        drainAllocations += allocations.load() - allocationsBefore;
        state.ResumeTiming();
    }

    state.counters["medianMs"] = percentile (drains, 0.5);
    state.counters["p99Ms"] = percentile (drains, 0.99);
    state.counters["allocationsPerTick"] =
        static_cast<double> (drainAllocations) / static_cast<double> (std::max<std::int64_t> (1, state.iterations()));
}

void BM_DrainBacklog (benchmark::State& state)
{
    double totalMilliseconds = 0.0;

    for (auto _ : state)
    {
        RecordingSixteenTracks recording (framesPerTick);
        recording.deliver (60); // 2 s that waited

        const auto started = std::chrono::steady_clock::now();
        recording.recorder.drainCapturedInput();
        const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime (elapsed);
        totalMilliseconds += elapsed * 1000.0;

        if (recording.recorder.getRecordedFrames() != 60 * framesPerTick)
            state.SkipWithError ("the backlog was not drained whole");
    }

    state.counters["backlogMs"] =
        totalMilliseconds / static_cast<double> (std::max<std::int64_t> (1, state.iterations()));
}

BENCHMARK (BM_DrainOneTick)->Unit (benchmark::kMillisecond)->Iterations (600);
BENCHMARK (BM_DrainBacklog)->Unit (benchmark::kMillisecond)->Iterations (5)->UseManualTime();
} // namespace

int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
