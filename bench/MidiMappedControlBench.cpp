// MIDI-mapped control on the message thread: 10,000 controller values cross the MIDI hand-over
// in the batches a busy input delivers (1,000 at a time, within the hand-over's capacity) and
// drive a mapped group level while 64 other mappings are present. Goal: under 0.5 s of
// message-thread time for the 10,000 ("ms" per run), one undo step ("steps"), none dropped
// ("dropped").
#include "audio/engine/PadAuditionEngine.h"
#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/controller/DesktopMidiInputHandOver.h"
#include "desktop/midimapping/DesktopMidiMappedControl.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/UndoSnapshotRegistry.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>

using namespace qo;

namespace
{
// Group and pad count from 1. The caller's index 37 gives group 1 + 37 / 16 = 3 and pad 1 + 37 %
// 16 = 6, so its 64 mappings cover groups 1 to 4 with 16 pads each.
domain::MidiMappedParameter padLevel (std::uint16_t group, std::uint16_t pad)
{
    domain::MidiMappedParameter parameter;
    parameter.targetKind = domain::MidiMappingTargetKind::pad;
    parameter.padTrackId = domain::PadTrackId::fromGroupAndPad (group, pad);
    parameter.parameterId = "mix.levelDecibels";
    parameter.targetLabel = "PAD";
    parameter.parameterLabel = "LEVEL";
    return parameter;
}

void TenThousandControllerValuesIntoAMappedGroupLevel (benchmark::State& state)
{
    for (auto _ : state)
    {
        // Everything is built anew in each iteration, outside the measured time, so the undo count
        // starts from an empty history. The order matters: transactions refers to the three
        // objects before it, and the hooks and the control refer to transactions, so they must be
        // destroyed before it.
        audio::PadAuditionEngine engine{audio::PadAuditionEngineOptions{0, 0}};
        runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
        desktop::DesktopUndoHistory history;
        desktop::DesktopEditTransactions transactions (session, engine, history,
                                                       std::make_shared<desktop::UndoSnapshotRegistry>());
        // A clock moved by hand, in milliseconds. The control reads it through a hook, so its idle
        // time passes without waiting.
        double now = 0.0;

        // 64 mappings of other controllers (channel 2) to pad levels, then the mapped group.
        for (std::uint16_t i = 0; i < 64; ++i)
            session.setMidiMapping (
                {{domain::MidiMappingSourceKind::controller, 2, i},
                 padLevel (static_cast<std::uint16_t> (1 + i / 16), static_cast<std::uint16_t> (1 + i % 16))});

        domain::MidiMappedParameter groupLevel;
        groupLevel.targetKind = domain::MidiMappingTargetKind::group;
        groupLevel.groupId = 1;
        groupLevel.parameterId = "mix.levelDecibels";
        groupLevel.targetLabel = "GROUP 1";
        groupLevel.parameterLabel = "LEVEL";
        // Controller 7 on channel 1 is what the loop below sends. The other 64 mappings listen on
        // channel 2, so they are present but never hit.
        session.setMidiMapping ({{domain::MidiMappingSourceKind::controller, 1, 7}, groupLevel});

        desktop::DesktopMidiMappedControl::Hooks hooks;
        hooks.beginProjectEdit = [&] (const juce::String& name) { transactions.beginProjectEdit (name); };
        hooks.commitProjectEdit = [&] (const juce::String& name) { transactions.commitProjectEdit (name); };
        hooks.cancelProjectEdit = [&] { transactions.cancelProjectEdit(); };
        hooks.isProjectEditOpen = [&] { return transactions.isProjectEditOpen(); };
        hooks.isPerformingUndoRedo = [&] { return history.isPerformingUndoRedo(); };
        hooks.nowMilliseconds = [&] { return now; };
        desktop::DesktopMidiMappedControl control (session, std::move (hooks));

        const auto alive = std::make_shared<std::atomic<bool>> (true);
        desktop::DesktopMidiInputHandOver handOver (alive);
        int applied = 0;
        // applied counts only messages that could be turned into a control value, so 10,000 means
        // each one pushed got through.
        handOver.onMessage = [&] (const desktop::DesktopMidiInputHandOver::Message& message)
        {
            if (const auto value = desktop::makeMidiControlMessage (message.message))
            {
                control.handleMidiControlMessage (*value);
                ++applied;
            }
        };

        std::chrono::duration<double> busy{};

        for (int batch = 0; batch < 10; ++batch)
        {
            // The values climb from 0 to 127 and start over, and the ramp runs on across batches:
            // the first ends at 999 % 128 = 103 and the second starts at 104. Two neighbouring
            // values are never equal. Pushing is left out of the measured time.
            for (int i = 0; i < 1000; ++i)
                handOver.push (juce::MidiMessage::controllerEvent (1, 7, (batch * 1000 + i) % 128), "bench");

            const auto start = std::chrono::steady_clock::now();
            handOver.deliverQueued();
            busy += std::chrono::steady_clock::now() - start;
            now += 1.0;
        }

        // Puts the clock past the idle time since the last batch, so that the commit below is due.
        now += desktop::DesktopMidiMappedControl::idleCommitMilliseconds;
        const auto start = std::chrono::steady_clock::now();
        // Closes the edit that the values opened. It is timed as well, since this work also falls
        // on the message thread.
        control.commitWhenIdle();
        busy += std::chrono::steady_clock::now() - start;

        state.SetIterationTime (busy.count());
        // Counters are overwritten in each iteration, so the report shows those of the last one.
        state.counters["ms"] = busy.count() * 1000.0;
        state.counters["applied"] = applied;
        state.counters["dropped"] = static_cast<double> (handOver.getDroppedCount());
        state.counters["steps"] = history.getUndoTransactionCount();
        // Gives messages posted during the iteration a turn while the session and the control
        // still exist. The time is already set, so this doesn't count.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}
} // namespace

// Manual time takes only what SetIterationTime was given; otherwise building the project and the
// mappings would be measured too.
BENCHMARK (TenThousandControllerValuesIntoAMappedGroupLevel)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);

// The benchmark runs JUCE's dispatch loop itself, which is allowed only on the message thread, so
// the plain benchmark main would not do.
int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
