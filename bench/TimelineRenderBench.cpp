// Offline renders of a dense pad song into their temporary WAV files, as multiples of real time
// ("realTimeMultiple": seconds of song rendered and written per second of wall time), on one
// pinned core: 8 sample pads hit on every 16th note of 64 bars at 120 BPM (128 s), at 48 kHz.
// The song export runs on past the song until it falls quiet (the tail), the bounce renders the
// range alone. Goal: at least 300 times real time for both.
#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "runtime/render/OfflineRenderDevices.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <pthread.h>
#include <sched.h>

using namespace qo;

namespace
{
constexpr double benchRate = 48000.0;
constexpr int songBars = 64;
constexpr int padsPlaying = 8;
constexpr double songSeconds = songBars * 2.0;

/** The calling thread keeps to the first core it may use, so a figure is one core's work. */
void pinToOneCore()
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);

    if (sched_getaffinity (0, sizeof (allowed), &allowed) != 0)
        return;

    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    {
        if (! CPU_ISSET (cpu, &allowed))
            continue;

        cpu_set_t one;
        CPU_ZERO (&one);
        CPU_SET (cpu, &one);
        pthread_setaffinity_np (pthread_self(), sizeof (one), &one);
        return;
    }
}

/** A 120 ms decaying tone of its own pitch for each pad. */
juce::File writeHitSample (int pad)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("qo-timeline-render-bench-hit-" + juce::String (pad) + ".wav");

    if (file.existsAsFile())
        return file;

    const auto frames = static_cast<int> (0.12 * benchRate);
    juce::AudioBuffer<float> buffer (1, frames);

    for (int frame = 0; frame < frames; ++frame)
        buffer.setSample (0, frame,
                          0.3f * std::exp (-frame / 1500.0f) *
                              std::sin (2.0f * juce::MathConstants<float>::pi * (110.0f * (pad + 1)) * frame /
                                        static_cast<float> (benchRate)));

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), benchRate, 1, 32, {}, 0));

    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }

    return file;
}

/** The session and its live engine with the dense song, the engine having run at 48 kHz. */
struct DenseSong
{
    DenseSong()
    {
        runtime::OfflineRenderAudioIODevice device (benchRate);
        engine->audioDeviceAboutToStart (&device);
        engine->audioDeviceStopped();

        for (int pad = 0; pad < padsPlaying; ++pad)
            session.loadAudioFileIntoPad (domain::PadTrackId::fromGroupAndPad (1, static_cast<std::uint16_t> (pad + 1)),
                                          writeHitSample (pad), nullptr, "HIT " + juce::String (pad + 1), false);

        auto& patterns = engine->getPatternEngine();
        const auto pattern = patterns.createPattern (0, "DENSE");
        patterns.setPatternBars (pattern, songBars);

        for (int pad = 0; pad < padsPlaying; ++pad)
            for (int step = 0; step < songBars * 16; ++step)
                patterns.addEvent (pattern, pad, step * 24, {});

        engine->addPatternToArrangement (pattern, 0, songBars * 384);
    }

    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine> (audio::PadAuditionEngineOptions{0, 0});
    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
};

void reportRealTime (benchmark::State& state, double renderedSeconds)
{
    state.counters["realTimeMultiple"] = benchmark::Counter (renderedSeconds, benchmark::Counter::kIsRate);
}

void songExport (benchmark::State& state)
{
    pinToOneCore();
    DenseSong song;
    runtime::TimelineExportRenderRequest request;
    request.startTick = 0;
    request.endTick = songBars * 384;
    request.sampleRate = benchRate;
    request.includeTail = true;
    song.session.captureTimelineExportSources (request, *song.engine);
    double renderedSeconds = 0.0;

    for (auto _ : state)
    {
        const auto result = song.session.renderTimelineExportToTemporaryFile (request);

        if (! result.success)
        {
            state.SkipWithError (result.error.toRawUTF8());
            return;
        }

        result.file.deleteFile();
        renderedSeconds += songSeconds;
    }

    reportRealTime (state, renderedSeconds);
}

void songBounce (benchmark::State& state)
{
    pinToOneCore();
    DenseSong song;
    runtime::TimelineBounceRenderRequest request;
    request.startTick = 0;
    request.endTick = songBars * 384;

    for (const auto& clip : song.engine->getArrangement().padClips())
        request.padClipIds.insert (clip.clipId);

    double renderedSeconds = 0.0;

    for (auto _ : state)
    {
        const auto result = song.session.renderTimelineBounceToTemporaryFile (*song.engine, request);

        if (! result.success)
        {
            state.SkipWithError (result.error.toRawUTF8());
            return;
        }

        result.file.deleteFile();
        renderedSeconds += songSeconds;
    }

    reportRealTime (state, renderedSeconds);
}
} // namespace

BENCHMARK (songExport)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (songBounce)->Unit (benchmark::kMillisecond)->Iterations (3);
