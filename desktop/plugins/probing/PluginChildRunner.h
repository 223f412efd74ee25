#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <sys/types.h>

/*
    Runs one child process of the program's own executable for a plug-in
    scan or probe and waits for it, with a time limit.

    Our own fork, exec and waitpid instead of juce::ChildProcess, which
    reports 0 for a child killed by a signal: here a crash is 128 + the
    signal (an abort is 134, a segmentation fault 139). The child

    - keeps only the standard descriptors (everything else the program holds
      open, sockets and the audio device included, is closed before exec);
    - leads a process group of its own, so a child that started children of
      its own takes them along when the group is killed;
    - dies with the thread that started it (PR_SET_PDEATHSIG), so a program
      that ends while a plug-in hangs leaves no child behind;
    - starts with an empty signal mask and default signal handling, whatever
      the program blocked or ignored.

    A child still running at the time limit, or when `shouldStop` answers
    true, has its whole process group killed and is reaped; a child that
    ended on its own has what is left of its group killed. Either way the
    call returns once no process of the group is left running. The call blocks its thread for the child's run time; the
    child's output goes where the program's goes.

    Any thread except a rendering one; the thread must outlive the call (the
    child dies with it).
*/
namespace qo::desktop
{

struct PluginChildLimits
{
    /** The child is killed when it runs longer. */
    std::chrono::milliseconds timeLimit{45000};
    /** Polled while the child runs (a few times a second); true kills the child. */
    std::function<bool()> shouldStop;
};

struct PluginChildRun
{
    enum class Ending
    {
        /** The child ended on its own; `exitCode` holds how. */
        exited,
        /** Killed at the time limit. */
        timedOut,
        /** Killed because `shouldStop` asked for it. */
        stopped,
        /** No process could be made, or the executable could not be run. */
        notStarted
    };

    Ending ending = Ending::notStarted;
    /** The exit status, or 128 + the signal that ended the child; -1 when it did not end on its own. */
    int exitCode = -1;
    /** The child's process id, which is also its process group's; 0 when none started. */
    pid_t processId = 0;
};

/** True while a process of the group has not ended. A process that ended but was not reaped
    yet (a zombie: what the killed child started is reaped by the system's init, whenever it
    gets to it) counts as ended. */
bool isProcessGroupAlive (pid_t group);

/** Starts `executable` with the arguments (not including the program name) and waits. */
PluginChildRun runPluginChild (const juce::File& executable, const juce::StringArray& arguments,
                               const PluginChildLimits& limits);

} // namespace qo::desktop
