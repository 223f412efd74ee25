#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/plugins/DesktopExternalPluginHost.h"
#include "desktop/plugins/probing/PluginChildRunner.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

/*
    A plug-in scan of 50 copies of the gain fixture, one scan child after the
    other as the scan run goes, beside the same 50 scan children run back to
    back by hand (each with its own result file). Goals: the scan under 6 s
    ("scanSeconds"), and at most 30 ms per file above the children by hand
    ("msPerFileAboveChildren").
*/
namespace
{
using namespace qo::desktop;
using Clock = std::chrono::steady_clock;

constexpr int copies = 50;

void FiftyGainCopiesScanned (benchmark::State& state)
{
    const auto root = juce::File::createTempFile ("plugin-scan-bench");
    const auto folder = root.getChildFile ("vst3");
    folder.createDirectory();

    // Each copy's shared object renamed with its bundle: the VST3 loader looks for
    // Contents/<arch>/<bundle name>.so, so a copy that kept the fixture's name loads nothing.
    for (int i = 0; i < copies; ++i)
    {
        const auto name = "Gain" + juce::String (i);
        const auto bundle = folder.getChildFile (name + ".vst3");
        juce::File (QO_GAIN_FIXTURE_BUNDLE).copyDirectoryTo (bundle);

        for (const auto& binary : bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so"))
            binary.moveFileTo (binary.getSiblingFile (name + ".so"));
    }

    const juce::File child (QO_PLUGIN_SCAN_CHILD);
    juce::ApplicationProperties properties;
    DesktopSettingsStore::configure (properties, root.getChildFile ("QO Studio"));
    qo::ui::ThemeSettings theme;

    for (auto _ : state)
    {
        // By hand: the children alone.
        const auto byHandStart = Clock::now();

        for (int i = 0; i < copies; ++i)
        {
            const auto result = root.getChildFile ("result.xml");
            runPluginChild (child,
                            {"--qostudio-scan-plugin", "VST3",
                             folder.getChildFile ("Gain" + juce::String (i) + ".vst3").getFullPathName(),
                             result.getFullPathName()},
                            {std::chrono::seconds (30), {}});
            result.deleteFile();
        }

        const auto byHand = std::chrono::duration<double> (Clock::now() - byHandStart).count();

        DesktopExternalPluginHostOptions options;
        options.childExecutable = child;
        options.defaultScanFolders = [folder] { return std::vector<juce::File>{folder}; };
        DesktopExternalPluginHost host (properties, theme, std::move (options));

        const auto scanStart = Clock::now();
        host.startPluginScan ({});

        while (host.isPluginScanRunning())
            std::this_thread::sleep_for (std::chrono::milliseconds (2));

        const auto scan = std::chrono::duration<double> (Clock::now() - scanStart).count();
        state.counters["scanSeconds"] = scan;
        state.counters["byHandSeconds"] = byHand;
        state.counters["msPerFileAboveChildren"] = (scan - byHand) * 1000.0 / copies;
        state.counters["known"] = (double)host.getScannedPlugins().size();

        if (host.getScannedPlugins().size() != static_cast<std::size_t> (copies))
            state.SkipWithError ("the scan did not find every copy");
    }

    properties.closeFiles();
    root.deleteRecursively();
}
} // namespace

BENCHMARK (FiftyGainCopiesScanned)->Unit (benchmark::kSecond)->Iterations (1);

int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
