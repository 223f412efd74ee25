// How long saving and loading a project package takes, the way the project
// session does it: a save in place serialises the sequencer state into the
// project and writes, reloads and swaps in the package; a load reads and
// validates the package, restores the sequencer state and serialises it back.
// Two projects: 128 pads with 64 patterns of 128 events (8,192 events), and a
// song of 7,900 duplicated 32-clip blocks whose project.json is about 66 MB.
// The anchor writes the same number of bytes through the atomic file writer
// (temporary file, sync, rename): the floor any save stands on, measured in
// the same run. "documentMB" is the size of project.json (decimal MB).
#include "bench/BenchFiles.h"
#include "bench/SongFixtures.h"
#include "domain/ProjectFactory.h"
#include "project/AtomicFileWriter.h"
#include "project/ProjectPackage.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace qo;

namespace
{
/** Eight groups of 16 pads, 64 patterns of 16 pads x 8 events, in the engine that saves them. */
struct SavedProject
{
    explicit SavedProject (bool song)
    {
        if (song)
        {
            engine = std::make_unique<audio::PadAuditionEngine> (audio::PadAuditionEngineOptions{0, 0});
            engine->restoreSequencerState (bench::duplicatedSongState (7900));
        }
        else
        {
            engine = std::make_unique<audio::PadAuditionEngine> (audio::PadAuditionEngineOptions{0, 0});
            auto& patterns = engine->getPatternEngine();

            for (int p = 0; p < 64; ++p)
            {
                const auto group = p % 8;
                const auto patternId = patterns.createPattern (group, "PATTERN " + std::to_string (p + 1));

                for (int pad = 0; pad < 16; ++pad)
                    for (int step = 0; step < 8; ++step)
                    {
                        sequencer::PhraseEventSettings settings;
                        settings.key = static_cast<std::uint8_t> (36 + (pad + step) % 48);
                        settings.velocity = static_cast<std::uint8_t> (40 + (p + step * 11) % 88);
                        patterns.addEvent (patternId, group * 16 + pad, step * 96 + pad, settings);
                    }
            }
        }

        location = scratch.folder.getChildFile ("Bench Project");
        working.createDirectory();
        save();
    }

    project::ProjectOperationOutcome save()
    {
        auto copy = project;
        copy.setSequencerStateJson (engine->serializeSequencerState());
        auto outcome = project::saveProjectPackage (copy, location, working, location);

        if (outcome.succeeded)
            project = std::move (copy);

        return outcome;
    }

    bool load()
    {
        auto outcome = project::loadProjectPackage (location, "load");

        if (! outcome.succeeded || ! engine->restoreSequencerState (outcome.project.sequencerStateJson()))
            return false;

        outcome.project.setSequencerStateJson (engine->serializeSequencerState());
        return true;
    }

    double documentMegabytes() const
    {
        return static_cast<double> (location.getChildFile ("project.json").getSize()) / 1.0e6;
    }

    bench::BenchScratchFolder scratch{"qo-bench-save"};
    juce::File working = scratch.folder.getChildFile ("session");
    juce::File location;
    domain::Project project = domain::makeNewProjectWithEightGroups();
    std::unique_ptr<audio::PadAuditionEngine> engine;
};

void saveInPlace (benchmark::State& state, bool song)
{
    SavedProject saved (song);

    for (auto _ : state)
        if (! saved.save().succeeded)
            state.SkipWithError ("the save failed");

    state.counters["documentMB"] = saved.documentMegabytes();
}

/** The anchor: as many bytes as project.json, written atomically. */
void writeAnchor (benchmark::State& state, bool song)
{
    SavedProject saved (song);
    const auto bytes = saved.location.getChildFile ("project.json").loadFileAsString().toStdString();
    const auto target = saved.scratch.folder.getChildFile ("anchor.json");

    for (auto _ : state)
        if (! project::writeFileAtomically (target, bytes.data(), bytes.size()))
            state.SkipWithError ("the write failed");

    state.counters["documentMB"] = static_cast<double> (bytes.size()) / 1.0e6;
}
} // namespace

static void BM_Save128PadProjectInPlace (benchmark::State& state)
{
    saveInPlace (state, false);
}
BENCHMARK (BM_Save128PadProjectInPlace)->Unit (benchmark::kMillisecond);

static void BM_Load128PadProject (benchmark::State& state)
{
    SavedProject saved (false);

    for (auto _ : state)
        if (! saved.load())
            state.SkipWithError ("the load failed");

    state.counters["documentMB"] = saved.documentMegabytes();
}
BENCHMARK (BM_Load128PadProject)->Unit (benchmark::kMillisecond);

static void BM_Anchor_Write128PadDocument (benchmark::State& state)
{
    writeAnchor (state, false);
}
BENCHMARK (BM_Anchor_Write128PadDocument)->Unit (benchmark::kMillisecond);

static void BM_Save66MBSongInPlace (benchmark::State& state)
{
    saveInPlace (state, true);
}
BENCHMARK (BM_Save66MBSongInPlace)->Iterations (2)->Unit (benchmark::kMillisecond);

static void BM_Anchor_Write66MBDocument (benchmark::State& state)
{
    writeAnchor (state, true);
}
BENCHMARK (BM_Anchor_Write66MBDocument)->Iterations (2)->Unit (benchmark::kMillisecond);
