// Saves and loads of project packages as a user makes them, against their goals:
//   - 128 pads, each playing its own 0.3 s stereo WAV, 64 patterns of 128 events:
//     a save in place after one pad's pitch changed, and a load, each under 60 ms;
//   - the same pads with 1 GiB of samples (8 MiB each): its save in place within
//     20 ms of the small one's (the two are timed in turns, so the machine's load
//     falls on both alike);
//   - a song built as a user builds it, one 4-pattern sequence placed 426 times
//     (13,632 pad clips, project.json about 66 MB): save in place and load, each
//     under 1.5 s.
// Saves and loads run as the project session runs them: a save writes a copy of the
// project with the engine's sequencer state, serialized again only when the state changed
// since the project last took it (runtime::SequencerStateText); a load reads and checks the
// package, restores the state into the engine and keeps the text it read as the engine's when
// the engine writes its state as those very bytes. "stateText" is the
// part of a save spent getting the engine's text, "package" the package's own part,
// "engineState" the part of a load spent restoring the engine and taking its text; each
// with its wall and its CPU milliseconds (the machine is shared: CPU time shows what a busy
// machine hides). For the song, "editStateText" is one serialization of its state, what a
// save pays after a sequencer change the session has not yet stored (and what the session
// pays when it stores one).
#include "bench/BenchFiles.h"
#include "bench/SongFixtures.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectPackage.h"
#include "runtime/SequencerStateText.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace qo;

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** CPU time of this thread: other engineers' builds share the machine, and slow the wall
    clock far more than this. */
double threadCpuMilliseconds()
{
    timespec now = {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) * 1000.0 + static_cast<double> (now.tv_nsec) / 1.0e6;
}

/** Wall and CPU milliseconds of the parts of an operation, summed over iterations. */
struct PartTimes
{
    double wallMs = 0.0;
    double cpuMs = 0.0;

    template <typename Work> auto time (Work&& work)
    {
        const auto start = Clock::now();
        const auto cpuStart = threadCpuMilliseconds();
        auto result = work();
        wallMs += millisecondsSince (start);
        cpuMs += threadCpuMilliseconds() - cpuStart;
        return result;
    }

    void report (benchmark::State& state, const std::string& name) const
    {
        const auto iterations = static_cast<double> (state.iterations());
        state.counters[name + "Ms"] = wallMs / iterations;
        state.counters[name + "CpuMs"] = cpuMs / iterations;
    }
};

constexpr int padsPerGroup = 16;
constexpr int groupCount = 8;

/** A 48 kHz 16-bit stereo WAV of `bytes` bytes in all, full of noise. */
void writeNoiseWav (const juce::File& file, std::uint32_t bytes, std::uint32_t seed)
{
    const auto dataBytes = bytes - 44;
    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    header.writeInt (static_cast<int> (bytes - 8));
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1);
    header.writeShort (2);
    header.writeInt (48000);
    header.writeInt (48000 * 4);
    header.writeShort (4);
    header.writeShort (16);
    header.write ("data", 4);
    header.writeInt (static_cast<int> (dataBytes));

    std::vector<std::uint32_t> samples ((dataBytes + 3) / 4);

    for (auto& frame : samples)
    {
        seed = seed * 1664525u + 1013904223u;
        frame = seed & 0x0fff0fffu;
    }

    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    out.write (header.getData(), header.getDataSize());
    out.write (samples.data(), dataBytes);
}

/** A project saved once into its package and open as after a load (the session's working
    folder holds nothing), with the engine holding its sequencer state. Saves in place and loads
    run as the session runs them, each part timed. */
struct SavedPackage
{
    SavedPackage (const juce::String& packageName, std::unique_ptr<audio::PadAuditionEngine> sequencerEngine)
        : location (scratch.folder.getChildFile (packageName))
        , engine (std::move (sequencerEngine))
    {
        working.createDirectory();
    }

    /** The first save, gathering the assets `imports` holds. */
    void saveFirst (const juce::File& imports)
    {
        project.setSequencerStateJson (engineText.of (*engine));
        const auto outcome = project::saveProjectPackage (project, location, imports, {});
        saved = outcome.succeeded && outcome.problems.empty();
    }

