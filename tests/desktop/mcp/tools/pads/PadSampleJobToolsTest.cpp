/*
 * Calls the truncate, normalize, stretch and manual BPM tools and checks the JSON answer, the undo
 * step calls recorded in `steps.calls` and, for the BPM, the stored pad. A started job answers
 * "running", so the tests pump the message loop until the job has ended before they read the
 * result. `steps.calls` grows through a test, so it is cleared before a later check compares the
 * whole list.
 */
#include "tests/desktop/mcp/tools/pads/PadToolTestHost.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

// The pad sample jobs: a job that needs no work finishes at once without a step, a started one
// keeps its step open until its completion commits it, and the manual BPM names its step as the
// pad details round it.

namespace qo::test::padtools
{

using JobCalls = std::vector<std::string>;

class PadSampleJobTools : public PadToolTestHost
{
protected:
    /** A quiet sine, so NORMALIZE has work to do. */
    PadSampleJobTools() { givePadASample (1, 1, "quiet.wav", 4800, runtime::test::sineAt (0.25f)); }

    // Asks for the job again by the jobId in the tool's first answer, so it can be polled. The id
    // goes into the JSON unescaped and must hold no quote or backslash.
    juce::var statusOf (const juce::var& started)
    {
        return call ("qo_get_job_status",
                     ("{\"jobId\": \"" + started.getProperty ("jobId", {}).toString() + "\"}").toRawUTF8());
    }
};

} // namespace qo::test::padtools

using qo::test::padtools::JobCalls;
using qo::test::padtools::PadSampleJobTools;

TEST_F (PadSampleJobTools, NothingToDoFinishesAtOnceWithoutAStep)
{
    const auto truncated = call ("qo_truncate_pad", R"({"groupIndex": 1, "padIndex": 1})");
    EXPECT_EQ (truncated.getProperty ("status", {}).toString(), "succeeded");
    EXPECT_EQ (truncated.getProperty ("message", {}).toString(), "Nothing to truncate");
    EXPECT_EQ (truncated.getProperty ("ok", {}), juce::var (true));
    // The step was opened before the tool found nothing to do, so it is cancelled, not committed,
    // although the answer reports success.
    EXPECT_EQ (steps.calls, (JobCalls{"begin TRUNCATE SAMPLE for GROUP A PAD 1", "cancel"}));

    expectRefusedWithoutChange ("qo_normalize_pad", R"({"groupIndex": 1, "padIndex": 2})",
                                "Pad has no sample; assign one first");
    expectRefusedWithoutChange ("qo_stretch_pad", R"({"groupIndex": 1, "padIndex": 1, "targetBeats": 0.2})",
                                "targetBeats must be between 0.25 and 256");
    expectRefusedWithoutChange ("qo_set_pad_sample_bpm", R"({"groupIndex": 1, "padIndex": 1, "bpm": 19})",
                                "bpm must be between 20 and 320");

    // A step that cannot open: no job at all.
    steps.opens = false;
    // Just the begin is expected: a step that did not open has nothing to commit or cancel.
    expectRefusedWithoutChange ("qo_normalize_pad", R"({"groupIndex": 1, "padIndex": 1})",
                                "Could not start undo gesture; another edit may be active",
                                {"begin NORMALIZE SAMPLE for GROUP A PAD 1"});
}

TEST_F (PadSampleJobTools, ANormalizeJobRunsThenCommitsItsStep)
{
    const auto started = call ("qo_normalize_pad", R"({"groupIndex": 1, "padIndex": 1})");
    EXPECT_EQ (started.getProperty ("status", {}).toString(), "running");
    EXPECT_EQ (started.getProperty ("message", {}).toString(), "Queued");

    // ASSERT stops the test if the wait fails, as the checks below hold only for a finished job.
    ASSERT_TRUE (
        qo::test::runMessagesUntil ([&] { return statusOf (started).getProperty ("status", {}) != "running"; }));
    const auto finished = statusOf (started);
    EXPECT_EQ (finished.getProperty ("status", {}).toString(), "succeeded");
    EXPECT_EQ (finished.getProperty ("message", {}).toString(), "NORMALIZE completed");
    EXPECT_GT (static_cast<juce::int64> (finished.getProperty ("finishedAtMs", {})), 0);
    EXPECT_EQ (finished.getProperty ("finishedGeneration", {}), juce::var (session.getModelGeneration()));
    // Exactly two calls, though the status was read more than once: polling opens no step.
    EXPECT_EQ (steps.calls, (JobCalls{"begin NORMALIZE SAMPLE for GROUP A PAD 1", "commit"}));

    // Normalised already: the session finds nothing to change.
    steps.calls.clear();
    const auto again = call ("qo_normalize_pad", R"({"groupIndex": 1, "padIndex": 1})");
    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return statusOf (again).getProperty ("status", {}) != "running"; }));
    // Unlike the truncation above, which succeeds with nothing to do, this job fails; its step is
    // cancelled all the same.
    EXPECT_EQ (statusOf (again).getProperty ("status", {}).toString(), "failed");
    EXPECT_EQ (statusOf (again).getProperty ("message", {}).toString(), "NOTHING TO NORMALIZE");
    EXPECT_EQ (steps.calls, (JobCalls{"begin NORMALIZE SAMPLE for GROUP A PAD 1", "cancel"}));
}

TEST_F (PadSampleJobTools, StepNamesOfStretchAndTheManualBpm)
{
    call ("qo_stretch_pad", R"({"groupIndex": 1, "padIndex": 1, "targetBeats": 8})");
    ASSERT_FALSE (steps.calls.empty());
    // The first call alone is compared, as the job may still be running with its step open.
    EXPECT_EQ (steps.calls.front(), "begin STRETCH SAMPLE for GROUP A PAD 1 to 8.00 beats");
    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return ! session.isPadSampleJobRunning (padId (1, 1)); }));
    // Lets messages that are already posted run now, so none of them adds to `steps.calls` during
    // the cases below.
    qo::test::drainPostedMessages();

    struct Case
    {
        const char* bpm;
        const char* step;
        double stored;
    };

    // Values are rounded to one decimal for both the step name and the store: 120.04 and 119.96
    // become 120, while 120.5 stays. The second case stores the 120 already there and still
    // commits a step.
    const Case cases[] = {{"120.04", "begin Change BPM to 120 for GROUP A PAD 1", 120.0},
                          {"119.96", "begin Change BPM to 120 for GROUP A PAD 1", 120.0},
                          {"120.5", "begin Change BPM to 120.5 for GROUP A PAD 1", 120.5}};

    for (const auto& c : cases)
    {
        steps.calls.clear();
        const auto answer =
            call ("qo_set_pad_sample_bpm",
                  (juce::String (R"({"groupIndex": 1, "padIndex": 1, "bpm": )") + c.bpm + "}").toRawUTF8());
        EXPECT_EQ (steps.calls, (JobCalls{c.step, "commit"})) << c.bpm;
        EXPECT_EQ (pad (1, 1).audioSampleSource()->analysis->bpm, c.stored) << c.bpm;
        EXPECT_EQ (answer.getProperty ("sample", {}).getProperty ("analysis", {}).getProperty ("analyzed", {}),
                   juce::var (true));
    }
}
