/*
 * Checks which process mode a command line selects, then starts the built executable to see how
 * real processes end and what they leave on disk. The mode cases call a static function and need
 * no process, while the process tests skip themselves when the executable is not built. Each
 * started process is judged by its exit code and by the files under its own home folder, which are
 * read only after it has ended.
 */
#include "desktop/app/QOStudioDesktopApplication.h"

#include "tests/desktop/app/RunningApplication.h"
#include "tests/support/FileModes.h"

#include <gtest/gtest.h>

#include <csignal>

using Mode = QOStudioDesktopApplication::ProcessMode;

TEST (QOStudioDesktopApplication, ChildModeSwitchesAreExactTokensAndScanWins)
{
    struct Case
    {
        const char* commandLine;
        Mode expected;
    };

    // Whitespace, tabs and line breaks separate tokens, and a quoted stretch counts as one. So the
    // switch inside quotes is part of a longer token and gives desktop, while the same switch
    // after a quoted path stands alone and gives pluginScan.
    const Case cases[] = {
        {"", Mode::desktop},
        {"project.qostudio", Mode::desktop},
        {"--qostudio-scan-vst3 a b", Mode::pluginScan},
        {"--qostudio-scan-plugin\ta\nb", Mode::pluginScan},
        {"--qostudio-probe-vst3 a b", Mode::pluginProbe},
        {"--qostudio-probe-vst3 x --qostudio-scan-vst3 a b", Mode::pluginScan},
        {"  \r\n--qostudio-probe-vst3\r\n", Mode::pluginProbe},
        {"--QOSTUDIO-SCAN-VST3 a b", Mode::desktop},
        {"--qostudio-Probe-vst3 a b", Mode::desktop},
        {"--qostudio-scan-vst3x a b", Mode::desktop},
        {"x--qostudio-scan-vst3", Mode::desktop},
        {"\"--qostudio-scan-vst3 inside quotes\"", Mode::desktop},
        {"\"C:/My Plugins/a b.vst3\" --qostudio-scan-vst3", Mode::pluginScan},
    };

    for (const auto& c : cases)
        EXPECT_EQ (QOStudioDesktopApplication::processModeFor (c.commandLine), c.expected)
            << "\"" << c.commandLine << "\"";
}

TEST (QOStudioDesktopApplicationProcess, TerminateAndInterruptSignalsEndTheRealApplicationCleanly)
{
    const auto executable = qo::test::findApplicationExecutable();
    if (! executable.existsAsFile())
        GTEST_SKIP() << "the QOStudio executable is not built";

    for (const int signalNumber : {SIGTERM, SIGINT})
    {
        qo::test::RunningApplication application (executable, {});
        ASSERT_GT (application.pid, 0);

        const auto currentLog = application.productFolder().getChildFile ("Logs/qostudio-current.log");
        // The signal has to wait for this line: sent earlier, it could meet a process that is
        // still starting, and the shutdown checks below would have nothing to find.
        ASSERT_TRUE (application.waitForFileContaining (currentLog, "QO Studio diagnostics: startup"))
            << signalNumber << ": " << application.describeForFailure();
        // An exit before the signal would make the exit code below say nothing about signal
        // handling.
        ASSERT_FALSE (application.exitStatus.has_value())
            << "the application ended on its own; " << application.describeForFailure();

        ASSERT_EQ (::kill (application.pid, signalNumber), 0);
        const auto exitCode = application.waitForExit();
        ASSERT_TRUE (exitCode.has_value()) << "the application did not end after signal " << signalNumber;
        EXPECT_EQ (*exitCode, 0) << signalNumber;

        EXPECT_TRUE (currentLog.loadFileAsString().contains ("QO Studio diagnostics: shutdown")) << signalNumber;
        const auto marker = application.productFolder().getChildFile ("Diagnostics/sessions/current-session.json");
        // A missing or unreadable marker parses to a void value, whose status reads as an empty
        // string, so it fails the comparison too.
        const auto markerJson = juce::JSON::parse (marker.loadFileAsString());
        EXPECT_EQ (markerJson.getProperty ("status", {}).toString(), "clean-shutdown") << signalNumber;

        const auto settings = application.productFolder().getChildFile ("QO Studio.settings");
        // The file's absence is accepted; when present, only its owner may read and write it.
        if (settings.existsAsFile())
        {
            EXPECT_EQ (qo::test::permissionBits (settings), 0600);
        }
        EXPECT_FALSE (application.home.getChildFile ("QO Studio").exists())
            << "settings must not go to JUCE's default folder";
    }
}

TEST (QOStudioDesktopApplicationProcess, ScanChildModeEndsWithoutCreatingTheConfigurationFolder)
{
    const auto executable = qo::test::findApplicationExecutable();
    if (! executable.existsAsFile())
        GTEST_SKIP() << "the QOStudio executable is not built";

    for (const auto* switchText : {"--qostudio-scan-vst3", "--qostudio-probe-vst3"})
    {
        qo::test::RunningApplication application (executable, {switchText, "a", "b"});
        ASSERT_GT (application.pid, 0);

        const auto exitCode = application.waitForExit();
        ASSERT_TRUE (exitCode.has_value()) << switchText;
        // Other non-zero codes pass, since the arguments are mere placeholders and the child only
        // has to run and end by itself.
        EXPECT_NE (*exitCode, 127) << "could not start " << executable.getFullPathName();
        EXPECT_FALSE (application.home.getChildFile (".config").exists()) << switchText;
        EXPECT_FALSE (application.home.getChildFile ("QO Studio").exists()) << switchText;
    }
}
