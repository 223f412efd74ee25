// How long the message thread needs for song-scale work on a dense song: one
// sequence of 4 patterns x 8 pads x 32 events placed 64 or 128 times (2,048 or
// 4,096 pad clips, each block with its own local phrases). Per iteration: the
// arrangement's extent; selecting the song as the playback target (extent and
// schedule build; at 131,072 notes the song is over the 8,192-note cap and is
// refused); moving the last block one block later and back, each move with its
// schedule rebuild (the time is per move); restoring the sequencer state from
// its text. Last, reading a document of 200,000 pad clips (a block duplicated
// 6,250 times, about 75 MB) and computing its extent. "padClips" counts the
// clips, "notes" the notes of the published schedule (0 when refused).
#include "bench/SongFixtures.h"
#include "tests/audio/support/PadAuditionEngineTestAccess.h"

#include <benchmark/benchmark.h>

using namespace qo;

namespace
{
int placementsOf (const benchmark::State& state)
{
    return static_cast<int> (state.range (0)) / bench::padClipsPerPlacement;
}

void countClips (benchmark::State& state, const audio::PadAuditionEngine& engine)
{
    state.counters["padClips"] = engine.getArrangement().padClipCount();
}

/** After a song build: the notes of the published schedule, 0 when the song was refused. */
void countSongNotes (benchmark::State& state, const audio::PadAuditionEngine& engine)
{
    countClips (state, engine);
    const auto* schedule = audio::PadAuditionEngineTestAccess::getPublishedSchedule (engine);
    state.counters["notes"] = schedule != nullptr ? schedule->recordCount / 2 : 0;
}
} // namespace

static void BM_Extent (benchmark::State& state)
{
    const auto engine = bench::engineWithDenseSong (placementsOf (state));

    for (auto _ : state)
        benchmark::DoNotOptimize (engine->computeArrangementExtent());

    countClips (state, *engine);
}
BENCHMARK (BM_Extent)->Arg (2048)->Arg (4096)->Unit (benchmark::kMillisecond);

static void BM_SelectSongTarget (benchmark::State& state)
{
    const auto engine = bench::engineWithDenseSong (placementsOf (state));

    for (auto _ : state)
    {
        state.PauseTiming();
        engine->selectPatternPlaybackTarget (1);
        state.ResumeTiming();
        benchmark::DoNotOptimize (engine->selectSongPlaybackTarget());
    }

    countSongNotes (state, *engine);
}
BENCHMARK (BM_SelectSongTarget)->Arg (2048)->Arg (4096)->Unit (benchmark::kMillisecond);

static void BM_MoveBlockWithRebuild (benchmark::State& state)
{
    const auto placements = placementsOf (state);
    const auto engine = bench::engineWithDenseSong (placements);
    engine->selectSongPlaybackTarget();

    auto& arrangement = engine->getArrangement();
    const auto lastBlock = arrangement.sequenceBlockAt (arrangement.sequenceBlockCount() - 1)->blockId;
    const auto home = static_cast<sequencer::Tick> (placements - 1) * bench::placementTicks;
    bool away = false;

    for (auto _ : state)
    {
        away = ! away;
        arrangement.moveSequenceBlock (lastBlock, away ? home + bench::placementTicks : home);
        engine->rebuildSchedule();
    }

    countSongNotes (state, *engine);
}
BENCHMARK (BM_MoveBlockWithRebuild)->Arg (2048)->Arg (4096)->Unit (benchmark::kMillisecond);

static void BM_RestoreSequencerState (benchmark::State& state)
{
    const auto engine = bench::engineWithDenseSong (placementsOf (state));
    const auto text = engine->serializeSequencerState();

    for (auto _ : state)
        if (! engine->restoreSequencerState (text))
            state.SkipWithError ("the state was refused");

    countClips (state, *engine);
    state.counters["documentMB"] = static_cast<double> (text.size()) / 1.0e6;
}
BENCHMARK (BM_RestoreSequencerState)->Arg (2048)->Arg (4096)->Unit (benchmark::kMillisecond);

static void BM_Read200000PadClipsAndExtent (benchmark::State& state)
{
    const auto text = bench::duplicatedSongState (200000 / bench::padClipsPerPlacement);
    auto engine = std::make_unique<audio::PadAuditionEngine> (audio::PadAuditionEngineOptions{0, 0});

    for (auto _ : state)
    {
        if (! engine->restoreSequencerState (text))
            state.SkipWithError ("the state was refused");

        benchmark::DoNotOptimize (engine->computeArrangementExtent());
    }

    countClips (state, *engine);
    state.counters["documentMB"] = static_cast<double> (text.size()) / 1.0e6;
}
BENCHMARK (BM_Read200000PadClipsAndExtent)->Iterations (1)->Unit (benchmark::kMillisecond);
