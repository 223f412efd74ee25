/*
 * Runs complete probes and checks the three things they leave behind: the verdict, the log lines
 * and the exchange folder, which must be empty again. The fixture probes copies of the gain bundle
 * whose names make them misbehave, and collects the log in a list. The last test does without the
 * fixture and puts a shell script in the child's place, which gives it exact control over the size
 * of the result file and the exit code.
 */
#include "desktop/plugins/probing/PluginProbeRunner.h"
#include "desktop/plugins/PluginFileLocation.h"
#include "tests/desktop/plugins/PluginFixtures.h"

#include <gtest/gtest.h>

// Probe verdicts from real probe children of the application: a plug-in that passes, one that
// refuses the layout, one that aborts while processing, one that hangs, and one outside the
// plug-in folders, which no child ever sees. The exchange files go in every case.

using namespace qo::desktop;
using namespace qo::desktop::test;

namespace plugin_probe_runner_test
{
struct PluginProbeRunner : ::testing::Test
{
    void SetUp() override
    {
        if (const auto why = whyPluginFixturesAreMissing(); why.isNotEmpty())
            GTEST_SKIP() << why;

        exchangeRoot.createDirectory();
        options.executable = qo::test::findApplicationExecutable();
        options.exchangeRoot = exchangeRoot;
        options.pluginFolders = standardVst3Folders();
        // The callback holds this fixture by pointer, which works because the options are a member
        // and go when it goes.
        options.log = [this] (const juce::String& line) { lines.add (line); };
    }

    void TearDown() override { exchangeRoot.deleteRecursively(); }

    // Takes the description from the well-behaved fixture and replaces only its path, so a copy
    // that crashes or hangs on creation never has to be scanned. For the same reason the log names
    // QoGainFixture whichever copy is probed.
    ExternalPluginLoadResult probeCopy (const juce::String& name)
    {
        const auto installed = installFixture (gainFixtureBundle, name);
        const auto plugin = scanFixture (installFixture (gainFixtureBundle, "QoGainFixture"));
        auto copy = plugin;
        copy.fileOrIdentifier = installed.getFullPathName().toStdString();
        return runPluginProbe (copy, {48000.0, 512, 2, 2, false}, options);
    }

    bool exchangeIsEmpty() const
    {
        // Looking at the top level is enough, since anything nested would lie in a folder that is
        // itself counted.
        return exchangeRoot.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0;
    }

    juce::File exchangeRoot = juce::File::createTempFile ("probe-exchange");
    PluginProbeRunnerOptions options;
    juce::StringArray lines;
};
} // namespace plugin_probe_runner_test

using namespace plugin_probe_runner_test;

TEST_F (PluginProbeRunner, VerdictsOfPassingRefusingAndCrashingPlugins)
{
    struct Case
    {
        const char* copy;
        ExternalPluginLoadResult verdict;
        const char* logStart;
    };

    // A refused layout is reported by the child itself, and its status appears in capitals
    // followed by the error text. The crashes are read from the exit code: 134 is 128 + 6 for
    // SIGABRT and 139 is 128 + 11 for SIGSEGV.
    const Case cases[] = {
        {"QoGainFixture", {true, "PLUGIN PROBE OK"}, "probe worker done plugin=QoGainFixture debugger=0"},
        {"QoGainMonoOnly",
         {false, "PLUGIN PROBE FAILED: LAYOUT-MISMATCH expected 2/2 got 1/1"},
         "probe worker failed plugin=QoGainFixture detail=PLUGIN PROBE FAILED: LAYOUT-MISMATCH"},
        {"QoGainAbortInProcess",
         {false, "PLUGIN PROBE CRASHED EXIT 134"},
         "probe worker failed plugin=QoGainFixture detail=PLUGIN PROBE CRASHED EXIT 134"},
        {"QoGainCrashOnCreate",
         {false, "PLUGIN PROBE CRASHED EXIT 139"},
         "probe worker failed plugin=QoGainFixture detail=PLUGIN PROBE CRASHED EXIT 139"},
    };

    for (const auto& c : cases)
    {
        // Without this, the first line would still be the start line of the first case.
        lines.clear();
        EXPECT_EQ (probeCopy (c.copy), c.verdict) << c.copy;
        EXPECT_TRUE (lines[0].startsWith ("probe worker start plugin=QoGainFixture file=")) << lines[0];
        EXPECT_TRUE (lines[0].contains (" rate=48000.0 block=512 inputs=2 outputs=2")) << lines[0];
        // Only the beginning is compared, because the mismatch line is given here without the
        // detail that follows.
        EXPECT_TRUE (lines[lines.size() - 1].startsWith (c.logStart)) << lines.joinIntoString ("\n");
        EXPECT_TRUE (exchangeIsEmpty()) << c.copy;
    }
}

