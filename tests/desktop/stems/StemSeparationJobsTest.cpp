/*
 * Tests the record kept for a stem separation job and the JSON it is read back as. The fixture
 * feeds the record its model generation and its clock through callbacks, so a test sets both
 * before the call whose stamps it checks. A job begins, or is recorded as rejected at once, then
 * takes updates and progress reports until it is finished, and toJson shows the state after those
 * steps. One job is current at a time, so the id decides: calls that carry a replaced job's id
 * must leave the current one untouched.
 */
#include "desktop/stems/StemSeparationJobs.h"

#include <gtest/gtest.h>

using namespace qo::desktop;
using qo::ui::StemSeparationTarget;
using Progress = qo::runtime::LalalAiStemSeparationService::Progress;
using Stage = qo::runtime::LalalAiStemSeparationService::Stage;

namespace stem_separation_jobs_test
{
// GoogleTest builds a new fixture for each test, so a test starts with no job, generation 12 and
// clock 1000.
struct JobsFixture : ::testing::Test
{
    int generation = 12;
    std::int64_t clock = 1000;
    // The callbacks read the members when they are called, not when the record is built. A later
    // `clock = 1500` is therefore seen by the next call into the record.
    StemSeparationJobs jobs{[this] { return generation; }, [this] { return clock; }};

    static StemSeparationJobSubject subject()
    {
        StemSeparationJobSubject made;
        made.selection.startTick = 960;
        made.selection.endTick = 3840;
        // Descending ids, so that the sorted "[4, 9]" expected in the JSON cannot come from merely
        // copying the input order.
        made.selection.audioClipIds = {9, 4};
        made.target = StemSeparationTarget::bass;
        made.sourceAudioTrackId = 3;
        made.sourceAudioTrackName = "GUITAR DI";
        return made;
    }

    // Lists the member names in the order they were set, which lets one joined string check
    // presence and order together. The value must hold a DynamicObject, because the pointer is
    // used without a test.
    static juce::StringArray memberNames (const juce::var& object)
    {
        juce::StringArray names;

        for (const auto& property : object.getDynamicObject()->getProperties())
            names.add (property.name.toString());

        return names;
    }
};
} // namespace stem_separation_jobs_test

using stem_separation_jobs_test::JobsFixture;

TEST_F (JobsFixture, BeforeAnyJobAnEmptyIdAnswersIdleAndAnyIdAnswersUnknown)
{
    const auto idle = jobs.toJson ({});
    // Idle is a valid answer, so it has ok and a message but no jobId. The unknown answer below is
    // a refusal: it repeats the id it was asked for and carries error instead of message.
    EXPECT_EQ (memberNames (idle).joinIntoString (","), "ok,status,running,message,operation,modelGeneration");
    EXPECT_TRUE (static_cast<bool> (idle["ok"]));
    EXPECT_EQ (idle["status"].toString(), "idle");
    EXPECT_FALSE (static_cast<bool> (idle["running"]));
    EXPECT_EQ (idle["message"].toString(), "No LALAL.AI stem separation job has run in this session.");
    EXPECT_EQ (idle["operation"].toString(), "separate_timeline_stem");
    EXPECT_EQ (static_cast<int> (idle["modelGeneration"]), 12);

    const auto unknown = jobs.toJson ("stem-1");
    EXPECT_EQ (memberNames (unknown).joinIntoString (","), "ok,jobId,status,error,operation,modelGeneration");
    EXPECT_FALSE (static_cast<bool> (unknown["ok"]));
    EXPECT_EQ (unknown["jobId"].toString(), "stem-1");
    EXPECT_EQ (unknown["status"].toString(), "unknown");
    EXPECT_EQ (unknown["error"].toString(), "Unknown stem separation jobId");
}

