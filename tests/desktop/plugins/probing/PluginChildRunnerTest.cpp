/*
 * Runs small shell scripts as children and checks what the runner reports: the way the child
 * ended, its exit code and its process id. That id also names the child's process group, so a test
 * can ask, once the runner has returned, whether anything the script started is still alive.
 */
#include "desktop/plugins/probing/PluginChildRunner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace qo::desktop;

namespace
{
const juce::File shell{"/bin/sh"};

PluginChildRun runShell (const juce::String& script, std::chrono::milliseconds limit = std::chrono::seconds (60),
                         std::function<bool()> shouldStop = {})
{
    return runPluginChild (shell, {"-c", script}, {limit, std::move (shouldStop)});
}

bool processGroupIsGone (pid_t group)
{
    return ! isProcessGroupAlive (group);
}
} // namespace

TEST (PluginChildRunner, AChildKilledByASignalReports128PlusTheSignal)
{
    struct Case
    {
        const char* script;
        int exitCode;
    };

    // In these scripts $$ is the shell's own process id, so the child itself dies of the signal.
    const Case cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"kill -ABRT $$", 128 + SIGABRT},
        {"kill -SEGV $$", 128 + SIGSEGV},
        {"kill -KILL $$", 128 + SIGKILL},
    };

    for (const auto& c : cases)
    {
        const auto run = runShell (c.script);
        // Death by a signal still counts as exited; only the code tells it apart, as with SIGABRT,
        // which is 6 and gives 134.
        EXPECT_EQ (run.ending, PluginChildRun::Ending::exited) << c.script;
        EXPECT_EQ (run.exitCode, c.exitCode) << c.script;
    }
}

TEST (PluginChildRunner, TheChildKeepsOnlyTheStandardDescriptors)
{
    // Opened without close-on-exec: a plain child process would inherit it.
    const auto descriptor = ::open ("/dev/null", O_RDONLY);
    // The child keeps 0, 1 and 2, so a descriptor among those would prove nothing.
    ASSERT_GT (descriptor, 2);

    const auto open = juce::String ("test -e /proc/self/fd/") + juce::String (descriptor);
    // test exits with 1 when the path does not exist, which here means that the descriptor was not
    // inherited.
    EXPECT_EQ (runShell (open).exitCode, 1);
    EXPECT_EQ (runShell ("test -e /proc/self/fd/0 && test -e /proc/self/fd/1 && test -e /proc/self/fd/2").exitCode, 0);
    ::close (descriptor);
}

TEST (PluginChildRunner, AChildPastItsTimeLimitIsKilledWithItsWholeProcessGroup)
{
    // The child starts a grandchild in its group, then both sleep far past the limit.
    const auto run = runShell ("sleep 60 & sleep 60", std::chrono::milliseconds (300));

    EXPECT_EQ (run.ending, PluginChildRun::Ending::timedOut);
    // A run that never started reports 0, which is no group to ask about.
    ASSERT_GT (run.processId, 0);
    EXPECT_TRUE (processGroupIsGone (run.processId));
}

TEST (PluginChildRunner, WhatAChildStartedGoesWhenTheChildEndsOnItsOwn)
{
    // The grandchild would sleep on, in the child's group, long after the child's end.
    const auto run = runShell ("sleep 60 & exit 5");

    EXPECT_EQ (run.ending, PluginChildRun::Ending::exited);
    // The child's own code is kept although its group still had a sleeping member to clear away.
    EXPECT_EQ (run.exitCode, 5);
    ASSERT_GT (run.processId, 0);
    EXPECT_TRUE (processGroupIsGone (run.processId));
}

TEST (PluginChildRunner, AStopRequestEndsTheChildAndAMissingProgramDoesNotStart)
{
    auto asked = 0;
    // The callback answers false twice and true at the third call, long before either the sleep or
    // the limit ends.
    const auto stopped = runShell ("sleep 60", std::chrono::seconds (60), [&asked] { return ++asked > 2; });
    EXPECT_EQ (stopped.ending, PluginChildRun::Ending::stopped);
    EXPECT_TRUE (processGroupIsGone (stopped.processId));

    const auto missing = runPluginChild (juce::File ("/nonexistent/program"), {}, {});
    EXPECT_EQ (missing.ending, PluginChildRun::Ending::notStarted);
    EXPECT_EQ (missing.processId, 0);

    // A file that is no program: exec fails in the child, which is reported, not run.
    const auto notProgram = juce::File::createTempFile ("not-a-program");
    notProgram.replaceWithText ("plain text");
    const auto refused = runPluginChild (notProgram, {}, {});
    EXPECT_EQ (refused.ending, PluginChildRun::Ending::notStarted);
    notProgram.deleteFile();
}
