#include "tests/support/BoundedCommand.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <thread>

// The runner every helper command of the tests goes through: a hung command is killed with
// what it started, reported with its stacks and tried again; an ended one is never rerun.

namespace qo::test::bounded
{

using namespace std::chrono_literals;

struct EndedCommand
{
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int exitCode;
    std::string output, errors;
};

TEST (BoundedCommand, ACommandThatEndsIsRunOnceAndAnswersItsCodeAndBothStreams)
{
    const EndedCommand cases[] = {
        {"both streams", {"sh", "-c", "echo out; echo err >&2"}, {}, 0, "out\n", "err\n"},
        {"a failure's code", {"sh", "-c", "echo partial; exit 3"}, {}, 3, "partial\n", ""},
        {"an environment entry",
         {"sh", "-c", "echo \"$QO_BOUNDED_WORD\""},
         {"QO_BOUNDED_WORD=given"},
         0,
         "given\n",
         ""},
        // A background process it leaves holding the pipes does not keep the call waiting.
        {"a descendant left behind", {"sh", "-c", "sleep 3 & echo done"}, {}, 0, "done\n", ""},
    };

    for (const auto& command : cases)
    {
        const auto run = runBoundedCommand (command.arguments, {20s, 3, command.environment});
        EXPECT_TRUE (run.started) << command.what;
        EXPECT_FALSE (run.timedOut) << command.what;
        EXPECT_EQ (run.exitCode, command.exitCode) << command.what;
        EXPECT_EQ (run.output, command.output) << command.what;
        EXPECT_EQ (run.errors, command.errors) << command.what;
        EXPECT_EQ (run.report, "") << command.what;
    }
}

TEST (BoundedCommand, AProgramNotFoundIsNotStartedAndSaysWhy)
{
    const auto run = runBoundedCommand ({"qo-no-such-program-here"});
    EXPECT_FALSE (run.started);
    EXPECT_FALSE (run.succeeded());
    EXPECT_NE (run.report.find ("qo-no-such-program-here"), std::string::npos) << run.report;
}

TEST (BoundedCommand, AHungCommandIsKilledWithWhatItStartedReportedWithItsStacksAndTriedAgain)
{
    const auto folder = juce::File::createTempFile ("bounded-command");
    ASSERT_TRUE (folder.createDirectory());
    const auto marker = folder.getChildFile ("first-attempt").getFullPathName().toStdString();
    const auto children = folder.getChildFile ("children");

    // The first attempt starts a child and hangs; the second ends at once.
    const std::string script = "if [ -e '" + marker + "' ]; then echo second; exit 0; fi; touch '" + marker +
                               "'; sleep 1000 & echo $! >> '" + children.getFullPathName().toStdString() + "'; wait";
    const auto run = runBoundedCommand ({"sh", "-c", script}, {300ms, 2, {}});

    EXPECT_TRUE (run.succeeded()) << run.report;
    EXPECT_EQ (run.output, "second\n");
    EXPECT_NE (run.report.find ("did not end within 300 ms and was killed"), std::string::npos) << run.report;
    EXPECT_NE (run.report.find ("its threads:"), std::string::npos) << run.report;

    if (juce::File ("/usr/bin/gdb").existsAsFile())
    {
        EXPECT_NE (run.report.find ("#0"), std::string::npos) << run.report;
    }

    // The child the hung attempt started went with it (a zombie until its new parent reaps it).
    const auto child = children.loadFileAsString().trim().getIntValue();
    ASSERT_GT (child, 0);
    const auto stateOf = [child]
    {
        const auto stat = juce::File ("/proc/" + juce::String (child) + "/stat").loadFileAsString();
        return stat.fromLastOccurrenceOf (")", false, false).trim().substring (0, 1);
    };

    for (int look = 0; look < 1000 && (stateOf() != "" && stateOf() != "Z"); ++look)
        std::this_thread::sleep_for (10ms);

    EXPECT_TRUE (stateOf() == "" || stateOf() == "Z") << "the hung attempt's child still runs: " << stateOf();
    folder.deleteRecursively();
}

TEST (BoundedCommand, ACommandStillHungAtItsLastAttemptAnswersTimedOut)
{
    const auto run = runBoundedCommand ({"sleep", "1000"}, {200ms, 1, {}});
    EXPECT_TRUE (run.started);
    EXPECT_TRUE (run.timedOut);
    EXPECT_FALSE (run.succeeded());
    EXPECT_EQ (run.exitCode, 128 + SIGKILL);
}

} // namespace qo::test::bounded
