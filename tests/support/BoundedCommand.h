#pragma once

#include <chrono>
#include <string>
#include <type_traits>
#include <vector>

/*
    Runs a command a test needs (jack_lsp, jack_connect, xdotool, ffmpeg, node …)
    to its end within a time limit. A command still running at its limit has
    its threads' stacks taken (gdb, itself bounded), is killed with everything
    it started, and is reported on the test's standard error, so the stacks stay
    in the test's output; the call is then tried again when `attempts` allows.
    A client library that deadlocks now and then (libjack's close against a
    synchronous server) so costs one retried call, not the test run.

        const auto run = qo::test::runBoundedCommand ({"jack_lsp"}, {std::chrono::seconds (20), 2});
        if (run.succeeded()) …

    The limit only ends a hung command; a result is never decided by time.
    Call from any thread; the command is ended when the test process dies.
*/
namespace qo::test
{

struct CommandBounds
{
    /** How long one attempt may run before it is killed. */
    std::chrono::milliseconds limit = std::chrono::seconds (30);
    /** Attempts in all: a killed attempt is tried again while some are left (a command that
        ended, well or not, is never run again). */
    int attempts = 1;
    /** "NAME=value" entries that replace or add to the test's environment for the command. */
    std::vector<std::string> environment;
};

struct CommandRun
{
    /** Whether the program could be started at all (found on PATH and executed). */
    bool started = false;
    /** Whether the last attempt was killed at its limit. */
    bool timedOut = false;
    /** The exit code, or 128 + the signal that ended it. */
    int exitCode = -1;
    /** Its standard output and standard error (of the last attempt). */
    std::string output, errors;
    /** What went wrong for every attempt that was killed (with its stacks), or why it could not
        start; empty when nothing did. */
    std::string report;

    bool succeeded() const noexcept { return started && ! timedOut && exitCode == 0; }
};

/** Runs `arguments` (program name first, found on PATH) within `bounds`. */
CommandRun runBoundedCommand (const std::vector<std::string>& arguments, const CommandBounds& bounds = {});

/** The same for a list of texts of another kind (a juce::StringArray). */
template <typename Texts>
requires (! std::is_convertible_v<const Texts&, const std::vector<std::string>&>) CommandRun
    runBoundedCommand (const Texts& arguments, const CommandBounds& bounds = {})
{
    std::vector<std::string> texts;

    for (const auto& argument : arguments)
        texts.push_back (argument.toStdString());

    return runBoundedCommand (texts, bounds);
}

/** Every thread's stack of a running process (gdb attached for a moment, itself ended when it
    takes longer than `limit`); a sentence saying why not when that failed. */
std::string describeProcessThreads (int processId, std::chrono::milliseconds limit = std::chrono::seconds (60));

} // namespace qo::test
