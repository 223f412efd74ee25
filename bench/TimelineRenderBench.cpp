// Offline renders of a dense pad song into their temporary WAV files, as multiples of real time
// ("realTimeMultiple": seconds of song rendered and written per second of wall time), on one
// pinned core: 8 sample pads hit on every 16th note of 64 bars at 120 BPM (128 s), at 48 kHz.
// The song export runs on past the song until it falls quiet (the tail), the bounce renders the
// range alone. Goal: at least 300 times real time for both.
#include "bench/DenseSong.h"

#include <benchmark/benchmark.h>

using namespace qo;
using qo::bench::DenseSong;
using qo::bench::pinToOneCore;

namespace
{
constexpr double benchRate = qo::bench::denseSongRate;
constexpr int songBars = qo::bench::denseSongBars;
constexpr double songSeconds = qo::bench::denseSongSeconds;

void reportRealTime (benchmark::State& state, double renderedSeconds)
{
    state.counters["realTimeMultiple"] = benchmark::Counter (renderedSeconds, benchmark::Counter::kIsRate);
}

/** The dense song exported from tick 0 to `endTick` once per iteration, the file deleted after
    each: the seconds rendered, or a negative figure when a render failed (reported to `state`). */
double exportSong (benchmark::State& state, sequencer::Tick endTick, bool includeTail, double seconds)
{
    pinToOneCore();
    DenseSong song;
    runtime::TimelineExportRenderRequest request;
    request.startTick = 0;
    request.endTick = endTick;
    request.sampleRate = benchRate;
    request.includeTail = includeTail;
    song.session.captureTimelineExportSources (request, *song.engine);
    double renderedSeconds = 0.0;

    for (auto _ : state)
    {
        const auto result = song.session.renderTimelineExportToTemporaryFile (request);

        if (! result.success)
        {
            state.SkipWithError (result.error.toRawUTF8());
            return -1.0;
        }

        result.file.deleteFile();
        renderedSeconds += seconds;
    }

    return renderedSeconds;
}

void songExport (benchmark::State& state)
{
    if (const auto renderedSeconds = exportSong (state, songBars * 384, true, songSeconds); renderedSeconds >= 0.0)
        reportRealTime (state, renderedSeconds);
}

/** One bar of the song exported without its tail: what a render costs besides its length (the
    private engine made, prepared and released, the file opened and finished). No goal of its own;
    it tells how much of the figures above is not the block loop. */
void oneBarExport (benchmark::State& state)
{
    exportSong (state, 384, false, 0.0);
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
BENCHMARK (oneBarExport)->Unit (benchmark::kMillisecond)->Iterations (10);
