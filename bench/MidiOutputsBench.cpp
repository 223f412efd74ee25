// The audio thread's cost of one note of an external MIDI instrument pad: copying it into the
// MIDI outputs' queue and waking the sender when it sleeps. Goal: under 1 µs per event, whether
// or not the message thread holds the outputs lock (the "held" case keeps it for the whole
// run, so the queue fills and events are dropped and counted; "dropped" reports their share).
#include "desktop/controller/DesktopMidiOutputs.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

using namespace qo;

namespace
{
/** An output that only counts: the driver's own cost is not the audio thread's. */
struct CountingOutput final : desktop::MidiOutputPort
{
    void sendMessageNow (const juce::MidiMessage&) override { sent.fetch_add (1, std::memory_order_relaxed); }
    static inline std::atomic<std::uint64_t> sent{0};
};

void InstrumentEventPost (benchmark::State& state)
{
    const auto lockHeld = state.range (0) != 0;
    desktop::DesktopMidiOutputs outputs ([] (const juce::String&) { return std::make_unique<CountingOutput>(); });
    outputs.startSender();
    outputs.ensureOutputOpen ("synth");

    const std::string identifier = "synth";
    std::unique_lock<std::mutex> held;

    if (lockHeld)
        held = outputs.lockOutputs();

    int note = 0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (outputs.postInstrumentEvent (identifier, note, 100, (note & 1) == 0));
        note = (note + 1) & 127;
    }

    state.counters["dropped"] =
        benchmark::Counter (static_cast<double> (outputs.getDroppedEventCount()) /
                            static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1)));

    if (held.owns_lock())
        held.unlock();

    outputs.stopSender();
}
} // namespace

BENCHMARK (InstrumentEventPost)->Arg (0)->ArgName ("lockHeld")->Unit (benchmark::kNanosecond);
BENCHMARK (InstrumentEventPost)->Arg (1)->ArgName ("lockHeld")->Unit (benchmark::kNanosecond);
