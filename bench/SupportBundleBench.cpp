#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "desktop/diagnostics/DesktopSupportBundle.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// A support bundle over three logs of 1 MiB each (the current, the previous and the plug-in
// scan log) with the five generated documents: the export blocks the interface while it runs,
// so it should take well under a second. Reports the logs' bytes per second.

namespace
{
juce::String logOfOneMebibyte (const juce::String& home)
{
    juce::String line ("12:00:00 QO Studio desktop audio: loaded " + home + "/Music/Samples/kick-001.wav ok\n");
    juce::String text;
    text.preallocateBytes (1 << 20);

    while (text.getNumBytesAsUTF8() + (size_t)line.getNumBytesAsUTF8() <= (1 << 20))
        text << line;

    return text;
}

juce::var smallDocument()
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("schemaVersion", 1);
    object->setProperty ("entriesNewestFirst", juce::Array<juce::var>{"Change TEMPO to 140", "Rename GROUP A"});
    return juce::var (object);
}

void BM_SupportBundleExportWithThreeOneMebibyteLogs (benchmark::State& state)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("qo-support-bundle-bench", {}, false);
    qo::desktop::DesktopDiagnosticsService service (qo::desktop::DesktopDiagnosticsEnvironment{root, {}});
    service.start ({"QO Studio", "0.2.1", "0.2.100", {}});

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto log = logOfOneMebibyte (home.getFullPathName());
    const auto scanLog = root.getChildFile ("Cache/plugin-scan.log");
    scanLog.getParentDirectory().createDirectory();

    for (const auto& file : {service.getCurrentLog(), service.getPreviousLog(), scanLog})
        file.replaceWithText (log);

    qo::desktop::DesktopSupportBundleContents contents;
    contents.diagnosticSummary = smallDocument();
    contents.audioMidiStatus = smallDocument();
    contents.undoHistory = smallDocument();
    contents.mcpToolCalls = qo::desktop::makeMcpHistoryPlaceholderJson (true);
    contents.vstScanSummary = smallDocument();
    contents.extraFiles.emplace_back (scanLog, "vst/plugin-scan.log");
    contents.homeFolder = home;
    contents.secretTexts.add ("0123456789abcdef0123456789abcdef");

    for (auto _ : state)
    {
        const auto bundle = service.exportSupportBundle (contents);

        if (! bundle.existsAsFile())
        {
            state.SkipWithError ("the export failed");
            break;
        }

        state.PauseTiming();
        bundle.deleteFile();
        state.ResumeTiming();
    }

    state.SetBytesProcessed (state.iterations() * 3 * (std::int64_t)log.getNumBytesAsUTF8());
    service.shutdown();
    root.deleteRecursively();
}

BENCHMARK (BM_SupportBundleExportWithThreeOneMebibyteLogs)->Unit (benchmark::kMillisecond);
} // namespace

// The service's heartbeat is a JUCE timer, which wants a message manager; this program's main
// thread is it.
int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
