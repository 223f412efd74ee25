// The settings and MIDI mapping tools as an assistant calls them: JSON-RPC over HTTP on loopback
// to the tool service of the player's controller (a fake audio device at 48 kHz, 512 frames; a
// 1600 x 1000 window on the PADS page with its 128 pads; the software renderer):
//  - "qo_set_ui_theme_palette" switching between LIGHT and DARK by turns, until the whole window
//    has repainted in the new palette: goal under 50 ms ("medianMs");
//  - "qo_list_midi_mappings" over a project holding 256 mappings: goal a median round trip under
//    5 ms;
//  - "qo_get_audio_device_settings": goal a median round trip under 5 ms.
// The program's main thread is the message thread and runs its dispatch loop; the benchmarks
// run on a thread of their own, as the assistant's requests come from outside.
#include "bench/FakeDevicePlayer.h"
#include "bench/MessageThreadBenchmarkMain.h"
#include "bench/ToolServiceBench.h"
#include "desktop/mcp/DesktopMcpService.h"
#include "domain/MidiMapping.h"
#include "runtime/ProjectSession.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace qo;

namespace
{
using Clock = std::chrono::steady_clock;

/** The player over a fake device at 1600 x 1000 with its tool server running. Built, used and
    ended on the message thread. */
struct PlayerWithToolServer : bench::FakeDevicePlayer
{
    PlayerWithToolServer()
        : FakeDevicePlayer ("workspace-tools-bench")
    {
        if (auto* running = service(); running != nullptr && ! running->isServerRunning())
            running->start();
    }

    desktop::DesktopMcpService* service() { return controller().getMcpService(); }
};

/** 256 mappings: controllers 0..127 on channels 1 and 2, each on the level or the pan of one of
    the 128 pads. */
domain::MidiMappingList twoHundredFiftySixMappings()
{
    domain::MidiMappingList mappings;

    for (std::uint16_t group = 1; group <= 8; ++group)
        for (std::uint16_t pad = 1; pad <= 16; ++pad)
            for (int parameter = 0; parameter < 2; ++parameter)
            {
                const auto index = static_cast<std::uint32_t> (((group - 1) * 16 + pad - 1) * 2 + parameter);
                domain::MidiMapping mapping;
                mapping.source.channel = static_cast<std::int32_t> (index / 128 + 1);
                mapping.source.number = index % 128;
                mapping.parameter.targetKind = domain::MidiMappingTargetKind::pad;
                mapping.parameter.padTrackId = domain::PadTrackId::fromGroupAndPad (group, pad);
                mapping.parameter.parameterId = parameter == 0 ? "mix.levelDecibels" : "mix.pan";
                mapping.parameter.targetLabel = "GROUP " + std::to_string (group) + " PAD " + std::to_string (pad);
                mapping.parameter.parameterLabel = parameter == 0 ? "LEVEL" : "PAN";
                mappings.push_back (mapping);
            }

    return mappings;
}

/** Times `body (id)` round trips, each followed by `afterCall` on the message thread when given;
    the median against `goalMilliseconds`. */
template <typename Body>
void timeCalls (benchmark::State& state, bench::ToolClient& client, double goalMilliseconds, Body&& body,
                const std::function<void()>& afterCall = {})
{
    std::vector<double> timings;
    int id = 0;

    for (auto _ : state)
    {
        const auto started = Clock::now();

        if (client.post (body (++id)) < 0.0)
        {
            state.SkipWithError ("the call failed");
            break;
        }

        if (afterCall != nullptr)
            bench::onMessageThread (afterCall);

        const auto took = std::chrono::duration<double, std::milli> (Clock::now() - started).count();
        timings.push_back (took);
        state.SetIterationTime (took / 1000.0);
    }

    state.counters["medianMs"] = bench::medianOf (timings);
    state.counters["goalMs"] = goalMilliseconds;
}

/** Runs `measure` against a fresh player whose tool server runs; skips when it does not. */
template <typename Measure>
void withPlayer (benchmark::State& state, const std::function<void (PlayerWithToolServer&)>& prepare, Measure&& measure)
{
    std::unique_ptr<PlayerWithToolServer> fixture;
    bench::onMessageThread (
        [&]
        {
            fixture = std::make_unique<PlayerWithToolServer>();

            if (prepare != nullptr)
                prepare (*fixture);
        });

    if (auto* service = fixture->service(); service != nullptr && service->isServerRunning())
    {
        bench::ToolClient client (*service);
        measure (*fixture, client);
    }
    else
    {
        state.SkipWithError ("the tool server did not start");
    }

    bench::onMessageThread ([&] { fixture.reset(); });
}

void SetPaletteToRepaintedWindow (benchmark::State& state)
{
    withPlayer (
        state, [] (PlayerWithToolServer& fixture) { fixture.paintWindow(); },
        [&] (PlayerWithToolServer& fixture, bench::ToolClient& client)
        {
            timeCalls (
                state, client, 50.0,
                [] (int id)
                {
                    return bench::toolCallBody (id, "qo_set_ui_theme_palette",
                                                id % 2 == 1 ? R"({"preset": "light"})" : R"({"preset": "dark"})");
                },
                [&fixture] { fixture.paintWindow(); });
        });
}
BENCHMARK (SetPaletteToRepaintedWindow)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (40);

void ListTwoHundredFiftySixMidiMappingsOverHttp (benchmark::State& state)
{
    withPlayer (
        state,
        [&state] (PlayerWithToolServer& fixture)
        {
            auto& session = fixture.controller().getSession();

            if (! session.replaceMidiMappings (twoHundredFiftySixMappings()) || session.getMidiMappings().size() != 256)
                state.SkipWithError ("the 256 mappings were not stored");
        },
        [&] (PlayerWithToolServer&, bench::ToolClient& client) {
            timeCalls (state, client, 5.0,
                       [] (int id) { return bench::toolCallBody (id, "qo_list_midi_mappings", "{}"); });
        });
}
BENCHMARK (ListTwoHundredFiftySixMidiMappingsOverHttp)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (200);

void GetAudioDeviceSettingsOverHttp (benchmark::State& state)
{
    withPlayer (state, {},
                [&] (PlayerWithToolServer&, bench::ToolClient& client)
                {
                    timeCalls (state, client, 5.0,
                               [] (int id) { return bench::toolCallBody (id, "qo_get_audio_device_settings", "{}"); });
                });
}
BENCHMARK (GetAudioDeviceSettingsOverHttp)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (200);
} // namespace

int main (int argc, char** argv)
{
    // The player's windows and fonts need JUCE's GUI side, as the application has it.
    const juce::ScopedJuceInitialiser_GUI gui;
    return bench::runBesideMessageThread (argc, argv);
}
