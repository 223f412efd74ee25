#include "desktop/plugins/probing/PluginChildRunner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qo::desktop
{

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr std::chrono::milliseconds waitSlice{25};

    int exitCodeOf (int status) noexcept
    {
        if (WIFEXITED (status))
            return WEXITSTATUS (status);

        if (WIFSIGNALED (status))
            return 128 + WTERMSIG (status);

        return -1;
    }

    /** Closes first..last (inclusive). Only async-signal-safe calls: this runs between fork
        and exec. `highestToTry` bounds the loop where close_range is missing. */
    void closeDescriptors (unsigned int first, unsigned int last, unsigned int highestToTry) noexcept
    {
        if (first > last)
            return;

#ifdef SYS_close_range
        if (::syscall (SYS_close_range, first, last, 0u) == 0)
            return;
#endif

        for (auto descriptor = first; descriptor <= std::min (last, highestToTry); ++descriptor)
            ::close ((int)descriptor);
    }

    [[noreturn]] void runInChild (const char* path, char* const* argv, int reportDescriptor, pid_t parent,
                                  unsigned int highestDescriptor) noexcept
    {
        ::setpgid (0, 0);
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);

        // The parent may have gone between fork and prctl; nobody would kill us then.
        if (::getppid() != parent)
            ::_exit (127);

        sigset_t none;
        ::sigemptyset (&none);
        ::pthread_sigmask (SIG_SETMASK, &none, nullptr);

        for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
            if (signalNumber != SIGKILL && signalNumber != SIGSTOP)
                ::signal (signalNumber, SIG_DFL);

        // Everything but the standard descriptors and the exec report goes.
        const auto reportAt = (unsigned int)reportDescriptor;
        closeDescriptors (3, reportAt - 1, highestDescriptor);
        closeDescriptors (reportAt + 1, ~0u, highestDescriptor);

        ::execv (path, argv);

        const int error = errno;
        [[maybe_unused]] const auto written = ::write (reportDescriptor, &error, sizeof (error));
        ::_exit (127);
    }

    unsigned int highestDescriptorToClose() noexcept
    {
        rlimit limit{};

        if (::getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            return (unsigned int)std::min<rlim_t> (limit.rlim_cur, 65536);

        return 65536;
    }

    /** True when the child has ended within `slice`: its exit code is stored (-1 when its
        status was lost, as when the program ignores SIGCHLD). */
    bool waitForEnd (pid_t child, int pidDescriptor, std::chrono::milliseconds slice, int& exitCode)
    {
        if (pidDescriptor >= 0)
        {
            pollfd entry{pidDescriptor, POLLIN, 0};
            ::poll (&entry, 1, (int)slice.count());
        }

        int status = 0;
        const auto reaped = ::waitpid (child, &status, WNOHANG);

        if (reaped == child)
        {
            exitCode = exitCodeOf (status);
            return true;
        }

        if (reaped < 0 && errno != EINTR)
        {
            exitCode = -1;
            return true;
        }

        if (pidDescriptor < 0)
            std::this_thread::sleep_for (std::min (slice, std::chrono::milliseconds (5)));

        return false;
    }

    /** Kills what is left of the group (what the child started), which dies as the signal
        reaches it; returns at once when nothing is left, else once none of it runs, or after about a second when
       something still does (the caller has done all it can). */
    void waitUntilGroupIsGone (pid_t group)
    {
        for (int poll = 0; poll < 200 && isProcessGroupAlive (group); ++poll)
        {
            ::kill (-group, SIGKILL);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    int openProcessDescriptor (pid_t child) noexcept
    {
#ifdef SYS_pidfd_open
        return (int)::syscall (SYS_pidfd_open, child, 0);
#else
        juce::ignoreUnused (child);
        return -1;
#endif
    }
} // namespace

bool isProcessGroupAlive (pid_t group)
{
    if (group <= 0 || ::kill (-group, 0) != 0)
        return false;

    // Members exist; any that has not ended? /proc/<pid>/stat: "pid (name) state ppid pgrp ...".
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        if (! entry.getFileName().containsOnly ("0123456789"))
            continue;

        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        const auto fields =
            juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");

        if (fields.size() > 2 && fields[2].getIntValue() == group && fields[0] != "Z" && fields[0] != "X")
            return true;
    }

    return false;
}

PluginChildRun runPluginChild (const juce::File& executable, const juce::StringArray& arguments,
                               const PluginChildLimits& limits)
{
    PluginChildRun run;
    const auto path = executable.getFullPathName().toStdString();

    if (path.empty() || ! executable.existsAsFile())
        return run;

    // Everything the child needs is made before fork: after it, only async-signal-safe calls.
    std::vector<std::string> texts;
    texts.push_back (path);

    for (const auto& argument : arguments)
        texts.push_back (argument.toStdString());

    std::vector<char*> argv;

    for (auto& text : texts)
        argv.push_back (text.data());

    argv.push_back (nullptr);

    int report[2] = {-1, -1};

    if (::pipe2 (report, O_CLOEXEC) != 0)
        return run;

    const auto parent = ::getpid();
    const auto highest = highestDescriptorToClose();
    const auto child = ::fork();

    if (child == 0)
        runInChild (path.c_str(), argv.data(), report[1], parent, highest);

    ::close (report[1]);

    if (child < 0)
    {
        ::close (report[0]);
        return run;
    }

    // Set from both sides, so the group exists whichever runs first.
    ::setpgid (child, child);
    run.processId = child;

    // The report closes on a successful exec; an errno arrives when exec failed.
    int execError = 0;
    ssize_t got = 0;

    do
        got = ::read (report[0], &execError, sizeof (execError));
    while (got < 0 && errno == EINTR);

    ::close (report[0]);

    int status = 0;

    if (got == (ssize_t)sizeof (execError))
    {
        while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
        {
        }

        run.processId = 0;
        return run;
    }

    const auto pidDescriptor = openProcessDescriptor (child);
    const auto deadline = Clock::now() + limits.timeLimit;

    for (;;)
    {
        if (waitForEnd (child, pidDescriptor, waitSlice, run.exitCode))
        {
            // What the child started (a plug-in's helper, say) would outlive it: no one waits
            // for it and nothing would ever end it.
            waitUntilGroupIsGone (child);

            run.ending = PluginChildRun::Ending::exited;
            break;
        }

        const auto stop = limits.shouldStop != nullptr && limits.shouldStop();

        if (stop || Clock::now() >= deadline)
        {
            ::kill (-child, SIGKILL);
            ::kill (child, SIGKILL);

            while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
            {
            }

            waitUntilGroupIsGone (child);

            run.ending = stop ? PluginChildRun::Ending::stopped : PluginChildRun::Ending::timedOut;
            break;
        }
    }

    if (pidDescriptor >= 0)
        ::close (pidDescriptor);

    return run;
}

} // namespace qo::desktop
