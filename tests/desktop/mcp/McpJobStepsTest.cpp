/*
 * Checks how a background job is tied to one undo step: the step opens first, then the job is
 * created and the request runs, and the outcome decides whether the step is committed or
 * cancelled. The recording hooks write down each call, so the tests compare whole call sequences
 * and would notice a step left open or closed twice. The job table is a real one, and its entries
 * are read back to see the status and message.
 */
#include "desktop/mcp/McpJobSteps.h"

#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qo::desktop
{
namespace
{
    class McpJobStepsTest : public ::testing::Test
    {
    protected:
        qo::test::RecordingStepHooks hooks;
        std::int32_t generation = 3;
        // The lambda reads the field when the table calls it, so a test can change the generation
        // between start and finish. The clock stands still because these tests compare no times.
        McpJobTable jobs{[this] { return generation; }, [] { return juce::int64 (1700000000000); }};

        // Fixes the step's name, the operation and the target, so that tests differ just in what
        // the request does. The first text is the one the hooks record after "begin".
        juce::var start (std::function<McpJobStart (const juce::String&)> request)
        {
            return startJobInProjectEditStep (hooks, jobs, "TRUNCATE GROUP A PAD 1", "truncate_pad", "GROUP A PAD 1",
                                              request);
        }
    };

    TEST_F (McpJobStepsTest, NoStepMeansNoJob)
    {
        // Covers two ways of getting no step: a hook that is called but opens nothing, and no hook
        // at all. The installed case has to run first, because the hook is removed and not put
        // back.
        for (const bool hookInstalled : {true, false})
        {
            hooks.calls.clear();
            hooks.opens = false;
            if (! hookInstalled)
                hooks.beginProjectEdit = nullptr;

            bool requested = false;
            EXPECT_EQ (qo::test::toolRefusal (
                           [&]
                           {
                               start (
                                   [&] (const juce::String&)
                                   {
                                       requested = true;
                                       return McpJobStart::running();
                                   });
                           }),
                       "Could not start undo gesture; another edit may be active");
            EXPECT_FALSE (requested);
            EXPECT_EQ (jobs.findJob ("job-1"), nullptr);
            // An installed hook records its attempt, but no cancel may follow, since no step was
            // opened.
            EXPECT_EQ (hooks.calls, (hookInstalled ? std::vector<std::string>{"begin TRUNCATE GROUP A PAD 1"}
                                                   : std::vector<std::string>{}));
        }
    }

    TEST_F (McpJobStepsTest, StartedJobKeepsItsStepUntilTheCompletionCommitsIt)
    {
        juce::String requestedId;
        const auto answer = start (
            [&] (const juce::String& jobId)
            {
                requestedId = jobId;
                return McpJobStart::running();
            });

        // The request receives the id of a job that already exists, so it can hand that id to
        // whatever later calls finishJobStep.
        EXPECT_EQ (requestedId, "job-1");
        EXPECT_EQ (hooks.calls, std::vector<std::string>{"begin TRUNCATE GROUP A PAD 1"});
        EXPECT_EQ (juce::JSON::toString (answer, true), juce::JSON::toString (jobs.jobStartedResult ("job-1"), true));
        EXPECT_EQ (answer["status"], juce::var ("running"));

        // Moved on from 3 before finishing, to show that the finished generation is read at
        // completion and not copied from the start.
        generation = 4;
        finishJobStep (hooks, jobs, "job-1", 0, {}, "TRUNCATE");
        EXPECT_EQ (hooks.calls, (std::vector<std::string>{"begin TRUNCATE GROUP A PAD 1", "commit"}));
        const auto& job = *jobs.findJob ("job-1");
        EXPECT_EQ (job.status, "succeeded");
        EXPECT_EQ (job.message, "TRUNCATE completed");
        EXPECT_EQ (job.finishedGeneration, 4);
    }

    // The request answers straight away, so no completion will come to close the step. It is
    // cancelled even when the status is succeeded, because nothing was changed that could be
    // undone, and the answer already describes a finished job.
    TEST_F (McpJobStepsTest, RequestThatDoesNotStartCancelsTheStepAndFinishesTheJobAtOnce)
    {
        const struct
        {
            const char* status;
            const char* message;
            bool ok;
        } cases[] = {{"rejected", "A destructive edit is already running for this pad", false},
                     {"rejected", "Pad is not eligible for truncate", false},
                     {"succeeded", "Nothing to truncate", true}};
        for (const auto& c : cases)
        {
            hooks.calls.clear();
            const auto answer =
                start ([&] (const juce::String&) { return McpJobStart::finishedAtOnce (c.status, c.message); });

            EXPECT_EQ (hooks.calls, (std::vector<std::string>{"begin TRUNCATE GROUP A PAD 1", "cancel"})) << c.message;
            EXPECT_EQ (answer["ok"], juce::var (c.ok)) << c.message;
            EXPECT_EQ (answer["status"], juce::var (c.status)) << c.message;
            EXPECT_EQ (answer["message"], juce::var (c.message));
            EXPECT_TRUE (answer.hasProperty ("finishedAtMs")) << c.message;
        }
    }

    // The exception still reaches the caller, but first the step is cancelled and the job marked
    // failed with the exception's text. Otherwise the open step would block later edits.
    TEST_F (McpJobStepsTest, RequestThatThrowsLeavesNoPendingStepNorRunningJob)
    {
        EXPECT_THROW (start ([] (const juce::String&) -> McpJobStart { throw std::runtime_error ("disk full"); }),
                      std::runtime_error);
        EXPECT_EQ (hooks.calls, (std::vector<std::string>{"begin TRUNCATE GROUP A PAD 1", "cancel"}));
        EXPECT_EQ (jobs.findJob ("job-1")->status, "failed");
        EXPECT_EQ (jobs.findJob ("job-1")->message, "disk full");
    }

    TEST_F (McpJobStepsTest, CompletionOutcomesMapToStatusesAndCloseTheStep)
    {
        // Outcome 0 commits and succeeds, 2 cancels and counts as discarded, and 1 or an unknown
        // number such as 7 cancels and fails. An empty message is replaced by the label plus
        // "completed", whatever the outcome.
        const struct
        {
            int outcome;
            const char* message;
            const char* close;
            const char* status;
            const char* finalMessage;
        } cases[] = {
            {0, "", "commit", "succeeded", "NORMALIZE completed"},
            {0, "Normalized to -0.1 dB", "commit", "succeeded", "Normalized to -0.1 dB"},
            {1, "NOTHING TO NORMALIZE", "cancel", "failed", "NOTHING TO NORMALIZE"},
            {1, "", "cancel", "failed", "NORMALIZE completed"},
            {2, "", "cancel", "discarded", "NORMALIZE completed"},
            {7, "odd", "cancel", "failed", "odd"},
        };
        for (const auto& c : cases)
        {
            hooks.calls.clear();
            // The job is created directly in the table without opening a step, so the recorded
            // calls hold nothing but the closing one.
            const auto id = jobs.createJob ("normalize_pad", "GROUP A PAD 1");
            finishJobStep (hooks, jobs, id, c.outcome, c.message, "NORMALIZE");

            EXPECT_EQ (hooks.calls, std::vector<std::string>{c.close}) << c.outcome;
            EXPECT_EQ (jobs.findJob (id)->status, c.status) << c.outcome;
            EXPECT_EQ (jobs.findJob (id)->message, c.finalMessage) << c.outcome;
        }

        // Without hooks the job still finishes.
        qo::test::RecordingStepHooks none;
        none.commitProjectEdit = nullptr;
        none.cancelProjectEdit = nullptr;
        const auto id = jobs.createJob ("analyze_pad_sample", "GROUP A PAD 1");
        finishJobStep (none, jobs, id, 0, {}, "ANALYZE");
        EXPECT_EQ (jobs.findJob (id)->message, "ANALYZE completed");
        EXPECT_TRUE (none.calls.empty());
    }

} // namespace
} // namespace qo::desktop
