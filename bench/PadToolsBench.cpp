// The pad tools as an assistant calls them:
//  - "qo_set_pad_adsr" on pad A1 of the 128-pad project (no song), through JSON-RPC over HTTP on
//    loopback to the tool service's own server, each call one named project step of the
//    controller's undo history: goal a median round trip under 5 ms ("medianMs");
//  - "qo_analyze_pad_waveform" of a pad playing 30 s of stereo 48 kHz audio, its offline render
//    included, called as the server's dispatch calls it on the message thread: goal a median
//    under 150 ms on one core (run it with taskset -c N).
// The program's main thread is the message thread and runs its dispatch loop; the benchmarks
// run on a thread of their own, as the assistant's requests come from outside.
#include "bench/BenchFiles.h"
#include "bench/LargeToolProject.h"
#include "desktop/mcp/DesktopMcpService.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/UndoSnapshotRegistry.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace qo;

namespace
{
/** Runs `work` on the message thread and waits for it. */
void onMessageThread (std::function<void()> work)
{
    juce::MessageManager::getInstance()->callFunctionOnMessageThread (
        [] (void* context) -> void*
        {
            (*static_cast<std::function<void()>*> (context))();
            return nullptr;
        },
        &work);
}

double medianOf (std::vector<double> milliseconds)
{
    if (milliseconds.empty())
        return 0.0;

    std::nth_element (milliseconds.begin(),
                      milliseconds.begin() + static_cast<std::ptrdiff_t> (milliseconds.size() / 2), milliseconds.end());
    return milliseconds[milliseconds.size() / 2];
}

/** The 128-pad project, the controller's undo history and edit transactions, and the tool
    service with the controller's project step hooks, its server started. Message thread. */
struct PadToolService
{
    PadToolService()
        : transactions (project.session, *project.engine, history, std::make_shared<desktop::UndoSnapshotRegistry>())
    {
        desktop::DesktopMcpHostHooks hooks;
        hooks.beginProjectEdit = [this] (const juce::String& name)
        {
            if (transactions.isProjectEditOpen())
                return false;

            transactions.beginProjectEdit (name);
            return transactions.isProjectEditOpen();
        };
        hooks.commitProjectEdit = [this] { transactions.commitProjectEdit(); };
        hooks.revertProjectEdit = [this] { transactions.revertProjectEdit(); };
        service = std::make_unique<desktop::DesktopMcpService> (project.session, *project.engine, std::move (hooks),
                                                                folder.folder.getChildFile ("QO Studio"));
        service->start();
    }

    bench::BenchScratchFolder folder{"pad-tools-bench"};
    bench::LargeToolProject project{false};
    desktop::DesktopUndoHistory history;
    desktop::DesktopEditTransactions transactions;
    std::unique_ptr<desktop::DesktopMcpService> service;
};

/** One ADSR call as JSON-RPC; odd calls and even calls set two different envelopes. */
std::string adsrBody (int id)
{
    const auto attack = id % 2 == 0 ? "0.1" : "0.2";
    juce::String body;
    body << R"({"jsonrpc": "2.0", "id": )" << id
         << R"(, "method": "tools/call", "params": {"name": "qo_set_pad_adsr", "arguments": {"groupIndex": 1, )"
         << R"("padIndex": 1, "attackFraction": )" << attack
         << R"(, "attackLevel": 1, "decayFraction": 0.2, "sustainLevel": 0.8, "releaseFraction": 0.3}}})";
    return body.toStdString();
}

void SetPadAdsrOverHttpOn128Pads (benchmark::State& state)
{
    std::unique_ptr<PadToolService> fixture;
    onMessageThread ([&] { fixture = std::make_unique<PadToolService>(); });

    httplib::Client client ("127.0.0.1", fixture->service->getServerPort());
    client.set_keep_alive (true);
    client.set_read_timeout (20, 0);
    const httplib::Headers headers{{"Authorization", ("Bearer " + fixture->service->getToken()).toStdString()}};
    std::vector<double> roundTrips;
    int id = 0;

    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        const auto result = client.Post ("/mcp", headers, adsrBody (++id), "application/json");
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;

        if (! result || result->status != 200 || result->body.find ("\"isError\": true") != std::string::npos ||
            result->body.find ("\"isError\":true") != std::string::npos)
        {
            state.SkipWithError ("qo_set_pad_adsr failed");
            break;
        }

        roundTrips.push_back (took.count());
        state.SetIterationTime (took.count() / 1000.0);
    }

    std::size_t steps = 0;
    onMessageThread (
        [&]
        {
            steps = fixture->history.getUndoStepNames().size();
            fixture.reset();
        });

    state.counters["medianMs"] = medianOf (roundTrips);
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
    onMessageThread ([&] { fixture = std::make_unique<LongPadService>(); });

    const auto& tools = fixture->service->getTools();
    const auto tool = std::find_if (tools.begin(), tools.end(),
                                    [] (const mcp::ToolDefinition& t) { return t.name == "qo_analyze_pad_waveform"; });
    const auto arguments = juce::JSON::parse (R"({"groupIndex": 1, "padIndex": 1})");
    std::vector<double> analyses;
    int transients = 0;

    for (auto _ : state)
    {
        double took = -1.0;
        onMessageThread (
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

    onMessageThread ([&] { fixture.reset(); });
    state.counters["medianMs"] = medianOf (analyses);
    state.counters["goalMs"] = 150.0;
    state.counters["transients"] = transients;
}
} // namespace

BENCHMARK (SetPadAdsrOverHttpOn128Pads)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (200);
BENCHMARK (AnalyzeWaveformOfAThirtySecondStereoPad)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);

int main (int argc, char** argv)
{
    juce::MessageManager::getInstance();
    benchmark::Initialize (&argc, argv);

    std::thread benchmarks (
        []
        {
            benchmark::RunSpecifiedBenchmarks();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });

    juce::MessageManager::getInstance()->runDispatchLoop();
    benchmarks.join();
    benchmark::Shutdown();
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    return 0;
}
