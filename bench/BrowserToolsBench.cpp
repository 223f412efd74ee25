// The browser tools over HTTP, as an assistant calls them, on the 128-pad project:
//  - `qo_browser_get_state` with the BROWSER page on a folder of 10,000 audio files: median
//    round trip under 40 ms;
//  - a recursive `qo_browser_find_samples` matching nothing over 10,000 files in 200 folders:
//    under 120 ms;
//  - `qo_browser_add_audio_files_to_song_timeline` of 16 one-second stereo WAVs in one call (16
//    new tracks, the files copied into the project): under 400 ms.
// The program's main thread is the message thread and runs its dispatch loop; the benchmarks
// run on a thread of their own, as the assistant's requests come from outside.
#include "bench/MessageThreadBenchmarkMain.h"
#include "bench/ToolServiceBench.h"
#include "desktop/browser/DesktopBrowserWorkspace.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace qo;

namespace
{
/** The tool service with the BROWSER page answering its browser commands. Message thread. */
struct BrowserToolService
{
    BrowserToolService()
        : tools (false,
                 [this] (desktop::DesktopMcpHostHooks& hooks)
                 {
                     hooks.runBrowserTool = [this] (const juce::String& command, const juce::var& arguments)
                     { return page->handleMcpTool (command, arguments); };
                 })
    {
        page = std::make_unique<desktop::DesktopBrowserWorkspace> (theme, tools.project.session);
        page->setBounds (0, 0, 1600, 1000);
    }

    ui::ThemeSettings theme;
    bench::ToolServiceOnProject tools;
    std::unique_ptr<desktop::DesktopBrowserWorkspace> page;
};

juce::String quoted (const juce::File& file)
{
    return juce::JSON::toString (file.getFullPathName());
}

/** Times `body (call)` round trips; the median against `goalMilliseconds`. */
template <typename Body>
void timeRoundTrips (benchmark::State& state, bench::ToolClient& client, double goalMilliseconds, Body&& body)
{
    std::vector<double> roundTrips;
    int id = 0;

    for (auto _ : state)
    {
        const auto took = client.post (body (++id));

        if (took < 0.0)
        {
            state.SkipWithError ("the call failed");
            break;
        }

        roundTrips.push_back (took);
        state.SetIterationTime (took / 1000.0);
    }

    state.counters["medianMs"] = bench::medianOf (roundTrips);
    state.counters["goalMs"] = goalMilliseconds;
}

void GetBrowserStateOverHttpOnTenThousandFiles (benchmark::State& state)
{
    bench::BenchScratchFolder folder ("browser-tools-bench");

    for (int i = 0; i < 10000; ++i)
        folder.folder.getChildFile ("take " + juce::String (i).paddedLeft ('0', 5) + ".wav").create();

    std::unique_ptr<BrowserToolService> fixture;
    bench::onMessageThread ([&] { fixture = std::make_unique<BrowserToolService>(); });
    bench::ToolClient client (*fixture->tools.service);

    if (client.post (bench::toolCallBody (0, "qo_browser_open_folder", "{\"path\": " + quoted (folder.folder) + "}")) <
        0.0)
        state.SkipWithError ("the folder did not open");
    else
        timeRoundTrips (state, client, 40.0,
                        [] (int id) { return bench::toolCallBody (id, "qo_browser_get_state", "{}"); });

    bench::onMessageThread ([&] { fixture.reset(); });
}

void FindSamplesMatchingNothingInTwoHundredFolders (benchmark::State& state)
{
    bench::BenchScratchFolder folder ("browser-find-bench");

    for (int kit = 0; kit < 200; ++kit)
    {
        const auto kitFolder = folder.folder.getChildFile ("Kit " + juce::String (kit).paddedLeft ('0', 3));
        kitFolder.createDirectory();

        for (int take = 0; take < 50; ++take)
            kitFolder.getChildFile ("take " + juce::String (take) + ".wav").create();
    }

    std::unique_ptr<BrowserToolService> fixture;
    bench::onMessageThread ([&] { fixture = std::make_unique<BrowserToolService>(); });
    bench::ToolClient client (*fixture->tools.service);
    const auto arguments = "{\"folderPath\": " + quoted (folder.folder) + R"(, "query": "zzz", "recursive": true})";
    timeRoundTrips (state, client, 120.0,
                    [&] (int id) { return bench::toolCallBody (id, "qo_browser_find_samples", arguments); });
    bench::onMessageThread ([&] { fixture.reset(); });
}

void DropSixteenStereoFilesOnTheSong (benchmark::State& state)
{
    bench::BenchScratchFolder folder ("browser-drop-bench");
    juce::StringArray paths;

    for (int file = 0; file < 16; ++file)
        paths.add (
            quoted (bench::writeStereoWav (folder.folder.getChildFile ("loop " + juce::String (file) + ".wav"), 1)));

    std::unique_ptr<bench::ToolServiceOnProject> fixture;
    bench::onMessageThread ([&] { fixture = std::make_unique<bench::ToolServiceOnProject> (false); });
    bench::ToolClient client (*fixture->service);
    const auto arguments = "{\"paths\": [" + paths.joinIntoString (", ") + "]}";
    timeRoundTrips (state, client, 400.0,
                    [&] (int id)
                    { return bench::toolCallBody (id, "qo_browser_add_audio_files_to_song_timeline", arguments); });
    bench::onMessageThread ([&] { fixture.reset(); });
}
} // namespace

BENCHMARK (GetBrowserStateOverHttpOnTenThousandFiles)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (FindSamplesMatchingNothingInTwoHundredFolders)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (20);
BENCHMARK (DropSixteenStereoFilesOnTheSong)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

int main (int argc, char** argv)
{
    return bench::runBesideMessageThread (argc, argv);
}
