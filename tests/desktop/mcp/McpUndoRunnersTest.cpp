/*
 * Drives runProjectEdit and runSequencerEdit with edits that return a value, throw a tool error or
 * throw another exception, and compares the recorded hook calls with an expected list. The tables
 * feed one counting edit through a runner, with a fresh recorder for each row so that no call
 * leaks into the next. A begin hook that opens no step must leave the closing hooks untouched. The
 * runners differ on failure: a project edit prefers revert, then cancel, then commit, while a
 * sequencer edit commits whatever happened.
 */
#include "desktop/mcp/McpUndoRunners.h"

#include "mcp/ToolDefinition.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

// The two undo runners against the controller's step hooks: which hooks close a step on each
// way out, and that an edit without a step of its own still runs exactly once.

namespace qo::desktop
{
namespace
{
    using Calls = std::vector<std::string>;

    // How the edit leaves the runner. The two failures have different exception types, so a runner
    // that handled only mcp::ToolError would leave the step open on the last one.
    enum class Ending
    {
        succeeds,
        refuses,
        failsOtherwise
    };

    // Wraps the edit in one std::function signature so both runners can be passed in. The counter
    // goes up before any throw, so a failed edit counts as a run too, and a runner that retried
    // would show 2.
    juce::var runEdit (const std::function<juce::var (std::function<juce::var()>)>& runner, Ending ending, int& runs)
    {
        return runner (
            [&]() -> juce::var
            {
                ++runs;
                if (ending == Ending::refuses)
                    throw mcp::ToolError ("Tempo change was rejected");
                if (ending == Ending::failsOtherwise)
                    throw std::runtime_error ("disk full");
                return "done";
            });
    }

    TEST (McpUndoRunners, AProjectEditClosesItsStepOnEveryWayOutWithTheBestHookTheHostHas)
    {
        struct Case
        {
            const char* name;
            Ending ending;
            // False stands for a begin hook that is called and recorded but opens no step; the
            // runner then owns nothing it may close.
            bool opens;
            bool hasRevert;
            bool hasCancel;
            Calls expected;
        };

        // The three flags are opens, hasRevert and hasCancel, in that order. For a refusal with
        // true, false, false, begin opens the step, revert and cancel are both empty, and commit
        // is left to close it.
        const Case cases[] = {
            {"success commits", Ending::succeeds, true, true, true, {"begin Change TEMPO", "commit"}},
            {"refusal reverts", Ending::refuses, true, true, true, {"begin Change TEMPO", "revert"}},
            {"any exception reverts", Ending::failsOtherwise, true, true, true, {"begin Change TEMPO", "revert"}},
            {"no revert: cancel keeps the changes",
             Ending::refuses,
             true,
             false,
             true,
             {"begin Change TEMPO", "cancel"}},
            {"neither: commit closes it", Ending::refuses, true, false, false, {"begin Change TEMPO", "commit"}},
            {"pending user step: no step of its own", Ending::succeeds, false, true, true, {"begin Change TEMPO"}},
            {"pending user step, refused: nothing closed", Ending::refuses, false, true, true, {"begin Change TEMPO"}},
        };

        for (const auto& c : cases)
        {
            qo::test::RecordingStepHooks hooks;
            hooks.opens = c.opens;
            // An empty hook plays a host without that feature, so the runner has to test each hook
            // before calling it.
            if (! c.hasRevert)
                hooks.revertProjectEdit = nullptr;
            if (! c.hasCancel)
                hooks.cancelProjectEdit = nullptr;

            int runs = 0;
            std::string error;
            try
            {
                const auto result =
                    runEdit ([&] (auto edit) { return runProjectEdit (hooks, "Change TEMPO", edit); }, c.ending, runs);
                // Reached only when the runner returns; it shows that the edit's result is passed
                // through.
                EXPECT_EQ (result.toString(), "done") << c.name;
            }
            catch (const std::exception& e)
            {
                error = e.what();
            }

            EXPECT_EQ (runs, 1) << c.name;
            EXPECT_EQ (hooks.calls, c.expected) << c.name;
            // A swallowed exception would leave the error text empty and fail the refusing rows.
            EXPECT_EQ (error.empty(), c.ending == Ending::succeeds) << c.name << ": the exception continues unchanged";
        }
    }

    TEST (McpUndoRunners, ARefusalKeepsItsTextAndTypeThroughTheProjectRunner)
    {
        // toolRefusal yields the text of a tool error, so rewording it on the way through the
        // runner would fail here.
        qo::test::RecordingStepHooks hooks;
        EXPECT_EQ (qo::test::toolRefusal (
                       [&]
                       {
                           runProjectEdit (hooks, "Change SIGNATURE 4/4 to 6/8",
                                           []() -> juce::var
                                           { throw mcp::ToolError ("Signature change was rejected"); });
                       }),
                   "Signature change was rejected");
    }

    TEST (McpUndoRunners, WithoutABeginHookTheEditRunsAloneAndNothingIsClosed)
    {
        qo::test::RecordingStepHooks hooks;
        hooks.beginProjectEdit = nullptr;
        hooks.beginSequencerEdit = nullptr;

        int runs = 0;
        // Both calls share the counter, so the results 1 and 2 show that each runner ran its edit
        // once and returned its int.
        EXPECT_EQ (runProjectEdit (hooks, "Change TEMPO", [&] { return ++runs; }), 1);
        EXPECT_EQ (runSequencerEdit (hooks, "Change STEP", [&] { return ++runs; }), 2);
        EXPECT_THROW (runProjectEdit (hooks, "Change TEMPO", []() -> int { throw mcp::ToolError ("no"); }),
                      mcp::ToolError);
        EXPECT_TRUE (hooks.calls.empty());
    }

    TEST (McpUndoRunners, ASequencerEditCommitsOnSuccessAndOnARefusalSoAPartialChangeIsOneStep)
    {
        struct Case
        {
            Ending ending;
            bool opens;
            Calls expected;
        };

        // The refusal with an open step ends in commit, where the project runner would revert.
        // Changes made before the throw therefore stay, inside one step.
        const Case cases[] = {
            {Ending::succeeds, true, {"begin sequencer Change STEP", "commit sequencer"}},
            {Ending::refuses, true, {"begin sequencer Change STEP", "commit sequencer"}},
            {Ending::failsOtherwise, true, {"begin sequencer Change STEP", "commit sequencer"}},
            {Ending::refuses, false, {"begin sequencer Change STEP"}},
        };

        for (const auto& c : cases)
        {
            qo::test::RecordingStepHooks hooks;
            hooks.opens = c.opens;
            int runs = 0;

            try
            {
                runEdit ([&] (auto edit) { return runSequencerEdit (hooks, "Change STEP", edit); }, c.ending, runs);
            }
            catch (const std::exception&)
            {
                // Only the two throwing endings may arrive here.
                EXPECT_NE (c.ending, Ending::succeeds);
            }

            EXPECT_EQ (runs, 1);
            EXPECT_EQ (hooks.calls, c.expected) << static_cast<int> (c.ending) << " opens " << c.opens;
            EXPECT_EQ (std::count (hooks.calls.begin(), hooks.calls.end(), "revert"), 0);
        }
    }

} // namespace
} // namespace qo::desktop
