#pragma once

#include "tests/support/BoundedCommand.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

/*
    The real application in a process of its own, for tests that start it:
    a fresh HOME with the XDG folders inside it, this program's display
    (or another), and helpers
    that wait for its end or its files through kernel events, never by
    sleeping; their limits only keep a hung application from hanging the run.
*/
namespace qo::test
{

/** The built application beside this test program's folder. */
inline juce::File findApplicationExecutable()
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

/** Runs the application in its own process with HOME pointing at a fresh folder that also
    holds its XDG configuration, cache and data folders, on this program's display unless
    `display` names another. `prepareHome` fills the folder (settings, a project library)
    before the application starts. The rest of the environment is this program's: a JACK
    server or ALSA configuration a test chose reaches the application too. */
struct RunningApplication
{
    juce::File home = juce::File::createTempFile ("application-home");
    /** Where a sanitized build of the application writes its reports (the sanitizer adds
        ".<pid>"): on its standard error a report would pass unseen whenever the test passes. */
    juce::File sanitizerReports = juce::File::createTempFile ("application-sanitizer");
    pid_t pid = -1;
    /** False for a restart in an earlier run's home: that run deletes it. */
    bool ownsHome = true;

    RunningApplication (const juce::File& executable, const std::vector<std::string>& arguments,
                        const std::string& display = {},
                        const std::function<void (const juce::File& home)>& prepareHome = {},
                        const juce::File& homeOfAnEarlierRun = {})
    {
        // A restart runs in the home the earlier run left (its settings, library and recent
        // projects), which the earlier run's object then keeps.
        if (homeOfAnEarlierRun != juce::File())
        {
            home = homeOfAnEarlierRun;
            ownsHome = false;
        }

        home.createDirectory();

        if (prepareHome != nullptr)
            prepareHome (home);

        static constexpr const char* sanitizerOptions[] = {"TSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"};

        const auto isReplaced = [&display] (const char* entry)
        {
            for (const auto* name : {"HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "XDG_DATA_HOME=", "TSAN_OPTIONS=",
                                     "ASAN_OPTIONS=", "UBSAN_OPTIONS="})
                if (std::strncmp (entry, name, std::strlen (name)) == 0)
                    return true;

            return ! display.empty() && std::strncmp (entry, "DISPLAY=", 8) == 0;
        };

        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (! isReplaced (*entry))
                environment.emplace_back (*entry);
        environment.push_back ("HOME=" + home.getFullPathName().toStdString());
        environment.push_back ("XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().toStdString());
        environment.push_back ("XDG_CACHE_HOME=" + home.getChildFile (".cache").getFullPathName().toStdString());
        environment.push_back ("XDG_DATA_HOME=" + home.getChildFile (".local/share").getFullPathName().toStdString());

        if (! display.empty())
            environment.push_back ("DISPLAY=" + display);

        // The test's own options stay; the later log_path wins over one they may hold.
        for (const auto* name : sanitizerOptions)
        {
            const auto* given = std::getenv (name);
            environment.push_back (std::string (name) + "=" + (given != nullptr ? given : "") +
                                   " log_path=" + sanitizerReports.getFullPathName().toStdString());
        }

        std::vector<std::string> argumentTexts{executable.getFullPathName().toStdString()};
        argumentTexts.insert (argumentTexts.end(), arguments.begin(), arguments.end());

        std::vector<char*> argv, envp;
        for (auto& text : argumentTexts)
            argv.push_back (text.data());
        argv.push_back (nullptr);
        for (auto& text : environment)
            envp.push_back (text.data());
        envp.push_back (nullptr);

        // An application left running by a test process that died (a crash, a timeout's kill)
        // would hold its display and audio server: the kernel ends it with the test.
        const auto parent = ::getpid();
        pid = ::fork();
        if (pid == 0)
        {
            ::prctl (PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit (127);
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
        if (ownsHome)
            home.deleteRecursively();

        failOnSanitizerReports();
    }

    /** Fails the running test with every report the application's sanitizer wrote. */
    void failOnSanitizerReports() const
    {
        for (const auto& report : sanitizerReports.getParentDirectory().findChildFiles (
                 juce::File::findFiles, false, sanitizerReports.getFileName() + ".*"))
        {
            ADD_FAILURE() << "the application's sanitizer reported:\n" << report.loadFileAsString();
            report.deleteFile();
        }
    }

    juce::File productFolder() const { return productFolderIn (home); }
    static juce::File productFolderIn (const juce::File& home) { return home.getChildFile (".config/QO Studio"); }
    /** The project library ("QO Studio Projects" in the documents folder). */
    static juce::File libraryIn (const juce::File& home) { return home.getChildFile ("Documents/QO Studio Projects"); }
    juce::File logFile() const { return productFolder().getChildFile ("Logs/qostudio-current.log"); }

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
        return waitForFileWhere (
            file, [&text] (const juce::String& content) { return content.contains (text); }, limitMs);
    }

    /** Waits, woken by its log's growth, until the application's painted-generation hook
        (QO_TEST_PAINTED_GENERATION=1 in its environment) says its window painted model
        `generation` or a later one: every edit up to it is on the screen then. False when it
        did not within the limit (a hang guard). */
    bool waitUntilPainted (juce::int64 generation, int limitMs = 60000)
    {
        static const juce::String said ("Test hook: painted model generation ");

        return waitForFileWhere (
            logFile(),
            [generation] (const juce::String& log)
            {
                for (const auto& line : juce::StringArray::fromLines (log))
                    if (line.contains (said) &&
                        line.fromFirstOccurrenceOf (said, false, false).getLargeIntValue() >= generation)
                        return true;

                return false;
            },
            limitMs);
    }

    /** Waits, woken by file-system events, until `holds` is true of the file's content; false
        when the process ended first or the limit (a hang guard) passed. */
    bool waitForFileWhere (const juce::File& file, const std::function<bool (const juce::String&)>& holds,
                           int limitMs = 60000)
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

            if ((found = holds (file.loadFileAsString())))
                break;

            const auto now = juce::Time::getMillisecondCounter();

            if (now >= giveUp)
                break;

            pollfd waits[] = {{events, POLLIN, 0}, {processFd, POLLIN, 0}};
            ::poll (waits, 2, static_cast<int> (giveUp - now));

            if ((waits[1].revents & POLLIN) != 0)
            {
                collectExitStatus();
                found = holds (file.loadFileAsString());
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

    /** For a failure's message when the application did not do what was waited for, telling a
        crash, a hang and a slow program apart: its log (or where it wrote none, and what its log
        folder holds), then how it ended (its exit code, or the signal that ended it) or, while
        it runs, every thread's stack (gdb attached for a moment, bounded so that a debugger that
        cannot attach never hangs the run); without the log when `withLog` is false (a caller that
        read it before). Costs nothing unless called. */
    juce::String describeForFailure (bool withLog = true)
    {
        auto text = withLog ? describeLog() + "\n" : juce::String();
        collectExitStatus();

        if (exitStatus.has_value())
            return text + describeEnd();

        return text + "it still runs; its threads:\n" + describeProcessThreads (pid);
    }

    /** The current log, or that there is none and what the log folder holds (a program that
        found another instance's session running keeps its log in "Logs/sessions"). */
    juce::String describeLog() const
    {
        if (logFile().existsAsFile())
            return "its log (" + logFile().getFullPathName() + "):\n" + logFile().loadFileAsString();

        juce::StringArray held;

        for (const auto& file : logFile().getParentDirectory().findChildFiles (juce::File::findFiles, true, "*",
                                                                               juce::File::FollowSymlinks::no))
            held.add (file.getRelativePathFrom (logFile().getParentDirectory()));

        return "it wrote no log at " + logFile().getFullPathName() +
               (held.isEmpty() ? juce::String (" (nothing in its log folder)")
                               : " (its log folder holds " + held.joinIntoString (", ") + ")");
    }

    /** How the process ended, in words; empty while it runs (or before its end was collected). */
    juce::String describeEnd() const
    {
        if (! waitStatus.has_value())
            return {};

        if (WIFSIGNALED (*waitStatus))
        {
            const auto number = WTERMSIG (*waitStatus);
            const auto* name = ::sigabbrev_np (number);
            return "it was ended by signal " + juce::String (number) + " (SIG" +
                   juce::String (name != nullptr ? name : "?") + ", " + juce::String (::strsignal (number)) + ")" +
                   (WCOREDUMP (*waitStatus) ? juce::String (", core dumped") : juce::String());
        }

        return "it exited with code " + juce::String (WEXITSTATUS (*waitStatus));
    }

    /** A descriptor that turns readable when the process ends (called directly: this C
        library's header declares it without C linkage). */
    int openProcessFd() const { return static_cast<int> (::syscall (SYS_pidfd_open, pid, 0)); }

    void collectExitStatus()
    {
        int status = 0;

        if (! exitStatus.has_value() && pid > 0 && ::waitpid (pid, &status, WNOHANG) == pid)
        {
            waitStatus = status;
            exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        }
    }

    /** The exit code, or 128 and the signal's number for a program a signal ended, as a shell
        gives it. */
    std::optional<int> exitStatus;
    /** What `waitpid` said of the end (`describeEnd` puts it in words). */
    std::optional<int> waitStatus;
};

} // namespace qo::test
