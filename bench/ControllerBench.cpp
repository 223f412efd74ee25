// The player controller's bookkeeping, on the message thread where it runs:
//  - one engine synchronisation of a full project (128 pads, 64 audio tracks, 32 active
//    inserts): the whole mix state rebuilt from the project and published to the engine;
//    goal under 0.5 ms ("ms" counter);
//  - one project edit (begin, a level change, commit) with 2 MiB of serialized sequencer
//    state: two snapshots of the project and the engine state and the undo step; goal under
//    16 ms. The same edit changing the tempo must serialize the song once, which the
//    engine's JSON writer dominates (see the serialisation figure);
//  - 200 project edits over a project holding 32 MiB of plug-in state: the history keeps
//    what fits under its memory ceiling ("storedMiB" against "ceilingMiB", "stepsKept");
//  - one unbracketed step click on STEPS with 64 patterns of 1,000 events and 99 sequences:
//    what the sequencer undo capture adds to the session's own commit (copies, comparison,
//    naming and the step); goal under 5 ms. "sessionCallMs" is the whole click, the session's
//    serialization of the state included.
#include "audio/engine/PadAuditionEngine.h"
#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/controller/DesktopEngineSync.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/SequencerUndoBaseline.h"
#include "desktop/undo/UndoSnapshotRegistry.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace qo;

namespace
{
struct Fixture
{
    audio::PadAuditionEngine engine{audio::PadAuditionEngineOptions{0, 0}};
    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
};

/** 64 audio tracks and 32 active internal inserts over groups, pads and tracks. */
void fillMixer (Fixture& f)
{
    for (int i = 0; i < 64; ++i)
    {
        std::uint64_t id = 0;
        f.session.appendAudioTrack (f.engine, id, domain::AudioTrackChannelMode::stereo);
    }

    const domain::InsertEffectType types[] = {domain::InsertEffectType::delay, domain::InsertEffectType::comp,
                                              domain::InsertEffectType::filterLowPass};
    int added = 0;

    for (std::uint16_t group = 1; group <= 8 && added < 32; ++group)
        for (std::uint16_t pad = 1; pad <= 4 && added < 32; ++pad, ++added)
        {
            runtime::MixerInsertTarget target;
            target.kind = runtime::MixerInsertTarget::pad;
            target.padTrackId = domain::PadTrackId::fromGroupAndPad (group, pad);
            f.session.addInsertEffect (target, types[added % 3]);
        }
}

/** Patterns full of events until the engine's serialized state reaches the size. */
void fillSequencer (Fixture& f, std::size_t bytes)
{
    auto& patterns = f.engine.getPatternEngine();
    sequencer::PhraseEventSettings settings;

    for (int group = 0; f.engine.serializeSequencerState().size() < bytes; group = (group + 1) % 8)
    {
        const auto id = patterns.createPattern (group, "DENSE");
        patterns.setPatternBars (id, 64);

        for (int event = 0; event < 2000; ++event)
            patterns.addEvent (id, group * 16 + event % 16, (event / 16) * 96, settings);
    }

    f.session.commitSequencerEdit (f.engine, false);
}

bool changeGroupLevel (runtime::ProjectSession& session, int step)
{
    auto mix = session.findGroup (1)->mix();
    mix.levelDecibels = -static_cast<double> (step % 40);
    return session.setGroupMix (1, mix);
}

void FullProjectSynchronisation (benchmark::State& state)
{
    Fixture f;
    fillMixer (f);
    desktop::DesktopEngineSync sync (f.session, f.engine);

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        sync.syncNow (false, false);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime (took.count() / 1000.0);
    }

    state.counters["activeInserts"] = f.session.getProject().countActiveInserts();
    state.counters["audioTracks"] = static_cast<double> (f.session.getProject().audioTracks().size());
}

/** Begins and commits one project edit named `name` per iteration, `change` making the edit
    over 2 MiB of sequencer state. */
void runProjectEdits (benchmark::State& state, const char* name, const std::function<void (Fixture&, int step)>& change)
{
    Fixture f;
    fillSequencer (f, 2 * 1024 * 1024);
    desktop::DesktopUndoHistory history;
    desktop::DesktopEditTransactions transactions (f.session, f.engine, history,
                                                   std::make_shared<desktop::UndoSnapshotRegistry>());
    int step = 0;

    for (auto _ : state)
    {
        transactions.beginProjectEdit (name);
        change (f, ++step);
        transactions.commitProjectEdit();
    }

    state.counters["sequencerStateKiB"] = static_cast<double> (f.engine.serializeSequencerState().size()) / 1024.0;
    state.counters["stepsKept"] = history.getUndoTransactionCount();
}

void ProjectEditWithTwoMiBOfSequencerState (benchmark::State& state)
{
    runProjectEdits (state, "Change LEVEL", [] (Fixture& f, int step) { changeGroupLevel (f.session, step); });
}

void ProjectEditChangingTheTempoWithTwoMiBOfSequencerState (benchmark::State& state)
{
    runProjectEdits (state, "Change TEMPO",
                     [] (Fixture& f, int step) { f.session.setTempo (f.engine, 100.0 + (step % 50)); });
}

void SerialisingTwoMiBOfSequencerState (benchmark::State& state)
{
    Fixture f;
    fillSequencer (f, 2 * 1024 * 1024);

    for (auto _ : state)
        benchmark::DoNotOptimize (f.engine.serializeSequencerState());
}

