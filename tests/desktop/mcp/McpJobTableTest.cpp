/*
 * Exercises the job table through its life cycle: creating a job, updating it to a final status
 * and reading it back as JSON. Generation and time come from callbacks into the fixture, so a test
 * sets the fields before a call to decide what the table sees. Status objects are compared as
 * whole lines of text, which fixes key order and shows when the finish keys are absent.
 */
#include "desktop/mcp/McpJobTable.h"

#include "mcp/ToolDefinition.h"

#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"

#include <gtest/gtest.h>

namespace qo::desktop
{
namespace
{
    using qo::test::oneLineJson;

    // The generation and the clock are the test's own, so every number in a
    // status object is known exactly.
    class McpJobTableTest : public ::testing::Test
    {
    protected:
        std::int32_t generation = 12;
        juce::int64 now = 1700000000000;
        McpJobTable jobs{[this] { return generation; }, [this] { return now; }};
    };

    // A failed job keeps both its number and its record, so an id held by a client never comes to
    // mean another job.
    TEST_F (McpJobTableTest, IdsCountFromOneAlsoAfterAFailure)
    {
        const auto first = jobs.createJob ("truncate_pad", "GROUP A PAD 1");
        jobs.updateJob (first, McpJobStatus::failed, "Truncate failed");
        const auto second = jobs.createJob ("normalize_pad", "GROUP A PAD 2");

        EXPECT_EQ (first, "job-1");
        EXPECT_EQ (second, "job-2");
        EXPECT_EQ (jobs.findJob (second)->operation, "normalize_pad");
        EXPECT_EQ (jobs.findJob (first)->status, "failed");
    }

    TEST_F (McpJobTableTest, FreshJobIsRunningAndQueuedWithoutFinishKeys)
    {
        // Until the job finishes, the status and the started result are the same text, and neither
        // has finishedGeneration or finishedAtMs.
        const auto id = jobs.createJob ("stretch_audio_clip", "AUDIO CLIP 7");
        const char* expected = R"({"ok": true, "jobId": "job-1", "operation": "stretch_audio_clip", )"
                               R"("target": "AUDIO CLIP 7", "status": "running", "message": "Queued", )"
                               R"("startedGeneration": 12, "modelGeneration": 12, "startedAtMs": 1700000000000})";
        EXPECT_EQ (oneLineJson (jobs.jobStatusToJson (id)), expected);
        EXPECT_EQ (oneLineJson (jobs.jobStartedResult (id)), expected);

        // The generation in a status object is the one at the time of the read.
        generation = 15;
        EXPECT_EQ (jobs.jobStatusToJson (id)["modelGeneration"], juce::var (15));
        EXPECT_EQ (jobs.jobStatusToJson (id)["startedGeneration"], juce::var (12));
    }

    TEST_F (McpJobTableTest, FinishedJobsReportOkOnlyWhenSucceededAndCarryBothFinishKeys)
    {
        const struct
        {
            const char* status;
            bool ok;
        } cases[] = {{McpJobStatus::succeeded, true},
                     {McpJobStatus::failed, false},
                     {McpJobStatus::discarded, false},
                     {McpJobStatus::rejected, false}};
        for (const auto& c : cases)
        {
            // Set again on each pass, because the previous one left later values behind. Start,
            // finish and read use 20, 21 and 23, so a mixed-up generation shows in the text; the
            // two times differ by 4500 ms for the same reason.
            generation = 20;
            now = 1700000000000;
            const auto id = jobs.createJob ("resample_pad", "GROUP B PAD 3");
            generation = 21;
            now = 1700000004500;
            jobs.updateJob (id, c.status, "Done here");
            generation = 23;

            EXPECT_EQ (oneLineJson (jobs.jobStatusToJson (id)),
                       juce::String (R"({"ok": )") + (c.ok ? "true" : "false") + R"(, "jobId": ")" + id +
                           R"(", "operation": "resample_pad", "target": "GROUP B PAD 3", "status": ")" + c.status +
                           R"(", "message": "Done here", "startedGeneration": 20, "modelGeneration": 23, )"
                           R"("startedAtMs": 1700000000000, "finishedGeneration": 21, "finishedAtMs": 1700000004500})")
                << c.status;

            // The started result forces "ok" true and keeps it first.
            const auto started = jobs.jobStartedResult (id);
            EXPECT_EQ (started.getDynamicObject()->getProperties().getName (0).toString(), "ok");
            EXPECT_TRUE (static_cast<bool> (started["ok"])) << c.status;
        }
    }

    TEST_F (McpJobTableTest, UnknownIdsAreRefusedOnReadAndIgnoredOnFinish)
    {
        jobs.createJob ("truncate_pad", "GROUP A PAD 1");
        // Updating an unknown id must neither throw nor create an entry. This lets a late
        // completion be dropped quietly, while a read of the same id is refused.
        jobs.updateJob ("job-2", McpJobStatus::succeeded, "nobody");
        EXPECT_EQ (jobs.findJob ("job-2"), nullptr);

        // Ids match as exact text: a different case, a leading zero or a leading space is not
        // job-1.
        for (const char* id : {"job-0", "job-2", "JOB-1", "job-01", " job-1", ""})
        {
            EXPECT_EQ (qo::test::toolRefusal ([&] { jobs.jobStatusToJson (id); }), "Unknown jobId") << id;
            EXPECT_THROW (jobs.jobStartedResult (id), mcp::ToolError) << id;
        }
        // The update for the unknown id must not have touched the one real job.
        EXPECT_EQ (jobs.findJob ("job-1")->status, "running");
    }

} // namespace
} // namespace qo::desktop
