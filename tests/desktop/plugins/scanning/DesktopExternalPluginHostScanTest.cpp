/*
 * Drives whole scan runs of the plug-in host over a temporary folder of empty bundle directories,
 * with a shell script as the scanning child. The fixture gives each test its own settings, folders
 * and script, collects the statuses the host reports, and reads the scan log back from disk. A
 * test adds bundles, makes the host, starts a scan and pumps the message loop until a final status
 * arrives. The host must be gone before the settings file is closed and the folder deleted.
 */
#include "desktop/plugins/DesktopExternalPluginHost.h"
#include "desktop/plugins/scanning/PluginScanSettings.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "tests/desktop/plugins/scanning/FakeScanChild.h"
#include "tests/support/MessageLoop.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

// A scan run of the host over a folder of fake bundles, its children being the fake scan
// child: the statuses, the scan log, the quarantine, the stored list, and a host destroyed in
// the middle of a child.

using namespace qo::desktop;

namespace desktop_external_plugin_host_scan_test
{
struct HostScan : ::testing::Test
{
    HostScan()
    {
        DesktopSettingsStore::configure (properties, root.getChildFile ("QO Studio"));
        child = test::writeFakeScanChild (root.getChildFile ("bin"));
        plugins.createDirectory();
    }

    ~HostScan() override
    {
        // `statuses` is declared after `host` and would be destroyed before it, so the host is
        // reset by hand while the vector its callback fills still exists.
        host.reset();
        // A stopped run's last status is still on its way to `statuses`.
        qo::test::drainPostedMessages();
        // Closing destroys the PropertiesFile, which saves pending changes; after the delete, that
        // save could bring the folder back.
        properties.closeFiles();
        root.deleteRecursively();
    }

    // A bundle is just an empty directory: the fake child looks at the path alone, so the name
    // picks the outcome, such as a crash for "abort".
    void addBundle (const juce::String& name) { plugins.getChildFile (name + ".vst3").createDirectory(); }

    void makeHost (std::chrono::milliseconds limit = std::chrono::seconds (20))
    {
        DesktopExternalPluginHostOptions options;
        options.childExecutable = child;
        options.scanTimeLimit = limit;
        options.probeExchangeRoot = root;
        // With the test's own folder as the default, the expected counts do not depend on the
        // plug-ins installed on the machine.
        options.defaultScanFolders = [this] { return std::vector<juce::File>{plugins}; };
        host = std::make_unique<DesktopExternalPluginHost> (properties, theme, std::move (options));
    }

    void start()
    {
        host->startPluginScan ([this] (ExternalPluginScanStatus status) { statuses.push_back (status); });
    }

    // An end needs both parts: "SCAN ALREADY RUNNING" has the prefix but arrives with scanning
    // true, and "SCANNING /..." fails the prefix, because its fifth character is N and not a
    // space.
    bool waitForEnd()
    {
        return qo::test::runMessagesUntil (
            [this] {
                return ! statuses.empty() && ! statuses.back().scanning && statuses.back().message.startsWith ("SCAN ");
            });
    }

    juce::StringArray messages() const
    {
        juce::StringArray texts;

        for (const auto& status : statuses)
            texts.add (status.message);

        return texts;
    }

    // Cuts each line after the " | scan | " marker so that tests can compare whole entries. The
    // blank line left by a final newline is passed over.
    juce::StringArray logTexts() const
    {
        juce::StringArray texts;

        for (const auto& line : juce::StringArray::fromLines (host->getScanLogFile().loadFileAsString()))
            if (line.isNotEmpty())
                texts.add (line.fromFirstOccurrenceOf (" | scan | ", false, false));

        return texts;
    }

    juce::File root = juce::File::createTempFile ("host-scan");
    juce::File plugins = root.getChildFile ("vst3");
    juce::ApplicationProperties properties;
    qo::ui::ThemeSettings theme;
    juce::File child;
    std::unique_ptr<DesktopExternalPluginHost> host;
    std::vector<ExternalPluginScanStatus> statuses;
};
} // namespace desktop_external_plugin_host_scan_test

using namespace desktop_external_plugin_host_scan_test;