void CopyingAndComparingTheProject (benchmark::State& state)
{
    Fixture f;
    fillSequencer (f, 2 * 1024 * 1024);

    for (auto _ : state)
    {
        auto copy = f.session.getProject();
        benchmark::DoNotOptimize (copy == f.session.getProject());
    }
}

void TwoHundredStepsOverThirtyTwoMiBOfPluginState (benchmark::State& state)
{
    const auto stepsToTake = static_cast<int> (state.range (0));

    for (auto _ : state)
    {
        Fixture f;
        domain::ExternalPluginInsertState plugin;
        plugin.name = "Big";
        plugin.formatName = "VST3";
        plugin.identifier = "big";
        plugin.stateBase64 = std::string (32 * 1024 * 1024, 'A');
        f.session.addExternalPluginInsert (runtime::MixerInsertTarget{}, plugin);

        desktop::DesktopUndoHistory history;
        desktop::DesktopEditTransactions transactions (f.session, f.engine, history,
                                                       std::make_shared<desktop::UndoSnapshotRegistry>());

        for (int step = 1; step <= stepsToTake; ++step)
        {
            transactions.beginProjectEdit ("Change LEVEL");
            changeGroupLevel (f.session, step);
            transactions.commitProjectEdit();

            if (history.getStoredUnits() > history.getMemoryCeilingUnits())
                state.SkipWithError ("the history holds more than its memory ceiling");
        }

        state.counters["storedMiB"] = history.getStoredUnits() / 1024.0;
        state.counters["ceilingMiB"] = history.getMemoryCeilingUnits() / 1024.0;
        state.counters["stepsKept"] = history.getUndoTransactionCount();
    }
}
/** 64 patterns of 1,000 events over the eight groups and 99 sequences starting each group's
    first pattern; the patterns' ids in creation order. */
std::vector<std::uint64_t> fillPatternsAndSequences (Fixture& f)
{
    auto& patterns = f.engine.getPatternEngine();
    auto& sequences = f.engine.getSequenceEngine();
    std::vector<std::uint64_t> ids;
    sequencer::PhraseEventSettings settings;

    for (int p = 0; p < 64; ++p)
    {
        const auto group = p % 8;
        const auto id = patterns.createPattern (group, "DENSE");
        patterns.setPatternBars (id, 16);

        for (int event = 0; event < 1000; ++event)
            patterns.addEvent (id, group * 16 + event % 16, (event / 16) * 96 + 24, settings);

        ids.push_back (id);
    }

    while (sequences.createSequence ({}) != 0)
    {
    }

    for (int index = 0; index < sequences.sequenceCount(); ++index)
        for (int group = 0; group < 8; ++group)
            sequences.setGroupStartPattern (patterns, sequences.sequenceNumberAt (index), group,
                                            ids[static_cast<std::size_t> (group)]);

    f.session.commitSequencerEdit (f.engine, false);
    return ids;
}

void UnbracketedStepClickOnALargeSequencer (benchmark::State& state)
{
    Fixture f;
    const auto ids = fillPatternsAndSequences (f);
    desktop::DesktopUndoHistory history;
    desktop::DesktopEditTransactions transactions (f.session, f.engine, history,
                                                   std::make_shared<desktop::UndoSnapshotRegistry>());
    transactions.currentPage = [] { return desktop::Page::steps; };
    desktop::SequencerUndoBaseline baseline (f.session, f.engine, history, transactions);

    // The controller's reaction, timed on its own: it runs after the session's commit.
    struct Capture final : runtime::ProjectSessionListener
    {
        explicit Capture (desktop::SequencerUndoBaseline& b)
            : baseline (b)
        {
        }
        void sequencerStateChanged (runtime::ProjectSession&) override
        {
            const auto start = std::chrono::steady_clock::now();
            baseline.captureSequencerChange();
            took = std::chrono::steady_clock::now() - start;
        }
        desktop::SequencerUndoBaseline& baseline;
        std::chrono::duration<double> took{};
    } capture (baseline);
    f.session.addListener (&capture);

    sequencer::PhraseEventSettings settings;
    std::chrono::duration<double, std::milli> sessionCalls{};
    bool on = true;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        f.session.setStepEvent (f.engine, ids[0], 0, 0, on, settings);
        sessionCalls += std::chrono::steady_clock::now() - start;
        state.SetIterationTime (capture.took.count());
        on = ! on;
    }

    f.session.removeListener (&capture);
    state.counters["sessionCallMs"] = sessionCalls.count() / static_cast<double> (state.iterations());
    state.counters["sequencerStateMiB"] = static_cast<double> (baseline.getBaselineState().size()) / (1024.0 * 1024.0);
    state.counters["steps"] = static_cast<double> (history.getUndoStepNames().size());
}
} // namespace

BENCHMARK (FullProjectSynchronisation)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (ProjectEditWithTwoMiBOfSequencerState)->Unit (benchmark::kMillisecond);
BENCHMARK (ProjectEditChangingTheTempoWithTwoMiBOfSequencerState)->Unit (benchmark::kMillisecond);
BENCHMARK (SerialisingTwoMiBOfSequencerState)->Unit (benchmark::kMillisecond);
BENCHMARK (CopyingAndComparingTheProject)->Unit (benchmark::kMillisecond);
BENCHMARK (UnbracketedStepClickOnALargeSequencer)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (TwoHundredStepsOverThirtyTwoMiBOfPluginState)->Arg (200)->Unit (benchmark::kMillisecond)->Iterations (1);

// The session, the history and the edit transactions belong to the message thread; this
// program's main thread is it.
int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
