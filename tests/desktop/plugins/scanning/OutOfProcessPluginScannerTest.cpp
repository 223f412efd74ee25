/*
 * Runs the scanner on one plug-in path at a time against a shell script that plays the child, and
 * checks the result, the log lines, the failure reasons and the stored quarantine. Each call of
 * the fixture's scan builds a new scanner whose callbacks record into the returned value, while
 * failures also go into the settings. Those settings last for the whole test, so a file that
 * failed in one scan is already quarantined in the next. The paths need not exist, because the
 * script only matches words in them.
 */
#include "desktop/plugins/scanning/OutOfProcessPluginScanner.h"
#include "desktop/plugins/scanning/PluginScanSettings.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "tests/desktop/plugins/scanning/FakeScanChild.h"

#include <gtest/gtest.h>

// The out-of-process scanner against fake scan children: every row of the failure table, the
// quarantine it feeds and the exchange files it leaves behind (none).

using namespace qo::desktop;

namespace out_of_process_plugin_scanner_test
{
struct Scanned
{
    bool handled = false;
    juce::StringArray names;
    juce::StringArray log;
    juce::StringArray failures;
};

struct OutOfProcessPluginScannerTest : ::testing::Test
{
    OutOfProcessPluginScannerTest()
    {
        DesktopSettingsStore::configure (properties, root.getChildFile ("QO Studio"));
        child = test::writeFakeScanChild (root.getChildFile ("bin"));
        exchangeRoot.createDirectory();
    }

    ~OutOfProcessPluginScannerTest() override
    {
        properties.closeFiles();
        root.deleteRecursively();
    }

    Scanned scan (const juce::String& plugin, std::chrono::milliseconds limit = std::chrono::seconds (20),
                  juce::File executable = {})
    {
        Scanned scanned;
        OutOfProcessPluginScannerOptions options;
        options.executable = executable != juce::File() ? executable : child;
        options.timeLimit = limit;
        options.exchangeRoot = exchangeRoot;
        options.isQuarantined = [this] (const juce::String& format, const juce::String& path)
        { return settings.isQuarantined (format, path); };
        // The quarantine is written here and read back through isQuarantined, which is how one
        // scan affects the next.
        options.onFailure =
            [this, &scanned] (const juce::String& format, const juce::String& path, const juce::String& reason)
        {
            scanned.failures.add (reason);
            settings.addToScanQuarantine (format, path);
        };
        options.log = [&scanned] (const juce::String& line) { scanned.log.add (line); };

        OutOfProcessPluginScanner scanner (options);
        // The array owns the descriptions and deletes them on return, so the names are copied out
        // first.
        juce::OwnedArray<juce::PluginDescription> types;
        scanned.handled = scanner.scanFile ("VST3", types, plugin);

        for (const auto* type : types)
            scanned.names.add (type->name);

        return scanned;
    }

    juce::File root = juce::File::createTempFile ("scanner");
    juce::File exchangeRoot = root.getChildFile ("exchange");
    juce::ApplicationProperties properties;
    PluginScanSettings settings{properties};
    juce::File child;
};
} // namespace out_of_process_plugin_scanner_test

using namespace out_of_process_plugin_scanner_test;

