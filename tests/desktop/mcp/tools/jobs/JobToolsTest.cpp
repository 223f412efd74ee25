/*
 * Creates two jobs directly in the service and reads them back through the status tool, one still
 * running and one failed. The model generation is moved on between creating and finishing, so the
 * order of these calls decides the numbers checked. The last part covers ids that are not found or
 * not usable.
 */
#include "desktop/mcp/tools/jobs/JobTools.h"

#include "tests/desktop/mcp/McpToolTestHost.h"

#include <gtest/gtest.h>

// The job status tool: the service's job table read through the tool.

namespace qo::desktop
{
namespace
{
    class JobToolsTest : public qo::test::McpToolTestHost
    {
    };

    TEST_F (JobToolsTest, JobStatusReadsTheServicesJobTableByExactId)
    {
        const auto first = service->createJob ("truncate_pad", "GROUP A PAD 1");
        const auto second = service->createJob ("normalize_pad", "GROUP A PAD 2");
        EXPECT_EQ (first, "job-1");
        EXPECT_EQ (second, "job-2");

        // The second job is read while the first exists, so the id does pick the entry. The finish
        // fields are absent while a job runs, not null or zero.
        const auto running = call ("qo_get_job_status", R"({"jobId": "job-2"})");
        EXPECT_EQ (running["ok"], juce::var (true));
        EXPECT_EQ (running["status"], "running");
        EXPECT_EQ (running["message"], "Queued");
        EXPECT_FALSE (running.hasProperty ("finishedGeneration"));
        EXPECT_FALSE (running.hasProperty ("finishedAtMs"));

        // Moves the generation from 0 to 4 before the job ends, so that its start (0) and its
        // finish (4) can be told apart.
        advanceGenerationTo (4);
        service->updateJob (first, "failed", "Pad is not eligible for truncate");
        const auto failed = call ("qo_get_job_status", R"({"jobId": "job-1"})");
        // A failed job is still an ordinary answer whose "ok" is false; only a bad id becomes a
        // tool error.
        EXPECT_EQ (failed["ok"], juce::var (false));
        EXPECT_EQ (failed["finishedGeneration"], juce::var (4));
        EXPECT_TRUE (failed.hasProperty ("finishedAtMs"));
        EXPECT_EQ (failed["startedGeneration"], juce::var (0));
        EXPECT_EQ (failed["modelGeneration"], juce::var (4));

        EXPECT_EQ (refusal ("qo_get_job_status", R"({"jobId": "job-0"})"), "Unknown jobId");
        EXPECT_EQ (refusal ("qo_get_job_status", R"({"jobId": "JOB-1"})"), "Unknown jobId");
        EXPECT_EQ (refusal ("qo_get_job_status", R"({"jobId": 3})"), "jobId must be a string");
        EXPECT_EQ (refusal ("qo_get_job_status", R"({})"), "Missing required argument: jobId");
        // Eleven characters are exactly the length of {"ok": true, so only the start of the answer
        // is compared. It reads true although this job has failed by now.
        EXPECT_EQ (qo::test::oneLineJson (service->jobStartedResult (first)).substring (0, 11), R"({"ok": true)");
    }

} // namespace
} // namespace qo::desktop
