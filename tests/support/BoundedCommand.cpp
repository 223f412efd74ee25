/*
 * Runs a program with a time limit and collects its output, errors and exit code. A run starts the
 * child with its output on two pipes, then polls the pipes and the child's exit together until all
 * are done or the deadline passes. A child that overruns has its threads described by gdb, itself
 * run the same way, before its process group is killed. Runs that timed out are repeated up to the
 * number of attempts allowed.
 */
#include "tests/support/BoundedCommand.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qo::test
{
namespace
{
    using Clock = std::chrono::steady_clock;

    // Gives an empty string when no folder on PATH has the program. A name with a slash is
    // returned unchecked, so a wrong one shows up later as exit code 127 from the child.
    std::string findOnPath (const std::string& program)
    {
        if (program.find ('/') != std::string::npos)
            return program;

        const auto* path = std::getenv ("PATH");
        std::string folders = path != nullptr ? path : "/usr/bin:/bin";

        // When no colon is left, `end` becomes the size and `start` then passes it, which ends the
        // loop. Empty entries, as in "/bin::/usr/bin", are skipped.
        for (std::size_t start = 0; start <= folders.size();)
        {
            const auto end = std::min (folders.find (':', start), folders.size());
            const auto candidate = folders.substr (start, end - start) + "/" + program;

            if (end > start && ::access (candidate.c_str(), X_OK) == 0)
                return candidate;

            start = end + 1;
        }

        return {};
    }

    std::vector<std::string> environmentWith (const std::vector<std::string>& replacements)
    {
        std::vector<std::string> entries;

        const auto replaced = [&replacements] (const char* entry)
        {
            // The compared name includes its '=', so a replacement for PATH does not also drop a
            // variable such as PATHEXT.
            for (const auto& replacement : replacements)
                if (const auto name = replacement.substr (0, replacement.find ('=') + 1);
                    std::strncmp (entry, name.c_str(), name.size()) == 0)
                    return true;

            return false;
        };

        for (char** entry = environ; *entry != nullptr; ++entry)
            if (! replaced (*entry))
                entries.emplace_back (*entry);

        entries.insert (entries.end(), replacements.begin(), replacements.end());
        return entries;
    }

    std::string commandText (const std::vector<std::string>& arguments)
    {
        std::string text;

        for (const auto& argument : arguments)
            text += (text.empty() ? "" : " ") + argument;

        return text;
    }

    // Follows the shell's convention for signals: a child killed by SIGKILL (9) gives 128 + 9 =
    // 137.
    int exitCodeOf (int status)
    {
        return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }

    /** Appends what the descriptor holds now; false once it reached its end (or failed). */
    bool readAvailable (int fd, std::string& into)
    {
        char buffer[8192];

        // Reads until the pipe is empty, so the descriptor must be non-blocking, or the last read
        // would wait for more output and defeat the time limit.
        for (;;)
        {
            const auto count = ::read (fd, buffer, sizeof (buffer));

            if (count > 0)
            {
                into.append (buffer, static_cast<std::size_t> (count));
                continue;
            }

            // A count of 0 means that all write ends are closed. EAGAIN just means nothing more
            // for now, so the pipe stays open for the next poll.
            return count < 0 && (errno == EAGAIN || errno == EINTR);
        }
    }

    // If the program cannot be started, `started` keeps its default and `report` says why.
    // `describeWhenKilled` is false for the gdb run, which keeps a stuck gdb from being examined
    // by another gdb.
    CommandRun runOnce (const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                        const std::vector<std::string>& environment, bool describeWhenKilled)
    {
        CommandRun run;
        const auto program = arguments.empty() ? std::string() : findOnPath (arguments.front());

        if (program.empty())
        {
            run.report = "could not start " + commandText (arguments) + ": not found on PATH\n";
            return run;
        }

        // Everything the child needs is made before the fork: between fork and exec it makes
        // system calls only. It shares this process's memory until it execs (vfork): a test
        // process runs its tools many times a second while it waits, and copying its page
        // tables for every run (to throw them away at the exec) cost more than the tools did.
        auto argumentTexts = arguments;
        // `argv` and `envp` point into these strings, so neither vector may change or go away
        // before the exec.
        auto environmentTexts = environmentWith (environment);
        std::vector<char*> argv, envp;

        for (auto& text : argumentTexts)
            argv.push_back (text.data());

        argv.push_back (nullptr);

        for (auto& text : environmentTexts)
            envp.push_back (text.data());

        envp.push_back (nullptr);

        int outputPipe[2] = {-1, -1}, errorPipe[2] = {-1, -1};

        // Close-on-exec keeps the original descriptors out of the started program. The copies dup2
        // makes as 1 and 2 do not carry the flag, so they survive the exec.
        if (::pipe2 (outputPipe, O_CLOEXEC) != 0 || ::pipe2 (errorPipe, O_CLOEXEC) != 0)
        {
            run.report = "could not start " + commandText (arguments) + ": no pipe\n";
            return run;
        }

        const auto parent = ::getpid();
        const auto pid = ::vfork();

        if (pid == 0)
        {
            // Ended with the test, and in a process group of its own so that a kill reaches
            // whatever it started.
            ::prctl (PR_SET_PDEATHSIG, SIGKILL);

            // If the parent died before prctl took effect, its death signal would never come; a
            // changed parent id shows this, and the child leaves at once.
            if (::getppid() != parent)
                ::_exit (127);

            ::setpgid (0, 0);
            // A program that reads its input gets the end of file at once instead of waiting for a
            // terminal.
            const auto input = ::open ("/dev/null", O_RDONLY);

            if (input < 0 || ::dup2 (input, 0) < 0 || ::dup2 (outputPipe[1], 1) < 0 || ::dup2 (errorPipe[1], 2) < 0)
                ::_exit (127);

            ::execve (program.c_str(), argv.data(), envp.data());
            ::_exit (127);
        }

        ::close (outputPipe[1]);
        ::close (errorPipe[1]);

        // The write ends are closed in the parent first, since a copy left open here would keep
        // the pipes from ever reaching their end.
        if (pid < 0)
        {
            ::close (outputPipe[0]);
            ::close (errorPipe[0]);
            run.report = "could not start " + commandText (arguments) + ": fork failed\n";
            return run;
        }

        ::setpgid (pid, pid);
        run.started = true;
        ::fcntl (outputPipe[0], F_SETFL, O_NONBLOCK);
        ::fcntl (errorPipe[0], F_SETFL, O_NONBLOCK);

        // A pidfd becomes readable when the process ends, so poll wakes at once. If the call fails
        // it is -1, which poll ignores.
        const auto processFd = static_cast<int> (::syscall (SYS_pidfd_open, pid, 0));
        const auto deadline = Clock::now() + limit;
        auto outputOpen = true, errorsOpen = true, ended = false;
        auto status = 0;
        // Once the program ended, a descendant it left behind may still hold the pipes open: its
        // output is read for a moment more, not waited for.
        auto drainUntil = Clock::time_point::max();

        while ((outputOpen || errorsOpen || ! ended) && Clock::now() < std::min (deadline, drainUntil))
        {
            const auto untilNext = std::min (deadline, drainUntil) - Clock::now();
            // The wait is at most 200 ms, so without a pidfd the exit is still noticed soon.
            // Adding 1 makes up for the truncated fraction: 0.4 ms left waits 1 ms instead of
            // spinning with 0.
            const auto waitMs = std::max<long long> (
                1, std::min<long long> (200,
                                        std::chrono::duration_cast<std::chrono::milliseconds> (untilNext).count() + 1));
            // Finished sources are passed as -1; a closed pipe would otherwise report POLLHUP on
            // each turn and make the loop spin.
            pollfd waits[] = {{outputOpen ? outputPipe[0] : -1, POLLIN, 0},
                              {errorsOpen ? errorPipe[0] : -1, POLLIN, 0},
                              {ended ? -1 : processFd, POLLIN, 0}};
            ::poll (waits, 3, static_cast<int> (waitMs));

            if (outputOpen && (waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                outputOpen = readAvailable (outputPipe[0], run.output);

            if (errorsOpen && (waits[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                errorsOpen = readAvailable (errorPipe[0], run.errors);

            // Without a pidfd (an old kernel) the exit is looked for on every turn.
            if (! ended && ::waitpid (pid, &status, WNOHANG) == pid)
            {
                // The child is reaped now and its pid may be reused, so `ended` also keeps the
                // kill below from running.
                ended = true;
                drainUntil = Clock::now() + std::chrono::seconds (1);
            }
        }

        if (! ended)
        {
            // A timeout means that the program itself did not end; pipes held open by a descendant
            // do not count as one. The stacks are taken before the kill because gdb needs the
            // living process.
            run.timedOut = true;
            const auto stacks = describeWhenKilled ? describeProcessThreads (pid) : std::string();
            ::kill (-pid, SIGKILL);
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            // Picks up what was written since the last poll. The pipes are non-blocking, so a
            // surviving descendant cannot hold this up.
            readAvailable (outputPipe[0], run.output);
            readAvailable (errorPipe[0], run.errors);
            run.report = commandText (arguments) + " did not end within " + std::to_string (limit.count()) +
                         " ms and was killed.\nits output: " + run.output + "\nits errors: " + run.errors +
                         (describeWhenKilled ? "\nits threads:\n" + stacks : std::string()) + "\n";
        }

        run.exitCode = exitCodeOf (status);

        if (processFd >= 0)
            ::close (processFd);

        ::close (outputPipe[0]);
        ::close (errorPipe[0]);
        return run;
    }
} // namespace

// Only a timeout is tried again; a nonzero exit code is an answer and is returned at once. The
// result is that of the last attempt, but its report joins those of all attempts, so a success
// after a timeout still has a report.
CommandRun runBoundedCommand (const std::vector<std::string>& arguments, const CommandBounds& bounds)
{
    CommandRun run;
    std::string reports;

    // Zero or negative attempts still give one run.
    for (int attempt = 1; attempt <= std::max (1, bounds.attempts); ++attempt)
    {
        run = runOnce (arguments, bounds.limit, bounds.environment, true);

        if (! run.report.empty())
        {
            reports += run.report;
            // Written at once: should the test hang later, the stacks are in its output already.
            std::fprintf (stderr, "[bounded command, attempt %d of %d] %s", attempt, std::max (1, bounds.attempts),
                          run.report.c_str());
            std::fflush (stderr);
        }

        if (! run.timedOut)
            break;
    }

    run.report = reports;
    return run;
}

// Failures come back as text in place of the stacks, so the caller can put the result straight
// into its report.
std::string describeProcessThreads (int processId, std::chrono::milliseconds limit)
{
    if (findOnPath ("gdb").empty())
        return "its threads could not be shown: gdb is not installed";

    // `-batch` makes gdb leave after the command, and `-nx` keeps init files from changing what it
    // does.
    const auto run = runOnce ({"gdb", "-batch", "-nx", "-p", std::to_string (processId), "-ex", "thread apply all bt"},
                              limit, {}, false);

    if (run.timedOut)
        return "its threads could not be shown: gdb did not end within " + std::to_string (limit.count()) + " ms";

    // gdb's errors are included, so a refused attach explains itself in the report.
    return run.output + run.errors;
}

} // namespace qo::test
