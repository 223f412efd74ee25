// Giving a loaded project's 128 sample pads to the engine, on the message thread where the
// controller does it after a load: every pad's sample resolved, its playback source set and
// the settings published. The samples are read and decoded off the message thread, so the
// call returns at once; goal: back to the message loop in under 100 ms ("ms", manual time).
// "preparedMs" is how long until every pad could play (the reads finished and adopted), and
// "finishPendingMs" how long a Play pressed at once would wait for them.
#include "audio/engine/PadAuditionEngine.h"
#include "bench/BenchFiles.h"
#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/controller/DesktopEngineSync.h"
#include "domain/ProjectFactory.h"
#include "runtime/PadSampleRenderResolution.h"
#include "runtime/ProjectSession.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <memory>

using namespace qo;

namespace
{
constexpr double rate = 44100.0;
constexpr int padSeconds = 2;

/** Two seconds of stereo 24-bit tone, a different pitch per pad. */
juce::File writePadSample (const juce::File& folder, int index)
{
    const auto file = folder.getChildFile ("pad-" + juce::String (index) + ".wav");
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    stream.release();

    const auto frames = static_cast<int> (rate) * padSeconds;
    juce::AudioBuffer<float> buffer (2, frames);
    const auto step = 2.0 * juce::MathConstants<double>::pi * (110.0 + 7.0 * index) / rate;

    for (int i = 0; i < frames; ++i)
    {
        const auto value = static_cast<float> (0.5 * std::sin (step * i));
        buffer.setSample (0, i, value);
        buffer.setSample (1, i, value);
    }

    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

/** A session whose 128 pads each hold their own sample. */
struct LoadedProject
{
    LoadedProject()
    {
        for (std::uint16_t group = 1; group <= 8; ++group)
            for (std::uint16_t pad = 1; pad <= 16; ++pad)
            {
                const auto id = domain::PadTrackId::fromGroupAndPad (group, pad);
                const auto file = writePadSample (scratch.folder, id.toGlobalPadIndex());
                session.loadAudioFileIntoPad (id, file, nullptr, {}, false);
            }
    }

    bench::BenchScratchFolder scratch{"qo-pads-load-bench"};
    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
};

LoadedProject& loadedProject()
{
    static LoadedProject project;
    return project;
}

template <typename Condition> void pumpUntil (Condition&& condition)
{
    while (! condition())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

void GivingOneHundredTwentyEightSamplePadsToTheEngine (benchmark::State& state)
{
    auto& project = loadedProject();
    const auto assetRoot = project.session.getSessionDirectory();
    double prepared = 0.0;
    double finishing = 0.0;

    for (auto _ : state)
    {
        // A new engine each time: its sample cache is empty, as after a load.
        audio::PadAuditionEngine engine{audio::PadAuditionEngineOptions{0, 0}};
        desktop::DesktopEngineSync sync (project.session, engine);
        sync.buildPadPlaybackSource = [&] (const domain::PadTrackId& id) -> std::optional<audio::PadPlaybackSource>
        {
            const auto* pad = project.session.findPadTrack (id);

            if (pad == nullptr)
                return std::nullopt;

            const auto description = runtime::resolvePadSampleForRender (assetRoot, *pad);

            if (description.status != runtime::PadSampleRenderDescription::ready)
                return std::nullopt;

            return description.toPlaybackSource();
        };

        const auto start = std::chrono::steady_clock::now();
        sync.rebuildAllPadPlaybackSources();
        state.SetIterationTime (millisecondsSince (start) / 1000.0);

        if (sync.getPadSamplesBeingRead() == 0)
            state.SkipWithError ("no pad sample was read off the message thread");

        const auto finishStart = std::chrono::steady_clock::now();
        sync.ensurePadPlaybackSources();
        finishing += millisecondsSince (finishStart);
        pumpUntil ([&] { return sync.getPadSamplesBeingRead() == 0; });
        prepared += millisecondsSince (start);
    }

    state.counters["preparedMs"] = benchmark::Counter (prepared, benchmark::Counter::kAvgIterations);
    state.counters["finishPendingMs"] = benchmark::Counter (finishing, benchmark::Counter::kAvgIterations);
}
} // namespace

BENCHMARK (GivingOneHundredTwentyEightSamplePadsToTheEngine)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (5);

int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
