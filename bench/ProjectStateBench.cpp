// How long `qo_get_project_state` takes for a large project, built and written
// to text the way the tool server answers: 128 pads with analysed samples, 64
// patterns, 1,000 song timeline items (29 sequence blocks with 928 pad clips,
// 25 MIDI clips holding 5,000 notes, 18 audio clips) and one instrument. The
// goal is 25 ms per call; "budgetPercent" is the mean time as a share of it and
// "textKB" the size of the written state.
#include "bench/LargeToolProject.h"
#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/mcp/tools/project/ProjectStateTool.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace qo;

namespace
{
constexpr double goalMilliseconds = 25.0;

void ProjectStateBuiltAndWritten (benchmark::State& state)
{
    bench::LargeToolProject project;
    const auto tool = desktop::makeProjectStateTool (project.session, *project.engine, {});
    const juce::var noArguments (new juce::DynamicObject());

    const auto check = tool.handler (noArguments);
    if (check["timelineItems"].size() != 1000 || check["patterns"].size() != 64)
        state.SkipWithError ("the project does not have the intended size");

    std::size_t textBytes = 0;
    double totalMilliseconds = 0.0;

    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        const auto text = juce::JSON::toString (tool.handler (noArguments), true, 15);
        totalMilliseconds +=
            std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
        textBytes = text.getNumBytesAsUTF8();
        benchmark::DoNotOptimize (text);
    }

    state.counters["textKB"] = static_cast<double> (textBytes) / 1024.0;
    state.counters["budgetPercent"] =
        100.0 * totalMilliseconds / static_cast<double> (state.iterations()) / goalMilliseconds;
}
} // namespace

BENCHMARK (ProjectStateBuiltAndWritten)->Unit (benchmark::kMillisecond);

// The session belongs to the message thread; this program's main thread is it.
int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