TEST_F (JobsFixture, ARunningJobListsItsMembersInOrderUpToItsLastUpdate)
{
    const auto id = jobs.begin (subject(), "Rendering source WAV for BASS separation...");
    EXPECT_TRUE (id.startsWith ("stem-"));
    // 5 characters for "stem-" plus 32 hexadecimal digits make 37.
    EXPECT_EQ (id.length(), 37);
    EXPECT_TRUE (id.substring (5).containsOnly ("0123456789abcdef"));

    // Both values move after the job began. startedGeneration must stay 12 and startedAtMs 1000,
    // while modelGeneration is read at the time of the query and shows 14.
    generation = 14;
    clock = 1500;
    const auto object = jobs.toJson (id);
    // A running job ends its list at updatedAtMs. The members finishedGeneration, finishedAtMs and
    // error are absent, not present with blank values, so a reader can test for them.
    EXPECT_EQ (memberNames (object).joinIntoString (","),
               "ok,jobId,operation,stem,stemLabel,status,stage,message,running,accepted,started,cancelRequested,"
               "succeeded,cancelled,failed,progress,remoteProgress,importBackTrack,importedTrackCount,"
               "expectedGeneration,audioClipIds,sourceAudioTrackId,sourceAudioTrackName,startTick,endTick,"
               "startedGeneration,modelGeneration,startedAtMs,updatedAtMs");
    EXPECT_EQ (object["stem"].toString(), "bass");
    EXPECT_EQ (object["stemLabel"].toString(), "BASS");
    EXPECT_EQ (object["status"].toString(), "running");
    EXPECT_EQ (object["stage"].toString(), "rendering");
    // The type is checked as well as the value: -1.0 has to stay a double in the JSON, while
    // remoteProgress carries its -1 as an integer.
    EXPECT_TRUE (object["progress"].isDouble());
    EXPECT_DOUBLE_EQ (static_cast<double> (object["progress"]), -1.0);
    EXPECT_EQ (static_cast<int> (object["remoteProgress"]), -1);
    EXPECT_EQ (juce::JSON::toString (object["audioClipIds"], true), "[4, 9]");
    EXPECT_EQ (static_cast<int> (object["sourceAudioTrackId"]), 3);
    EXPECT_EQ (static_cast<int> (object["startedGeneration"]), 12);
    EXPECT_EQ (static_cast<int> (object["modelGeneration"]), 14);
    EXPECT_EQ (static_cast<juce::int64> (object["startedAtMs"]), 1000);
    // An empty id reads the current job too.
    EXPECT_EQ (jobs.toJson ({})["jobId"].toString(), id);
}

TEST_F (JobsFixture, FinishedJobsShowTheirEndAndOnlyAFailureCarriesAnError)
{
    struct Case
    {
        const char* word;
        bool succeeded, cancelled, failed;
    };

    // The end word given to finish decides the three flags. Both "failed" and "rejected" count as
    // failed, so a reader need not know the two words apart to see that the job went wrong.
    for (const auto& c : {Case{"succeeded", true, false, false}, Case{"cancelled", false, true, false},
                          Case{"failed", false, false, true}, Case{"rejected", false, false, true}})
    {
        SCOPED_TRACE (c.word);
        // Each round begins a new job that replaces the finished one of the round before, so
        // nothing carries over between the cases except the two fixture values reset below.
        const auto id = jobs.begin (subject(), "start");
        generation = 20;
        clock = 2000;
        jobs.finish (id, c.word, "the end", 2);
        const auto object = jobs.toJson (id);
        EXPECT_EQ (object["status"].toString(), c.word);
        EXPECT_EQ (object["stage"].toString(), c.word);
        EXPECT_FALSE (static_cast<bool> (object["running"]));
        EXPECT_EQ (static_cast<bool> (object["succeeded"]), c.succeeded);
        EXPECT_EQ (static_cast<bool> (object["cancelled"]), c.cancelled);
        EXPECT_EQ (static_cast<bool> (object["failed"]), c.failed);
        EXPECT_EQ (static_cast<int> (object["importedTrackCount"]), 2);
        EXPECT_EQ (static_cast<int> (object["finishedGeneration"]), 20);
        EXPECT_EQ (static_cast<juce::int64> (object["finishedAtMs"]), 2000);
        // The final text is stored as the message in any case and repeated as error just for
        // failures. Checking hasProperty matters, since reading a missing member would only give a
        // void value.
        EXPECT_EQ (object.hasProperty ("error"), c.failed);

        if (c.failed)
        {
            EXPECT_EQ (object["error"].toString(), "the end");
        }

        // indexOf gives -1 for a missing name. If both were missing the comparison would be -1
        // against 0, so the check still fails.
        EXPECT_EQ (memberNames (object).indexOf ("finishedGeneration"),
                   memberNames (object).indexOf ("updatedAtMs") + 1);
        // Back to the starting values, so that the next round's job begins before its end:
        // generation 12 then 20, clock 1000 then 2000.
        generation = 12;
        clock = 1000;
    }
}

TEST_F (JobsFixture, ARejectedStartIsAFinishedFailedJobAtTheCurrentGeneration)
{
    // No begin comes first: recordRejected makes the job and ends it in one call, so it is stamped
    // as finished with the current values, generation 12 and time 1000.
    const auto id = jobs.recordRejected (subject(), "Enter a LALAL.AI license key before separating BASS.");
    const auto object = jobs.toJson ({});
    EXPECT_EQ (object["jobId"].toString(), id);
    EXPECT_EQ (object["status"].toString(), "rejected");
    EXPECT_EQ (object["stage"].toString(), "rejected");
    EXPECT_EQ (object["message"].toString(), object["error"].toString());
    EXPECT_FALSE (static_cast<bool> (object["running"]));
    // accepted is what sets a refused start apart from a job that began and failed later, as
    // failed is true for both.
    EXPECT_FALSE (static_cast<bool> (object["accepted"]));
    EXPECT_TRUE (static_cast<bool> (object["failed"]));
    EXPECT_EQ (static_cast<int> (object["finishedGeneration"]), 12);
    EXPECT_EQ (static_cast<juce::int64> (object["finishedAtMs"]), 1000);
    EXPECT_FALSE (jobs.isRunning ({}));
}