// Three bundles give three outcomes: Alpha yields one effect, abort dies and is quarantined, and
// Pad synth, with a space in its path, yields one instrument. That makes two known plug-ins out of
// three files.
TEST_F (HostScan, AScanListsTheGoodFilesQuarantinesTheBadOneLogsEveryStepAndIsRestoredByANewHost)
{
    addBundle ("Alpha");
    addBundle ("abort");
    addBundle ("Pad synth");
    makeHost();

    start();
    // Asked again before the message loop has run, the host must answer with a status of its own
    // and not begin a second run.
    start();
    ASSERT_TRUE (waitForEnd());

    const auto texts = messages();
    ASSERT_GE (texts.size(), 5);
    EXPECT_EQ (texts[0], "STARTING VST PLUGIN SCAN");
    EXPECT_EQ (texts[1], "SCAN ALREADY RUNNING") << "the second request, always after the first's start";
    EXPECT_TRUE (statuses[1].scanning);

    // The order of the files is left open; what counts is that each path was announced exactly
    // once, also the one whose child crashed.
    for (const auto* name : {"Alpha.vst3", "abort.vst3", "Pad synth.vst3"})
    {
        int seen = 0;

        for (const auto& text : texts)
            seen += text == "SCANNING " + plugins.getChildFile (name).getFullPathName() ? 1 : 0;

        EXPECT_EQ (seen, 1) << name << "\n" << texts.joinIntoString ("\n");
    }

    EXPECT_EQ (texts[texts.size() - 1], "SCAN COMPLETE");
    EXPECT_FALSE (statuses.back().scanning);
    EXPECT_EQ (statuses.back().progress, 1.0f);
    EXPECT_EQ (statuses.back().knownPluginCount, 2);

    EXPECT_EQ (host->getScanQuarantine(),
               juce::StringArray ("VST3\t" + plugins.getChildFile ("abort.vst3").getFullPathName()));
    const auto log = logTexts();
    EXPECT_TRUE (
        log.contains ("worker start format=VST3 plugin=" + plugins.getChildFile ("Alpha.vst3").getFullPathName()))
        << log.joinIntoString ("\n");
    EXPECT_TRUE (log.contains ("complete known=2"));
    struct stat logStatus
    {
    };
    ASSERT_EQ (::stat (host->getScanLogFile().getFullPathName().toRawUTF8(), &logStatus), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner and nothing for
    // anyone else.
    EXPECT_EQ (logStatus.st_mode & 0777, 0600u) << "the scan log names the user's plug-ins";
    EXPECT_TRUE (juce::StringArray::fromLines (host->getScanLogFile().loadFileAsString())[0].matchesWildcard (
        "* | scan | start requested mode=VST", false));

    const auto scanned = host->getScannedPlugins();
    ASSERT_EQ (scanned.size(), 2u);
    EXPECT_EQ (scanned[0].description.name, "Alpha");
    EXPECT_EQ (host->getAvailableEffectPlugins().size(), 1u);
    // The fake's description says isInstrument 0, so the category Synth has to be enough for it to
    // count as an instrument.
    EXPECT_EQ (host->getAvailableInstrumentPlugins().size(), 1u);

    // The new host opens the same settings and starts no scan, so its two plug-ins can only come
    // from the stored list.
    host.reset();
    makeHost();
    EXPECT_EQ (host->getScannedPlugins().size(), 2u);
}

TEST_F (HostScan, ModeAuSkipsTheVst3FormatAndStoresAnEmptyList)
{
    addBundle ("Alpha");
    makeHost();
    ASSERT_TRUE (host->setScanFormatMode ("au"));

    start();
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (messages().joinIntoString ("|"), "STARTING AU PLUGIN SCAN|SCAN COMPLETE");
    EXPECT_EQ (statuses.back().knownPluginCount, 0);
    EXPECT_TRUE (logTexts().contains ("format skipped index=0 name=VST3"));
    EXPECT_TRUE (logTexts().contains ("scannable-format-count=1"));
    // getValue gives an empty string for a key that was never written, so a non-empty value shows
    // that the empty list itself was saved.
    EXPECT_NE (properties.getUserSettings()->getValue (PluginScanSettings::knownListKey), "");
}

// The first, complete scan fills the list; the second hangs on the sleeping child, which leaves
// time to query the host and then destroy it in the middle of the run.
TEST_F (HostScan, TheKnownListStaysReadableWhileAChildRunsAndADestroyedHostKillsItWithoutQuarantine)
{
    addBundle ("Alpha");
    makeHost();
    start();
    ASSERT_TRUE (waitForEnd());
    ASSERT_EQ (host->getAvailableEffectPlugins().size(), 1u);

    addBundle ("sleep");
    statuses.clear();
    start();
    const auto sleeping = "worker start format=VST3 plugin=" + plugins.getChildFile ("sleep.vst3").getFullPathName();
    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return logTexts().contains (sleeping); }));

    // The child sleeps: the lists come from the last scan without waiting for this one.
    EXPECT_EQ (host->getAvailableEffectPlugins().size(), 1u);
    EXPECT_EQ (host->getScannedPlugins().size(), 1u);
    EXPECT_TRUE (host->isPluginScanRunning());

    const auto logFile = host->getScanLogFile();
    host.reset();

    // Read with no message loop in between, so the closing lines must be on disk when the
    // destructor returns. Trimming the final newline makes the last array entry the last real
    // line.
    const auto log = juce::StringArray::fromLines (logFile.loadFileAsString().trimEnd());
    EXPECT_TRUE (log[log.size() - 1].endsWith (" | scan | stopped known=1")) << log.joinIntoString ("\n");
    // The sleeping child was killed at once (it would sleep 60 s, then report "ok"): no "done".
    const auto sleepPath = plugins.getChildFile ("sleep.vst3").getFullPathName();
    EXPECT_TRUE (log.joinIntoString ("\n").contains ("worker stopped format=VST3 plugin=" + sleepPath))
        << log.joinIntoString ("\n");
    EXPECT_FALSE (log.joinIntoString ("\n").contains ("worker done format=VST3 plugin=" + sleepPath));
    // The same first and last position means that the text does not occur a second time.
    EXPECT_EQ (log.joinIntoString ("\n").lastIndexOf ("store known plugin list"),
               log.joinIntoString ("\n").indexOf ("store known plugin list"))
        << "only the first scan stored its list";
    EXPECT_TRUE (PluginScanSettings (properties).readScanQuarantine().isEmpty());

    qo::test::drainPostedMessages();
    ASSERT_FALSE (statuses.empty());
    EXPECT_EQ (statuses.back().message, "SCAN STOPPED");
    EXPECT_FALSE (statuses.back().scanning);
}
