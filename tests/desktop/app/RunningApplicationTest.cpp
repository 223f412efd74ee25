#include "tests/desktop/app/RunningApplication.h"
#include "tests/desktop/app/XDisplayTools.h"

#include <gtest/gtest.h>

// A real-application test whose program never shows its window says why: the program crashed
// (the signal), ended (its code) or still runs (every thread's stack: hung, or slow to start),
// with its log or where it wrote none. The wait for the window looks for the program's end at
// every look, so a program that ended is not waited for until the bound. Stand-in programs
// (a shell) play the application; no window is ever looked for on a display that exists.

namespace qo::test::running_application_test
{

/** The window is looked for on a display nobody runs: never found. */
struct NoDisplayLookedAt
{
    NoDisplayLookedAt() { testDisplay = ":59871"; }
    ~NoDisplayLookedAt() { testDisplay = {}; }
};

struct Ending
{
    const char* name;
    /** Run by /bin/sh in the program's fresh home. */
    const char* script;
    /** The window's wait is bounded at this (the program that runs on is waited for so long). */
    std::chrono::milliseconds limit;
    std::vector<const char*> said;
};

const juce::String logOfTheScript = "mkdir -p \"$HOME/.config/QO Studio/Logs\" && echo 'QO Studio start-up: the "
                                    "device runs' > \"$HOME/.config/QO Studio/Logs/qostudio-current.log\"; ";

} // namespace qo::test::running_application_test

TEST (RunningApplication, AProgramWithoutAWindowIsReportedAsCrashedEndedOrStillRunning)
{
    namespace here = qo::test::running_application_test;
    const here::NoDisplayLookedAt noDisplay;
    // A bound of ten minutes for the programs that end: only looking for their end returns.
    const std::vector<here::Ending> endings{
        {"crashed",
         "kill -SEGV $$",
         std::chrono::minutes (10),
         {"it was ended by signal 11 (SIGSEGV", "it wrote no log"}},
        {"crashed after logging",
         "kill -ABRT $$",
         std::chrono::minutes (10),
         {"it was ended by signal 6 (SIGABRT", "QO Studio start-up: the device runs"}},
        {"ended", "exit 3", std::chrono::minutes (10), {"it exited with code 3", "it wrote no log"}},
        {"runs on",
         "exec sleep 600",
         std::chrono::milliseconds (300),
         {"it still runs; its threads:", "nanosleep", "QO Studio start-up: the device runs"}},
    };

    for (const auto& ending : endings)
    {
        const auto writesLog = juce::String (ending.name) != "crashed" && juce::String (ending.name) != "ended";
        // No core file is left behind by the crashes.
        const auto script = "ulimit -c 0; " + (writesLog ? here::logOfTheScript : juce::String()) + ending.script;
        qo::test::RunningApplication program (juce::File ("/bin/sh"), {"-c", script.toStdString()});
        ASSERT_GT (program.pid, 0);

        // The log is written before the program ends or sleeps: waited for, so it is there.
        if (writesLog)
            program.waitForFileContaining (program.logFile(), "device runs");

        EXPECT_EQ (qo::test::waitForMainWindow (program, ending.limit), "") << ending.name;
        const auto why = qo::test::whyTheMainWindowNeverAppeared (program);

        for (const auto* text : ending.said)
            EXPECT_TRUE (why.contains (text)) << ending.name << ": \"" << text << "\" is not in: " << why;
    }
}
