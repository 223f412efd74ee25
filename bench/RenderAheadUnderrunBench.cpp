// Render-ahead underruns per minute of audio at 64-frame device blocks while the
// message thread is loaded. A device thread keeps real time (one 64-frame
// block every 1.33 ms at 48 kHz) and plays a one-bar pattern of eight pads;
// the worker renders ahead blocks of the argument's size; the benchmark's own
// thread, which built the engine and so is its message thread, keeps editing
// the pattern, rebuilding the schedule and publishing mixes as a busy editor
// would. "underrunsPerMinute" is the figure (0 is the goal); "blocksPerSecond"
// shows the device kept its pace.
//
// The second argument picks the device thread's priority. 0: a normal thread, as
// JUCE's ALSA device thread is; on a loaded machine the scheduler delays it and it
// then catches up on its missed blocks back to back, which empties the FIFO faster
// than real time. 1: a real-time (FIFO) thread above the worker, as JACK's process
// thread is (normal when the system refuses it); what remains then is the engine's
// own share.
#include "audio/engine/PadAuditionEngine.h"
#include "bench/BenchFiles.h"
#include "tests/audio/support/FakeAudioDevice.h"

#include <benchmark/benchmark.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <thread>

using namespace qo::audio;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int deviceBlock = 64;
constexpr int padCount = 8;
constexpr int sampleFrames = 24000;

juce::File writeDecayingNoise (const juce::File& target)
{
    juce::WavAudioFormat wav;
    auto stream = target.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));
    stream.release();

    juce::AudioBuffer<float> buffer (2, sampleFrames);
    juce::Random random (64);

    for (int i = 0; i < sampleFrames; ++i)
    {
        const auto level = 0.5f * (1.0f - static_cast<float> (i) / sampleFrames);
        buffer.setSample (0, i, level * (random.nextFloat() * 2.0f - 1.0f));
        buffer.setSample (1, i, level * (random.nextFloat() * 2.0f - 1.0f));
    }

    writer->writeFromAudioSampleBuffer (buffer, 0, sampleFrames);
    return target;
}

/** Calls the engine once per block period, on its own schedule, until told to stop. */
class RealTimeDevice
{
public:
    RealTimeDevice (PadAuditionEngine& engineToRun, bool realtimePriority)
        : engine (engineToRun)
        , realtime (realtimePriority)
        , thread ([this] { run(); })
    {
    }

    ~RealTimeDevice()
    {
        running.store (false);
        thread.join();
    }

    std::uint64_t blocks() const noexcept { return blockCount.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> outputs (2, deviceBlock);
        const juce::AudioIODeviceCallbackContext context{};
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (deviceBlock / sampleRate));
        auto deadline = std::chrono::steady_clock::now();

        if (realtime)
        {
            sched_param parameters{};
            parameters.sched_priority = std::min (20, ::sched_get_priority_max (SCHED_FIFO));
            ::pthread_setschedparam (::pthread_self(), SCHED_FIFO, &parameters);
        }

        while (running.load())
        {
            deadline += period;
            std::this_thread::sleep_until (deadline);
            engine.audioDeviceIOCallbackWithContext (nullptr, 0, outputs.getArrayOfWritePointers(), 2, deviceBlock,
                                                     context);
            blockCount.fetch_add (1);
        }
    }

    PadAuditionEngine& engine;
    const bool realtime;
    std::atomic<bool> running{true};
    std::atomic<std::uint64_t> blockCount{0};
    std::thread thread;
};

void renderAheadUnderruns (benchmark::State& state)
{
    const qo::bench::BenchScratchFolder scratch ("qo-render-ahead-bench");
    const auto sample = writeDecayingNoise (scratch.folder.getChildFile ("hit.wav"));

    auto engine =
        std::make_unique<PadAuditionEngine> (PadAuditionEngineOptions{PadAuditionEngine::deviceEngineMode, 0});
    qo::test::FakeAudioDevice device (sampleRate, deviceBlock, 2, 0);
    engine->audioDeviceAboutToStart (&device);

    for (int pad = 0; pad < padCount; ++pad)
    {
        PadPlaybackSource source;
        source.padTrackId = qo::domain::PadTrackId::fromGroupAndPad (1, static_cast<std::uint16_t> (pad + 1));
        source.sampleFile = sample;
        source.metadata.lengthInSamples = sampleFrames;
        engine->updatePadPlaybackSettings (pad, source);
    }

    auto& patterns = engine->getPatternEngine();
    const auto pattern = patterns.createPattern (0, "P");
    patterns.setPatternBars (pattern, 1);

    for (qo::sequencer::Tick tick = 0; tick < 384; tick += 24)
        for (int pad = 0; pad < padCount; pad += 2)
            patterns.addEvent (pattern, pad + (tick / 24) % 2, tick, qo::sequencer::PhraseEventSettings{});

    engine->selectPatternPlaybackTarget (pattern);
    engine->setRenderAheadBlockSize (static_cast<int> (state.range (0)));
    engine->restartRenderAhead();
    engine->playFromTick (0);

    const auto plainMix = std::make_unique<EngineMixState>();
    auto busyMix = std::make_unique<EngineMixState>();
    for (auto& pad : busyMix->pads)
        pad.gain = 0.5f;

    auto realTime = std::make_unique<RealTimeDevice> (*engine, state.range (1) != 0);

    // Playback starts by rendering directly and takes the FIFO into use a few blocks later:
    // count from there.
    while (realTime->blocks() < 64)
        std::this_thread::yield();

    const auto underrunsBefore = engine->getPerformanceStats().renderAheadUnderruns;
    const auto blocksBefore = realTime->blocks();
    const auto start = std::chrono::steady_clock::now();
    std::int64_t edit = 0;

    for (auto _ : state)
    {
        // One burst of message-thread work: an edit that rebuilds the schedule and a new mix.
        const auto tick = static_cast<qo::sequencer::Tick> ((edit * 12) % 384);
        const auto added = patterns.addEvent (pattern, padCount - 1, tick, qo::sequencer::PhraseEventSettings{});
        engine->rebuildSchedule();
        patterns.removeEvent (pattern, added);
        engine->rebuildSchedule();
        engine->publishMixState (edit % 2 == 0 ? *busyMix : *plainMix, false);
        ++edit;
    }

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    const auto blocks = realTime->blocks() - blocksBefore;
    const auto audioMinutes = static_cast<double> (blocks) * deviceBlock / sampleRate / 60.0;
    const auto underruns = engine->getPerformanceStats().renderAheadUnderruns - underrunsBefore;

    state.counters["underrunsPerMinute"] = audioMinutes > 0.0 ? static_cast<double> (underruns) / audioMinutes : 0.0;
    state.counters["blocksPerSecond"] = seconds > 0.0 ? static_cast<double> (blocks) / seconds : 0.0;
    engine->stop();
    realTime.reset();
    engine->audioDeviceStopped();
}
} // namespace

// The arguments are the render-ahead block size in frames and whether the device
// thread asks for real-time priority; each run lasts ten seconds.
BENCHMARK (renderAheadUnderruns)
    ->ArgsProduct ({{256, 512, 1024}, {0, 1}})
    ->ArgNames ({"renderAhead", "realtimeDevice"})
    ->MinTime (10.0)
    ->UseRealTime();
