/*
 * Calls the two tools by name through the fixture base and compares either the refusal text or the
 * returned JSON. Load requests that pass the checks show up in loads as a path with the word keep
 * or discard, and the tool answers with whatever loadAnswer holds. Job checks write to the same
 * service that the tool reads from.
 */
#include "desktop/mcp/ProjectTools.h"

#include "tests/desktop/mcp/McpToolTestHost.h"

#include <gtest/gtest.h>

// The project load and job status tools: argument checks in their order, the controller's
// answers passed on unchanged, and the job table read through the tool.

namespace qo::desktop
{
namespace
{
    class ProjectToolsTest : public qo::test::McpToolTestHost
    {
    };

    TEST_F (ProjectToolsTest, LoadChecksTheHostTheGenerationThenThePathAndTheFlag)
    {
        // Makes expectedGeneration 2 stale. The last row also has a path of the wrong type, so its
        // stale refusal shows that the generation is compared before the path is read.
        advanceGenerationTo (3);

        struct Case
        {
            const char* arguments;
            std::string refusal;
        };

        // Three spaces are refused as empty and not as a relative path, so the blank test comes
        // before the absolute one. The row with the bad flag has a valid path, which leaves the
        // flag as its one error.
        const Case cases[] = {
            {R"({"path": "   "})", "path must not be empty"},
            {R"({"path": 5})", "path must be a string"},
            {R"({})", "Missing required argument: path"},
            {R"({"path": "/tmp/a.qostudio", "allowDiscardUnsaved": "yes"})", "allowDiscardUnsaved must be a boolean"},
            {R"({"path": "songs/a.qostudio"})", "path must be an absolute path"},
            {R"({"path": 5, "expectedGeneration": 2})", qo::test::staleGenerationRefusal (3)},
        };

        for (const auto& c : cases)
            EXPECT_EQ (refusal ("qo_load_project", c.arguments), c.refusal) << c.arguments;

        // A refused call must stop before the controller, so none of the rows may have left an
        // entry.
        EXPECT_TRUE (loads.empty());

        // The arguments that were just refused as stale now give the unavailable refusal, which
        // puts the hook check ahead of both the generation and the path.
        auto hooks = recordingHooks();
        hooks.loadProject = nullptr;
        useHooks (std::move (hooks));
        EXPECT_EQ (refusal ("qo_load_project", R"({"path": 5, "expectedGeneration": 2})"),
                   "Project loading is unavailable");
    }

    TEST_F (ProjectToolsTest, LoadGivesTheControllerTheTrimmedPathAndPassesItsRefusalOnAsAnAnswer)
    {
        loadAnswer = qo::test::parseToolArguments (
            R"({"ok": false, "error": "Current project has unsaved changes. Pass allowDiscardUnsaved=true to load anyway."})");

        const auto answer = call ("qo_load_project", R"({"path": "  /tmp/Song One.qostudio "})");

        // Outer spaces are gone while the one inside the file name stays, and a call without the
        // flag counts as keep.
        EXPECT_EQ (loads, (std::vector<std::string>{"/tmp/Song One.qostudio keep"}));
        EXPECT_EQ (qo::test::oneLineJson (answer), qo::test::oneLineJson (loadAnswer)) << "not a tool error";

        // Generation 0 still matches here because this test does not advance it, so the call
        // reaches the controller.
        call ("qo_load_project", R"({"path": "/tmp/b.ostra", "allowDiscardUnsaved": true, "expectedGeneration": 0})");
        EXPECT_EQ (loads.back(), "/tmp/b.ostra discard");
        EXPECT_TRUE (steps.calls.empty()) << "the controller's load decides about steps";
    }

    TEST_F (ProjectToolsTest, JobStatusReadsTheServicesJobTableByExactId)
    {
        const auto first = service->createJob ("truncate_pad", "GROUP A PAD 1");
        const auto second = service->createJob ("normalize_pad", "GROUP A PAD 2");
        EXPECT_EQ (first, "job-1");
        EXPECT_EQ (second, "job-2");

        const auto running = call ("qo_get_job_status", R"({"jobId": "job-2"})");
        EXPECT_EQ (running["ok"], juce::var (true));
        EXPECT_EQ (running["status"], "running");
        EXPECT_EQ (running["message"], "Queued");
        // A running job leaves both finished keys out instead of giving them a zero or null, so
        // their presence alone tells that the job has ended.
        EXPECT_FALSE (running.hasProperty ("finishedGeneration"));
        EXPECT_FALSE (running.hasProperty ("finishedAtMs"));

        // Moving from 0 to 4 between creation and failure separates the stamps: the started one
        // must stay 0 while the finished one takes 4.
        advanceGenerationTo (4);
        service->updateJob (first, "failed", "Pad is not eligible for truncate");
        const auto failed = call ("qo_get_job_status", R"({"jobId": "job-1"})");
        EXPECT_EQ (failed["ok"], juce::var (false));
        EXPECT_EQ (failed["finishedGeneration"], juce::var (4));
        EXPECT_TRUE (failed.hasProperty ("finishedAtMs"));
        EXPECT_EQ (failed["startedGeneration"], juce::var (0));
        EXPECT_EQ (failed["modelGeneration"], juce::var (4));

        EXPECT_EQ (refusal ("qo_get_job_status", R"({"jobId": "job-0"})"), "Unknown jobId");
        // The compare is case-sensitive, as job-1 does exist.
        EXPECT_EQ (refusal ("qo_get_job_status", R"({"jobId": "JOB-1"})"), "Unknown jobId");
        EXPECT_EQ (refusal ("qo_get_job_status", R"({"jobId": 3})"), "jobId must be a string");
        EXPECT_EQ (refusal ("qo_get_job_status", R"({})"), "Missing required argument: jobId");
        // The text {"ok": true is 11 characters long, so this pins ok as the first key and leaves
        // the rest open. It is true even though job-1 has failed by now, because it reports the
        // start.
        EXPECT_EQ (qo::test::oneLineJson (service->jobStartedResult (first)).substring (0, 11), R"({"ok": true)");
    }

} // namespace
} // namespace qo::desktop