TEST_F (JobsFixture, ASecondJobReplacesTheFirstAndUpdatesForTheFirstAreDropped)
{
    const auto first = jobs.begin (subject(), "one");
    const auto second = jobs.begin (subject(), "two");
    EXPECT_NE (first, second);
    EXPECT_EQ (jobs.toJson (first)["status"].toString(), "unknown");
    // Late calls from the first job's worker. If they were matched to the current job instead of
    // to their id, the message would turn to "late" and the second job would stop running.
    jobs.update (first, "failed", "failed", "late", 0.5, 50);
    jobs.finish (first, "failed", "late", 0);
    EXPECT_EQ (jobs.toJson ({})["message"].toString(), "two");
    EXPECT_TRUE (jobs.isRunning (second));
    EXPECT_FALSE (jobs.isRunning (first));
    EXPECT_TRUE (jobs.isRunning ({}));
}

TEST_F (JobsFixture, ProgressIsRecordedUnderItsStageWord)
{
    struct Case
    {
        Stage stage;
        const char* word;
    };

    const auto id = jobs.begin (subject(), "start");

    // The last row casts 42, which has no stage word of its own, to show that such a value falls
    // back to "running".
    for (const auto& c : {Case{Stage::checkingMinutes, "checking_minutes"}, Case{Stage::uploading, "uploading"},
                          Case{Stage::startingSplit, "starting_split"}, Case{Stage::polling, "polling"},
                          Case{Stage::downloading, "downloading"}, Case{Stage::deleting, "deleting"},
                          Case{static_cast<Stage> (42), "running"}})
    {
        SCOPED_TRACE (c.word);
        // applyProgress returns the text to show for the job, which here is the report's own
        // message.
        EXPECT_EQ (jobs.applyProgress (id, Progress{c.stage, "LALAL.AI processing BASS: 40%", 0.47, 40}),
                   "LALAL.AI processing BASS: 40%");
        const auto object = jobs.toJson (id);
        EXPECT_EQ (object["stage"].toString(), c.word);
        EXPECT_EQ (object["status"].toString(), "running");
        EXPECT_DOUBLE_EQ (static_cast<double> (object["progress"]), 0.47);
        EXPECT_EQ (static_cast<int> (object["remoteProgress"]), 40);
    }

    // A report without a message gets a general running text, and the cancelling stage changes the
    // status too, where the stages above leave it at "running".
    EXPECT_EQ (jobs.applyProgress (id, Progress{Stage::cancelling, {}, -1.0, -1}),
               "LALAL.AI stem separation is running...");
    EXPECT_EQ (jobs.toJson (id)["status"].toString(), "cancelling");

    jobs.finish (id, "succeeded", "done", 2);
    jobs.applyProgress (id, Progress{Stage::deleting, "late", 1.0, 100});
    EXPECT_EQ (jobs.toJson (id)["status"].toString(), "unknown");
}

TEST_F (JobsFixture, CancellingMarksOnlyARunningJob)
{
    // With no job there is nothing to cancel, and the false result tells the caller so.
    EXPECT_FALSE (jobs.markCancelling());
    const auto id = jobs.begin (subject(), "start");
    clock = 1300;
    EXPECT_TRUE (jobs.markCancelling());
    const auto object = jobs.toJson (id);
    EXPECT_EQ (object["status"].toString(), "cancelling");
    EXPECT_EQ (object["stage"].toString(), "cancelling");
    EXPECT_EQ (object["message"].toString(), "Cancelling LALAL.AI separation...");
    EXPECT_TRUE (static_cast<bool> (object["cancelRequested"]));
    // A cancel is only a request: the job goes on running until finish is called, so the worker
    // still has time to stop.
    EXPECT_TRUE (static_cast<bool> (object["running"]));
    EXPECT_EQ (static_cast<juce::int64> (object["updatedAtMs"]), 1300);

    // A progress report the worker posted before it saw the cancel keeps the job cancelling.
    EXPECT_EQ (jobs.applyProgress (id, Progress{Stage::polling, "LALAL.AI processing BASS: 40%", 0.47, 40}),
               "Cancelling LALAL.AI separation...");
    EXPECT_EQ (jobs.toJson (id)["stage"].toString(), "cancelling");
    EXPECT_EQ (jobs.toJson (id)["status"].toString(), "cancelling");

    jobs.finish (id, "cancelled", "LALAL.AI separation cancelled.", 0);
    // The finished job is still the current one, yet it can no longer be marked, so its
    // "cancelled" end is not turned back into "cancelling".
    EXPECT_FALSE (jobs.markCancelling());
}