    bool saveInPlace()
    {
        auto copy = project;
        copy.setSequencerStateJson (stateText.time ([this] { return engineText.of (*engine); }));
        return package.time ([&] { return project::saveProjectPackage (copy, location, working, location); }).succeeded;
    }

    bool load()
    {
        auto outcome = package.time ([this] { return project::loadProjectPackage (location, "load"); });

        return outcome.succeeded && engineState.time (
                                        [&]
                                        {
                                            const auto read = outcome.project.sharedSequencerStateJson();

                                            if (read == nullptr || ! engine->restoreSequencerState (*read))
                                                return false;

                                            outcome.project.setSequencerStateJson (engineText.restored (read, *engine));
                                            return true;
                                        });
    }

    /** The parts' times since the benchmark's loop began. */
    void report (benchmark::State& state) const
    {
        if (stateText.wallMs > 0.0)
            stateText.report (state, "stateText");

        if (engineState.wallMs > 0.0)
            engineState.report (state, "engineState");

        package.report (state, "package");
    }

    PartTimes stateText;
    PartTimes package;
    PartTimes engineState;

    bench::BenchScratchFolder scratch{"qo-bench-package"};
    juce::File working = scratch.folder.getChildFile ("session");
    juce::File location;
    domain::Project project = domain::makeNewProjectWithEightGroups();
    std::unique_ptr<audio::PadAuditionEngine> engine;
    /** Serializes the engine's state again only when it changed, as the session does. */
    runtime::SequencerStateText engineText;
    bool saved = false;
};

/** Runs `operation` (a save or a load of `package`) in the benchmark's loop and reports its
    parts against the goal. */
template <typename Operation>
void timeEach (benchmark::State& state, SavedPackage& package, double goalMs, Operation&& operation)
{
    if (! package.saved)
        state.SkipWithError ("the first save failed");

    package.stateText = package.package = package.engineState = {};

    for (auto _ : state)
        if (! operation())
            state.SkipWithError ("the save or load failed");

    package.report (state);
    state.counters["goalMs"] = goalMs;
}

/** The 128-pad project with a sample on every pad and 64 patterns. */
struct SampledProject : SavedPackage
{
    explicit SampledProject (std::uint32_t bytesPerSample)
        : SavedPackage ("Beat.qostudio",
                        std::make_unique<audio::PadAuditionEngine> (audio::PadAuditionEngineOptions{0, 0}))
    {
        const auto imports = scratch.folder.getChildFile ("imports");

        for (int group = 0; group < groupCount; ++group)
            for (int pad = 0; pad < padsPerGroup; ++pad)
            {
                const auto name = "pad-" + std::to_string (group * padsPerGroup + pad + 1) + ".wav";
                writeNoiseWav (imports.getChildFile ("assets").getChildFile (name), bytesPerSample,
                               static_cast<std::uint32_t> (group * padsPerGroup + pad));

                domain::AudioSampleSource sample;
                sample.asset.assetId = "pad-" + std::to_string (group * padsPerGroup + pad + 1);
                sample.asset.packageRelativeAssetPath = "assets/" + name;
                sample.asset.fileExtension = "wav";
                sample.metadata.sampleRate = 48000.0;
                sample.metadata.numChannels = 2;
                sample.metadata.lengthInSamples = (bytesPerSample - 44) / 4;
                sample.metadata.durationSeconds = sample.metadata.lengthInSamples / 48000.0;
                project.groups()[static_cast<std::size_t> (group)]
                    .padTracks()[static_cast<std::size_t> (pad)]
                    .setAudioSampleSource (sample);
            }

        auto& patterns = engine->getPatternEngine();

        for (int p = 0; p < 64; ++p)
        {
            const auto group = p % groupCount;
            const auto patternId = patterns.createPattern (group, "PATTERN " + std::to_string (p + 1));

            for (int pad = 0; pad < padsPerGroup; ++pad)
                for (int step = 0; step < 8; ++step)
                {
                    sequencer::PhraseEventSettings settings;
                    settings.key = static_cast<std::uint8_t> (36 + (pad + step) % 48);
                    settings.velocity = static_cast<std::uint8_t> (40 + (p + step * 11) % 88);
                    patterns.addEvent (patternId, group * padsPerGroup + pad, step * 96 + pad, settings);
                }
        }

        // The first save gathers the imports; afterwards the project is as a load leaves it.
        saveFirst (imports);
        imports.deleteRecursively();
    }