TEST_F (OutOfProcessPluginScannerTest, EachWayAChildFailsIsLoggedQuarantinedAndLeavesNoExchangeFile)
{
    struct Case
    {
        juce::String plugin, logLine, reason;
    };

    // 134 is 128 + 6, a shell's way to report death by SIGABRT. The missing child writes a result
    // too, but its exit code 1 decides; the status child exits 0, so there the result's status
    // becomes the reason. The huge result is well-formed, but its 1,100,000 bytes of padding
    // exceed 1 MiB (1,048,576).
    const Case cases[] = {
        {"/p/abort.vst3", "worker crashed format=VST3 plugin=/p/abort.vst3 exit=134", "crashed exit 134"},
        {"/p/missing.vst3", "worker crashed format=VST3 plugin=/p/missing.vst3 exit=1", "crashed exit 1"},
        {"/p/status.vst3", "worker result-status format=VST3 plugin=/p/status.vst3 status=exception error=boom",
         "exception"},
        {"/p/garbage.vst3", "worker invalid-result format=VST3 plugin=/p/garbage.vst3", "invalid result"},
        // What a plug-in wrote into its result is never read into the program.
        {"/p/huge.vst3", "worker invalid-result format=VST3 plugin=/p/huge.vst3", "invalid result"},
    };

    // The cases share one quarantine; as their paths differ, no case is skipped because of an
    // earlier one.
    for (const auto& c : cases)
    {
        const auto scanned = scan (c.plugin);
        EXPECT_FALSE (scanned.handled) << c.plugin;
        EXPECT_TRUE (scanned.log.contains (c.logLine)) << scanned.log.joinIntoString ("\n");
        EXPECT_EQ (scanned.failures, juce::StringArray (c.reason)) << c.plugin;
        EXPECT_TRUE (settings.readScanQuarantine().contains ("VST3\t" + c.plugin)) << c.plugin;
        EXPECT_EQ (exchangeRoot.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << c.plugin;
    }
}

TEST_F (OutOfProcessPluginScannerTest, AChildPastTheLimitIsKilledItsResultGoneAndTheFileQuarantinedForTimeout)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // The child writes an "ok" result before it sleeps, so the unhandled file also shows that the
    // result of a killed child is not used.
    const auto scanned = scan ("/p/sleep.vst3", std::chrono::milliseconds (300));

    EXPECT_FALSE (scanned.handled);
    // The child would sleep for 60 s; the bound leaves ample room above the 300 ms limit for
    // killing it.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 4500.0) << "the child was waited for";
    EXPECT_TRUE (scanned.log.contains ("worker timeout format=VST3 plugin=/p/sleep.vst3"));
    EXPECT_EQ (scanned.failures, juce::StringArray ("timeout"));
    EXPECT_EQ (exchangeRoot.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

// Gain has two inputs and two outputs and is kept. Meter has no channels and is no instrument, so
// it is skipped without making the whole file fail.
TEST_F (OutOfProcessPluginScannerTest, UsableDescriptionsAreKeptAndTheRestCountedAsSkipped)
{
    const auto two = scan ("/p/two.vst3");
    EXPECT_TRUE (two.handled);
    EXPECT_EQ (two.names, juce::StringArray ("Gain"));
    EXPECT_TRUE (two.log.contains ("worker skipped unusable-description format=VST3 plugin=/p/two.vst3 name=Meter "
                                   "category=Analyzer isInstrument=0 inputs=0 outputs=0"))
        << two.log.joinIntoString ("\n");
    EXPECT_TRUE (two.log.contains ("worker done format=VST3 plugin=/p/two.vst3 plugins=1 skipped=1"));

    // It has no channels and isInstrument 0 as well, but the category Synth makes it usable.
    EXPECT_EQ (scan ("/p/synth.vst3").names, juce::StringArray ("synth"));

    // An "ok" result without plug-ins is a handled file and not a failure, so it leaves no
    // quarantine entry.
    const auto empty = scan ("/p/empty.vst3");
    EXPECT_TRUE (empty.handled);
    EXPECT_TRUE (empty.names.isEmpty());
    EXPECT_TRUE (settings.readScanQuarantine().isEmpty());
}

// The path is one whose child would crash, so the empty failure list shows that no child ran: a
// missing program is not held against the plug-in.
TEST_F (OutOfProcessPluginScannerTest, AChildThatCannotStartQuarantinesNothing)
{
    const auto scanned = scan ("/p/abort.vst3", std::chrono::seconds (5), root.getChildFile ("no-such-program"));
    EXPECT_FALSE (scanned.handled);
    EXPECT_TRUE (scanned.log.contains ("worker failed-to-start format=VST3 plugin=/p/abort.vst3"));
    EXPECT_TRUE (scanned.failures.isEmpty());
    EXPECT_TRUE (settings.readScanQuarantine().isEmpty());
}

TEST_F (OutOfProcessPluginScannerTest, AQuarantinedFileIsSkippedWithoutAChildButOtherLetterCaseStartsOne)
{
    scan ("/p/abort.vst3");
    ASSERT_EQ (settings.readScanQuarantine(), juce::StringArray ("VST3\t/p/abort.vst3"));

    // The log is compared as a whole: one skip line and no start line. The file counts as handled
    // all the same.
    const auto again = scan ("/p/abort.vst3");
    EXPECT_TRUE (again.handled);
    EXPECT_EQ (again.log, juce::StringArray ("worker quarantine skipped format=VST3 plugin=/p/abort.vst3"));

    // The lookup is exact, so /P/ is not recognised and its child runs and crashes. Adding ignores
    // case and finds the entry for /p/, so the list keeps its one line.
    const auto otherCase = scan ("/P/abort.vst3");
    EXPECT_FALSE (otherCase.handled);
    EXPECT_TRUE (otherCase.log.contains ("worker start format=VST3 plugin=/P/abort.vst3"));
    EXPECT_EQ (settings.readScanQuarantine(), juce::StringArray ("VST3\t/p/abort.vst3"));
}
