#include "desktop/app/QOStudioDesktopApplication.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using Mode = QOStudioDesktopApplication::ProcessMode;

TEST (QOStudioDesktopApplication, ChildModeSwitchesAreExactTokensAndScanWins)
{
    struct Case
    {
        const char* commandLine;
        Mode expected;
    };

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

namespace
{
/** The built application beside this test program's folder. */
juce::File findApplicationExecutable()
{
#ifdef QO_STUDIO_EXECUTABLE
    return juce::File (QO_STUDIO_EXECUTABLE);
#else
    const auto buildFolder =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();

    for (const auto& candidate :
         buildFolder.getChildFile ("QOStudio_artefacts").findChildFiles (juce::File::findFiles, true, "QO Studio"))
        if (::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;

    return {};
#endif
}

/** Runs the application in its own process with HOME pointing at a fresh
    folder and no XDG_CONFIG_HOME, on this program's display. */
struct RunningApplication
{
    juce::File home = juce::File::createTempFile ("application-home");
    pid_t pid = -1;

    RunningApplication (const juce::File& executable, const std::vector<std::string>& arguments)
    {
        home.createDirectory();

        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (std::strncmp (*entry, "HOME=", 5) != 0 && std::strncmp (*entry, "XDG_CONFIG_HOME=", 16) != 0)
                environment.emplace_back (*entry);
        environment.push_back ("HOME=" + home.getFullPathName().toStdString());

        std::vector<std::string> argumentTexts{executable.getFullPathName().toStdString()};
        argumentTexts.insert (argumentTexts.end(), arguments.begin(), arguments.end());

        std::vector<char*> argv, envp;
        for (auto& text : argumentTexts)
            argv.push_back (text.data());
        argv.push_back (nullptr);
        for (auto& text : environment)
            envp.push_back (text.data());
        envp.push_back (nullptr);

        pid = ::fork();
        if (pid == 0)
        {
            ::execve (argv[0], argv.data(), envp.data());
            ::_exit (127);
        }
    }

    ~RunningApplication()
    {
        if (pid > 0 && ! exitStatus.has_value())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
        home.deleteRecursively();
    }

    juce::File productFolder() const { return home.getChildFile (".config/QO Studio"); }

    /** Waits for the process to end (its pidfd turns readable); its exit code, or nothing
        when it has not ended within the limit, which only keeps a hung application from
        hanging the run.
    */
    std::optional<int> waitForExit (int limitMs = 60000)
    {
        if (! exitStatus.has_value())
        {
            const auto processFd = openProcessFd();

            if (processFd >= 0)
            {
                pollfd ended{processFd, POLLIN, 0};
                ::poll (&ended, 1, limitMs);
                ::close (processFd);
            }

            collectExitStatus();
        }

        return exitStatus;
    }

    /** Waits, woken by file-system events, until the file holds `text`; false when the
        process ended without it or the limit (a hang guard) passed.
    */
    bool waitForFileContaining (const juce::File& file, const juce::String& text, int limitMs = 60000)
    {
        const auto events = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        const auto processFd = openProcessFd();
        const auto giveUp = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (limitMs);
        auto found = false;

        while (events >= 0 && processFd >= 0)
        {
            // Watch the deepest folder that exists so far: the application creates the
            // rest, and each creation wakes this loop to watch one level deeper.
            auto watched = file.getParentDirectory();

            while (! watched.isDirectory() && watched != watched.getParentDirectory())
                watched = watched.getParentDirectory();

            ::inotify_add_watch (events, watched.getFullPathName().toRawUTF8(),
                                 IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);

            if ((found = file.loadFileAsString().contains (text)))
                break;

            const auto now = juce::Time::getMillisecondCounter();

            if (now >= giveUp)
                break;

            pollfd waits[] = {{events, POLLIN, 0}, {processFd, POLLIN, 0}};
            ::poll (waits, 2, static_cast<int> (giveUp - now));

            if ((waits[1].revents & POLLIN) != 0)
            {
                collectExitStatus();
                found = file.loadFileAsString().contains (text);
                break;
            }

            char buffer[4096];
            while (::read (events, buffer, sizeof (buffer)) > 0)
            {
            }
        }

        if (events >= 0)
            ::close (events);

        if (processFd >= 0)
            ::close (processFd);

        return found;
    }

    /** A descriptor that turns readable when the process ends (called directly: this C
        library's header declares it without C linkage). */
    int openProcessFd() const { return static_cast<int> (::syscall (SYS_pidfd_open, pid, 0)); }

    void collectExitStatus()
    {
        int status = 0;

        if (::waitpid (pid, &status, WNOHANG) == pid)
            exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }

    std::optional<int> exitStatus;
};

int fileMode (const juce::File& file)
{
    struct stat info
    {
    };
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return static_cast<int> (info.st_mode & 0777);
}
} // namespace

TEST (QOStudioDesktopApplicationProcess, TerminateAndInterruptSignalsEndTheRealApplicationCleanly)
{
    const auto executable = findApplicationExecutable();
    if (! executable.existsAsFile())
        GTEST_SKIP() << "the QOStudio executable is not built";

    for (const int signalNumber : {SIGTERM, SIGINT})
    {
        RunningApplication application (executable, {});
        ASSERT_GT (application.pid, 0);

        const auto currentLog = application.productFolder().getChildFile ("Logs/qostudio-current.log");
        ASSERT_TRUE (application.waitForFileContaining (currentLog, "QO Studio diagnostics: startup")) << signalNumber;
        ASSERT_FALSE (application.exitStatus.has_value()) << "the application ended on its own";

        ASSERT_EQ (::kill (application.pid, signalNumber), 0);
        const auto exitCode = application.waitForExit();
        ASSERT_TRUE (exitCode.has_value()) << "the application did not end after signal " << signalNumber;
        EXPECT_EQ (*exitCode, 0) << signalNumber;

        EXPECT_TRUE (currentLog.loadFileAsString().contains ("QO Studio diagnostics: shutdown")) << signalNumber;
        const auto marker = application.productFolder().getChildFile ("Diagnostics/sessions/current-session.json");
        const auto markerJson = juce::JSON::parse (marker.loadFileAsString());
        EXPECT_EQ (markerJson.getProperty ("status", {}).toString(), "clean-shutdown") << signalNumber;

        const auto settings = application.productFolder().getChildFile ("QO Studio.settings");
        if (settings.existsAsFile())
        {
            EXPECT_EQ (fileMode (settings), 0600);
        }
        EXPECT_FALSE (application.home.getChildFile ("QO Studio").exists())
            << "settings must not go to JUCE's default folder";
    }
}

TEST (QOStudioDesktopApplicationProcess, ScanChildModeEndsWithoutCreatingTheConfigurationFolder)
{
    const auto executable = findApplicationExecutable();
    if (! executable.existsAsFile())
        GTEST_SKIP() << "the QOStudio executable is not built";

    for (const auto* switchText : {"--qostudio-scan-vst3", "--qostudio-probe-vst3"})
    {
        RunningApplication application (executable, {switchText, "a", "b"});
        ASSERT_GT (application.pid, 0);

        const auto exitCode = application.waitForExit();
        ASSERT_TRUE (exitCode.has_value()) << switchText;
        EXPECT_NE (*exitCode, 127) << "could not start " << executable.getFullPathName();
        EXPECT_FALSE (application.home.getChildFile (".config").exists()) << switchText;
        EXPECT_FALSE (application.home.getChildFile ("QO Studio").exists()) << switchText;
    }
}