    /** One pad's pitch changed, then saved in place. */
    bool saveAfterAnEdit()
    {
        auto& pad = project.groups()[0].padTracks()[0];
        pad.setPitchSemitones (pad.pitchSemitones() == 0 ? 1 : 0);
        return saveInPlace();
    }
};

/** 0.3 s of 48 kHz 16-bit stereo, with its header. */
constexpr std::uint32_t shortSampleBytes = 44 + 14400 * 4;
constexpr std::uint32_t largeSampleBytes = 8u << 20;
} // namespace

static void BM_Save128SampledPadsInPlace (benchmark::State& state)
{
    SampledProject saved (shortSampleBytes);
    timeEach (state, saved, 60.0, [&saved] { return saved.saveAfterAnEdit(); });
}
BENCHMARK (BM_Save128SampledPadsInPlace)->Unit (benchmark::kMillisecond);

static void BM_Load128SampledPads (benchmark::State& state)
{
    SampledProject saved (shortSampleBytes);
    timeEach (state, saved, 60.0, [&saved] { return saved.load(); });
}
BENCHMARK (BM_Load128SampledPads)->Unit (benchmark::kMillisecond);

/** Times the save of the 1 GiB project; the small project's save runs in turn with it. */
static void BM_Save128PadsWith1GiBOfSamplesInPlace (benchmark::State& state)
{
    SampledProject small (shortSampleBytes);
    SampledProject large (largeSampleBytes);

    if (! small.saved || ! large.saved)
        state.SkipWithError ("the first save failed");

    double smallTotal = 0.0;
    double largeTotal = 0.0;
    int rounds = 0;

    for (auto _ : state)
    {
        const auto smallStart = Clock::now();
        const bool smallSaved = small.saveAfterAnEdit();
        smallTotal += millisecondsSince (smallStart);

        const auto largeStart = Clock::now();
        const bool largeSaved = large.saveAfterAnEdit();
        const auto largeMs = millisecondsSince (largeStart);
        largeTotal += largeMs;
        ++rounds;

        state.SetIterationTime (largeMs / 1000.0);

        if (! smallSaved || ! largeSaved)
            state.SkipWithError ("a save failed");
    }

    state.counters["smallMs"] = smallTotal / rounds;
    state.counters["moreThanSmallMs"] = (largeTotal - smallTotal) / rounds;
    state.counters["goalMoreThanSmallMs"] = 20.0;
}
BENCHMARK (BM_Save128PadsWith1GiBOfSamplesInPlace)->UseManualTime()->Unit (benchmark::kMillisecond);

namespace
{
/** The song of 426 placements, saved once. */
struct EventBuiltSong : SavedPackage
{
    EventBuiltSong()
        : SavedPackage ("Song.qostudio", bench::engineWithDenseSong (426))
    {
        saveFirst (working);
    }

    double documentMegabytes() const
    {
        return static_cast<double> (location.getChildFile ("project.json").getSize()) / 1.0e6;
    }
};
} // namespace

static void BM_SaveEventBuiltSongInPlace (benchmark::State& state)
{
    EventBuiltSong song;
    PartTimes editStateText;
    timeEach (state, song, 1500.0,
              [&song, &state, &editStateText]
              {
                  const auto savedInPlace = song.saveInPlace();
                  state.PauseTiming();
                  benchmark::DoNotOptimize (
                      editStateText.time ([&song] { return song.engine->serializeSequencerState(); }));
                  state.ResumeTiming();
                  return savedInPlace;
              });
    editStateText.report (state, "editStateText");
    state.counters["documentMB"] = song.documentMegabytes();
}
BENCHMARK (BM_SaveEventBuiltSongInPlace)->Iterations (3)->Unit (benchmark::kMillisecond);

static void BM_LoadEventBuiltSong (benchmark::State& state)
{
    EventBuiltSong song;
    timeEach (state, song, 1500.0, [&song] { return song.load(); });
    state.counters["documentMB"] = song.documentMegabytes();
}
BENCHMARK (BM_LoadEventBuiltSong)->Iterations (3)->Unit (benchmark::kMillisecond);