TEST_F (PluginProbeRunner, AHangingPluginTimesOutAndItsProcessGroupGoes)
{
    // Every test gets a fixture object of its own, so the short limit does not reach the other
    // tests.
    options.timeLimit = std::chrono::seconds (2);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ (probeCopy ("QoGainHangOnCreate"), (ExternalPluginLoadResult{false, "PLUGIN PROBE TIMED OUT"}));
    EXPECT_TRUE (lines.contains ("probe worker timeout plugin=QoGainFixture"));
    EXPECT_TRUE (exchangeIsEmpty());

    // The child itself, run the same way: its whole group is gone when the runner returns.
    const auto plugin = scanFixture (installFixture (gainFixtureBundle, "QoGainFixture"));
    auto hanging = plugin;
    hanging.fileOrIdentifier = installFixture (gainFixtureBundle, "QoGainHangOnCreate").getFullPathName().toStdString();
    // From here on the test puts its own files into the exchange folder, so the check that it is
    // empty has to come first; TearDown removes them.
    const auto request = exchangeRoot.getChildFile ("request.xml");
    ASSERT_TRUE (createProbeRequestXml (hanging, {})->writeTo (request));
    // runPluginProbe returns only a verdict. The process id needed for the group check comes from
    // running the child directly.
    const auto run = runPluginChild (options.executable,
                                     {"--qostudio-probe-vst3", request.getFullPathName(),
                                      exchangeRoot.getChildFile ("result.xml").getFullPathName()},
                                     {std::chrono::seconds (2), {}});
    EXPECT_EQ (run.ending, PluginChildRun::Ending::timedOut);
    ASSERT_GT (run.processId, 0);
    EXPECT_FALSE (isProcessGroupAlive (run.processId));
}

TEST_F (PluginProbeRunner, APluginOutsideThePluginFoldersReachesNoChild)
{
    // The fixture itself, in the build folder: never under ~/.vst3 or the system folders.
    auto outside = scanFixture (installFixture (gainFixtureBundle, "QoGainFixture"));
    outside.fileOrIdentifier = gainFixtureBundle.getFullPathName().toStdString();
    EXPECT_EQ (runPluginProbe (outside, {}, options),
               (ExternalPluginLoadResult{false, "PLUGIN FILE NOT IN A PLUG-IN FOLDER"}));

    auto escaping = outside;
    // As text this path begins with the user's plug-in folder, but the ".." leads out of it. A
    // check that compared only the beginnings would let it through.
    escaping.fileOrIdentifier =
        (userVst3Folder().getFullPathName() + "/.." + gainFixtureBundle.getFullPathName()).toStdString();
    EXPECT_FALSE (runPluginProbe (escaping, {}, options).loaded);

    // The log still holds everything from both probes above, so one search covers them.
    EXPECT_FALSE (lines.joinIntoString ("\n").contains ("probe worker start"));
    EXPECT_TRUE (exchangeIsEmpty());

    auto incomplete = outside;
    incomplete.name.clear();
    // This plug-in also lies outside the folders, yet the verdict is about its state: completeness
    // is checked before the location.
    EXPECT_EQ (runPluginProbe (incomplete, {}, options), (ExternalPluginLoadResult{false, "INVALID PLUGIN STATE"}));
}

// The suite has its own name because gtest does not allow TEST and TEST_F in one suite. It needs
// no built fixtures, so it also runs where the others are skipped.
TEST (PluginProbeRunnerResult, AnOversizedResultFileIsNeverReadIntoTheProgram)
{
    // A stand-in child: writes an "ok" result padded to `padding` bytes into its third
    // argument (the result file) and ends with `exit`, as a plug-in inside a probe child could.
    const auto root = juce::File::createTempFile ("probe-result");
    const auto pluginFolder = root.getChildFile ("vst3");
    // An empty folder with a bundle's name will do, as the script never loads it.
    ASSERT_TRUE (pluginFolder.getChildFile ("Fake.vst3").createDirectory());
    const auto child = root.getChildFile ("child.sh");

    auto plugin = qo::domain::ExternalPluginInsertState{};
    plugin.name = "Fake";
    plugin.formatName = "VST3";
    plugin.identifier = "VST3-Fake-1-2";
    plugin.fileOrIdentifier = pluginFolder.getChildFile ("Fake.vst3").getFullPathName().toStdString();

    PluginProbeRunnerOptions options;
    options.executable = child;
    options.exchangeRoot = root;
    options.pluginFolders = {pluginFolder};

    struct Case
    {
        int padding;
        int exit;
        ExternalPluginLoadResult verdict;
    };

    // 2 << 20 is 2097152 bytes, or 2 MiB, against 16 in the accepted case. With exit code 0 the
    // size alone turns an "ok" into an invalid result. With exit code 1 there is no usable result
    // to name a failing step, so the verdict falls back to a crash with that code.
    const Case cases[] = {
        {16, 0, {true, "PLUGIN PROBE OK"}},
        {2 << 20, 0, {false, "PLUGIN PROBE RETURNED INVALID RESULT"}},
        {2 << 20, 1, {false, "PLUGIN PROBE CRASHED EXIT 1"}},
    };

    for (const auto& c : cases)
    {
        // The third argument is the result path, after the switch and the request. head supplies
        // the wanted number of zero bytes and tr turns each into an "a" inside the error
        // attribute, so the XML stays well formed at any size and only its length can be the
        // reason for a refusal.
        ASSERT_TRUE (child.replaceWithText (
            "#!/bin/sh\nprintf '<QOSTUDIO_PLUGIN_PROBE_RESULT status=\"ok\" error=\"' > \"$3\"\nhead -c " +
                juce::String (c.padding) + " /dev/zero | tr '\\0' a >> \"$3\"\nprintf '\"/>' >> \"$3\"\nexit " +
                juce::String (c.exit) + "\n",
            false, false, "\n")); // JUCE writes CRLF by default: "/bin/sh\r" is no interpreter
        // replaceWithText puts a new file in place of the old one, so the permission has to be set
        // again in each round.
        ASSERT_TRUE (child.setExecutePermission (true));

        EXPECT_EQ (runPluginProbe (plugin, {}, options), c.verdict) << c.padding << " exit " << c.exit;
    }

    root.deleteRecursively();
}
