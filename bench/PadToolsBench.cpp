// The pad tools as an assistant calls them:
//  - "qo_set_pad_adsr" on pad A1 of the 128-pad project (no song), through JSON-RPC over HTTP on
//    loopback to the tool service's own server, each call one named project step of the
//    controller's undo history: goal a median round trip under 5 ms ("medianMs");
//  - "qo_analyze_pad_waveform" of a pad playing 30 s of stereo 48 kHz audio, its offline render
//    included, called as the server's dispatch calls it on the message thread: goal a median
//    under 150 ms on one core (run it with taskset -c N).
// The program's main thread is the message thread and runs its dispatch loop; the benchmarks
// run on a thread of their own, as the assistant's requests come from outside.
#include "bench/MessageThreadBenchmarkMain.h"
#include "bench/ToolServiceBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace qo;

namespace
{
/** One ADSR call as JSON-RPC; odd calls and even calls set two different envelopes. */
std::string adsrBody (int id)
{
    const auto attack = id % 2 == 0 ? "0.1" : "0.2";
    juce::String arguments;
    arguments << R"({"groupIndex": 1, "padIndex": 1, "attackFraction": )" << attack
              << R"(, "attackLevel": 1, "decayFraction": 0.2, "sustainLevel": 0.8, "releaseFraction": 0.3})";
    return bench::toolCallBody (id, "qo_set_pad_adsr", arguments);
}

void SetPadAdsrOverHttpOn128Pads (benchmark::State& state)
{
    std::unique_ptr<bench::ToolServiceOnProject> fixture;
    bench::onMessageThread ([&] { fixture = std::make_unique<bench::ToolServiceOnProject> (false); });

    bench::ToolClient client (*fixture->service);
    std::vector<double> roundTrips;
    int id = 0;

    for (auto _ : state)
    {
        const auto took = client.post (adsrBody (++id));

        if (took < 0.0)
        {
            state.SkipWithError ("qo_set_pad_adsr failed");
            break;
        }

        roundTrips.push_back (took);
        state.SetIterationTime (took / 1000.0);
    }

    std::size_t steps = 0;
    bench::onMessageThread (
        [&]
        {
            steps = fixture->history.getUndoStepNames().size();
            fixture.reset();
        });

    state.counters["medianMs"] = bench::medianOf (roundTrips);
    state.counters["goalMs"] = 5.0;
    state.counters["undoSteps"] = static_cast<double> (steps);
}

/** A session whose pad A1 plays 30 s of stereo 48 kHz noise with bursts, and the tool service
    over it (no server). Message thread. */
struct LongPadService
{
    LongPadService()
    {
        const auto assets = session.getAssetRootDirectory().getChildFile ("assets");
        assets.createDirectory();
        bench::writeStereoWav (assets.getChildFile ("long.wav"), 30);

        domain::AudioSampleSource sample;
        sample.asset = {"asset-long", "assets/long.wav", "LONG", "wav", "hash-long"};
        sample.metadata = {48000.0, 2, 30 * 48000, 30.0};
        session.setPadAudioSampleSource (domain::PadTrackId::fromGroupAndPad (1, 1), sample);
        service = std::make_unique<desktop::DesktopMcpService> (session, engine, desktop::DesktopMcpHostHooks{},
                                                                folder.folder.getChildFile ("QO Studio"));
    }

    bench::BenchScratchFolder folder{"pad-waveform-bench"};
    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
    audio::PadAuditionEngine engine{audio::PadAuditionEngineOptions{0, 0}};
    std::unique_ptr<desktop::DesktopMcpService> service;
};

void AnalyzeWaveformOfAThirtySecondStereoPad (benchmark::State& state)
{
    std::unique_ptr<LongPadService> fixture;
    bench::onMessageThread ([&] { fixture = std::make_unique<LongPadService>(); });

    const auto& tools = fixture->service->getTools();
    const auto tool = std::find_if (tools.begin(), tools.end(),
                                    [] (const mcp::ToolDefinition& t) { return t.name == "qo_analyze_pad_waveform"; });
    const auto arguments = juce::JSON::parse (R"({"groupIndex": 1, "padIndex": 1})");
    std::vector<double> analyses;
    int transients = 0;

    for (auto _ : state)
    {
        double took = -1.0;
        bench::onMessageThread (
            [&]
            {
                const auto started = std::chrono::steady_clock::now();

                try
                {
                    const auto report = tool->handler (arguments);
                    transients = static_cast<int> (report["transientCount"]);
                    took =
                        std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
                }
                catch (const std::exception&)
                {
                }
            });

        if (took < 0.0)
        {
            state.SkipWithError ("qo_analyze_pad_waveform failed");
            break;
        }

        analyses.push_back (took);
        state.SetIterationTime (took / 1000.0);
    }

    bench::onMessageThread ([&] { fixture.reset(); });
    state.counters["medianMs"] = bench::medianOf (analyses);
    state.counters["goalMs"] = 150.0;
    state.counters["transients"] = transients;
}
} // namespace

BENCHMARK (SetPadAdsrOverHttpOn128Pads)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (200);
BENCHMARK (AnalyzeWaveformOfAThirtySecondStereoPad)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);

int main (int argc, char** argv)
{
    return bench::runBesideMessageThread (argc, argv);
}
