/*
 * Runs separation jobs against the scripted fake and checks what was asked, in which order, what
 * was reported and what was cleaned up. `SeparationBench` scripts the steps up to the split; a
 * test adds the check reply and its own deviations, calls `separate()`, and compares the result
 * with the recorded requests, waits and progress. Waits are noted instead of slept except in the
 * cancel test, and the timeout test replaces HTTP by answers from memory. The recurring rule is
 * that a job that fails or is cancelled after the upload gave a source id ends with a delete
 * request, while a successful one leaves the source in place.
 */
#include "runtime/stems/LalalAiStemSeparationService.h"
#include "tests/runtime/stems/FakeStemService.h"

#include <gtest/gtest.h>

#include <future>

using Service = qo::runtime::LalalAiStemSeparationService;
using qo::runtime::test::FakeStemService;
using qo::runtime::test::ScriptedAnswer;

namespace stem_job_test
{
/** A fake service with a whole separation scripted, a source file and a download folder. */
struct SeparationBench
{
    // The check path is left without a script, so a test that gets as far as polling has to supply
    // one or the fake answers 404.
    SeparationBench()
    {
        // `getNonexistentChildFile` only picks a free name; the folder has to exist before the
        // source can be written into it.
        folder.createDirectory();
        source.replaceWithText ("RIFF source");
        fake.script ("/api/v1/limits/minutes_left/", {200, R"({"minutes_left": 10})"});
        fake.script ("/api/v1/upload/", {200, R"({"status": "success", "id": "s1", "duration": 30})"});
        fake.script ("/api/v1/split/stem_separator/", {200, R"({"task_id": "t1"})"});
        fake.script ("/api/v1/delete/", {200, "{}"});
        fake.script ("/api/v1/cancel/", {200, "{}"});
        request.apiBaseUrl = fake.url ("/api/v1");
        // The blanks around the key are deliberate input: the first test expects the header to
        // carry `key-1` without them.
        request.key = " key-1 ";
        request.sourceFile = source;
        // Not created here, so the downloads can only succeed if the job makes the folder itself.
        request.downloadFolder = folder.getChildFile ("stems");
        request.stem = "vocals";
        request.stemLabel = "VOCAL";
        // Stands in for sleeping: it notes the requested length and returns at once, with false
        // when the job has been cancelled. This lets polling tests finish quickly and assert the
        // exact intervals.
        service.setWait (
            [this] (const std::atomic<bool>& cancelled, int milliseconds)
            {
                waits.push_back (milliseconds);
                return ! cancelled.load();
            });
    }

    ~SeparationBench() { folder.deleteRecursively(); }

    // Wraps `entry`, which is raw JSON, under the task id `t1` that the scripted split reply hands
    // out. An entry under another id would count as a missing task.
    static std::string check (const char* entry) { return std::string (R"({"result": {"t1": )") + entry + "}}"; }

    // Builds one track entry whose address points at the fake itself, whose port is known only at
    // run time. The arguments are inserted without escaping, so they must not contain quotes or
    // backslashes.
    std::string track (const char* type, const char* label, const char* file) const
    {
        return std::string (R"({"type": ")") + type + R"(", "label": ")" + label + R"(", "url": ")" +
               fake.url (juce::String ("/files/") + file).toStdString() + "\"}";
    }

    // Blocks until the job ends. `reports` is filled on the calling thread's job without a lock,
    // so read it only after this has returned.
    Service::Result separate()
    {
        return service.separate (request, [this] (const Service::Progress& p) { reports.push_back (p); });
    }

    // Lists API calls and file downloads together in order of arrival, which lets a test compare
    // the job's whole conversation as one string.
    juce::StringArray paths() const
    {
        juce::StringArray list;

        for (const auto& r : fake.requests())
            list.add (juce::String (r.path));

        return list;
    }

    // The order of these members matters: `source` is initialised from `folder`, and `service` is
    // declared after `fake` so that it is destroyed while the fake still runs.
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("stem-job", {}, false);
    juce::File source = folder.getChildFile ("source.wav");
    FakeStemService fake;
    Service service;
    Service::Request request;
    std::vector<int> waits;
    std::vector<Service::Progress> reports;
};
} // namespace stem_job_test

using stem_job_test::SeparationBench;

TEST (LalalAiStemSeparationJob, AWholeSeparationAsksInOrderReportsProgressAndDownloadsEveryTrack)
{
    SeparationBench bench;
    // Two answers in turn make the job poll twice: 40 % first, then success. Both tracks carry the
    // label "Vocals" to provoke a clash of file names.
    bench.fake.scriptInTurn ("/api/v1/check/",
                             {{200, SeparationBench::check (R"({"status": "progress", "progress": 40})")},
                              {200, SeparationBench::check ((R"({"status": "success", "result": {"tracks": [)" +
                                                             bench.track ("stem", "Vocals", "v.wav") + ", " +
                                                             bench.track ("back", "Vocals", "b.wav") + "]}}")
                                                                .c_str())}});
    bench.fake.script ("/files/v.wav", {200, std::string (5000, 'v'), "audio/wav"});
    bench.fake.script ("/files/b.wav", {200, std::string (7000, 'b'), "audio/wav"});

    const auto result = bench.separate();
    ASSERT_TRUE (result.success) << result.error;
    EXPECT_EQ (result.sourceId, "s1");
    EXPECT_EQ (result.taskId, "t1");
    EXPECT_EQ (result.minutesLeft, 10.0);
    EXPECT_EQ (result.durationSeconds, 30);
    ASSERT_EQ (result.tracks.size(), 2u);
    // The first track takes the plain name and the second, with the same label, gets "(2)" rather
    // than overwriting it.
    EXPECT_EQ (result.tracks[0].file.getFileName(), "lalal-Vocals.wav");
    EXPECT_EQ (result.tracks[1].file.getFileName(), "lalal-Vocals(2).wav");
    EXPECT_EQ (result.tracks[0].file.getSize(), 5000);
    EXPECT_EQ (result.tracks[1].file.getSize(), 7000);

    // The source stays at the service: the caller deletes it after its import.
    EXPECT_EQ (bench.paths().joinIntoString (" "),
               "/api/v1/limits/minutes_left/ /api/v1/upload/ /api/v1/split/stem_separator/ /api/v1/check/ "
               "/api/v1/check/ /files/v.wav /files/b.wav");
    const auto requests = bench.fake.requests();
    EXPECT_EQ (requests[0].body, "{}");

    // The first five requests are minutes, upload, split and two checks. The two file downloads
    // after them are not examined for the key.
    for (std::size_t index = 0; index < 5; ++index)
        EXPECT_EQ (requests[index].headerValues ("X-License-Key"), std::vector<std::string>{"key-1"});

    const auto split = requests[2].json();
    EXPECT_EQ (split["source_id"].toString(), "s1");
    // Comparing the serialised text also fixes the order of the properties and shows that no
    // `splitter` is sent for vocals.
    EXPECT_EQ (juce::JSON::toString (split["presets"], true),
               R"({"stem": "vocals", "encoder_format": "wav", "extraction_level": "deep_extraction"})");
    const auto key = split["idempotency_key"].toString();
    EXPECT_EQ (key.length(), 32);
    EXPECT_TRUE (key.containsOnly ("0123456789abcdef")) << key;
    EXPECT_EQ (juce::JSON::toString (requests[3].json(), true), R"({"task_ids": ["t1"]})");

    juce::StringArray progress;

    for (const auto& report : bench.reports)
        progress.add (juce::String (report.fraction, 2) + " " + report.text);

    // The figures follow the job's phases. Polling at 40 % gives 0.47, which fits 0.25 + 0.55 *
    // 0.4, and the timeout test's full progress gives 0.8 by the same sum. From 0.84 on, the two
    // tracks add 0.06 apiece.
    EXPECT_EQ (progress.joinIntoString ("|"), "0.05 Checking LALAL.AI minutes...|"
                                              "0.12 Uploading source WAV to LALAL.AI...|"
                                              "0.20 Starting LALAL.AI stem separation...|"
                                              "0.47 LALAL.AI processing VOCAL: 40%|"
                                              "0.84 Downloading separated LALAL.AI tracks...|"
                                              "0.90 Downloaded 1 / 2 LALAL.AI tracks|"
                                              "0.96 Downloaded 2 / 2 LALAL.AI tracks");
    EXPECT_EQ (bench.reports[3].percent, 40);
    EXPECT_EQ (bench.reports[3].stage, Service::Stage::polling);
    // A wait follows a check that left the task unfinished; the second check succeeded, so there
    // is just one.
    EXPECT_EQ (bench.waits, std::vector<int>{2600});
}

// Runs one job per stem and inspects the split request. The capitalised "Strings" is expected not
// to ask for the splitter, so the comparison is case-sensitive.
TEST (LalalAiStemSeparationJob, OnlyThePhoenixStemsAskForItsSplitterAndEveryRunHasItsOwnKey)
{
    struct Case
    {
        const char* stem;
        bool phoenix;
    };

    juce::StringArray keys;

    for (const auto& c : {Case{"strings", true}, Case{"synthesizer", true}, Case{"wind", true}, Case{"vocals", false},
                          Case{"Strings", false}})
    {
        SeparationBench bench;
        // A task the service reports as cancelled ends the job at its first check, which keeps
        // these runs short. The result reads the same as for a local cancel.
        bench.fake.script ("/api/v1/check/", {200, SeparationBench::check (R"({"status": "cancelled"})")});
        bench.request.stem = c.stem;
        const auto result = bench.separate();
        EXPECT_TRUE (result.cancelled);
        EXPECT_EQ (result.error, "LALAL.AI separation cancelled.");
        // Index 2 is the split request, after minutes and upload.
        const auto split = bench.fake.requests()[2].json();
        EXPECT_EQ (split["presets"]["splitter"].toString(), c.phoenix ? "phoenix" : "") << c.stem;
        // A missing property also reads as an empty string, so the line above cannot tell absent
        // from empty; this one can.
        EXPECT_EQ (split["presets"].getDynamicObject()->hasProperty ("splitter"), c.phoenix) << c.stem;
        // Repeated keys are not added, so the final count of five holds only if the five runs used
        // five different keys.
        keys.addIfNotAlreadyThere (split["idempotency_key"].toString());
        EXPECT_EQ (bench.paths()[bench.paths().size() - 1], "/api/v1/delete/");
    }

    EXPECT_EQ (keys.size(), 5);
}

// Tries both sides of the limit: 0.5 minutes is 30 seconds, so an upload of 30 seconds is just
// covered and one of 31 is not.
TEST (LalalAiStemSeparationJob, TheMinutesLeftMustCoverTheUploadedDuration)
{
    for (const auto duration : {30, 31})
    {
        SeparationBench bench;
        bench.fake.script ("/api/v1/limits/minutes_left/", {200, R"({"minutes_left": 0.5})"});
        bench.fake.script ("/api/v1/upload/", {200, R"({"id": "s1", "duration": )" + std::to_string (duration) + "}"});
        // Lets the covered run stop right after its first check; only its reaching the split
        // matters here.
        bench.fake.script ("/api/v1/check/", {200, SeparationBench::check (R"({"status": "cancelled"})")});
        const auto result = bench.separate();

        if (duration == 30)
        {
            EXPECT_TRUE (bench.paths().contains ("/api/v1/split/stem_separator/"));
            continue;
        }

        EXPECT_TRUE (result.insufficientMinutes);
        EXPECT_EQ (result.error, "LALAL.AI minutes left are not enough for this selection.");
        // The duration comes from the upload's reply, so the shortage shows only after uploading.
        // The job then skips the split but still has a source to delete.
        EXPECT_EQ (bench.paths().joinIntoString (" "), "/api/v1/limits/minutes_left/ /api/v1/upload/ /api/v1/delete/");
        EXPECT_EQ (bench.fake.requests()[2].json()["source_id"].toString(), "s1");
    }
}

TEST (LalalAiStemSeparationJob, ATaskThatNeverEndsIsGivenUpAfter720ChecksAndARateLimitCountsAsOne)
{
    // 725 requests: answered in memory, as the fake would answer them, since each HTTP request
    // costs the transport's polling interval.
    SeparationBench bench;
    juce::StringArray paths;
    auto checks = 0;
    bench.service.setTransport (
        [&] (const juce::String& url, const juce::MemoryBlock*, const juce::String&)
        {
            const auto path =
                url.fromFirstOccurrenceOf ("127.0.0.1", false, false).fromFirstOccurrenceOf ("/", true, false);
            paths.add (path);

            if (path == "/api/v1/limits/minutes_left/")
                return Service::Answer{true, 200, R"({"minutes_left": 10})"};
            if (path == "/api/v1/upload/")
                return Service::Answer{true, 200, R"({"status": "success", "id": "s1", "duration": 30})"};
            if (path == "/api/v1/split/stem_separator/")
                return Service::Answer{true, 200, R"({"task_id": "t1"})"};
            // The first check is rate limited and the later ones report progress without end, so
            // only the job's own limit on checks can stop it.
            if (path == "/api/v1/check/")
                return ++checks == 1
                           ? Service::Answer{true, 429, {}}
                           : Service::Answer{true, 200,
                                             SeparationBench::check (R"({"status": "progress", "progress": 140})")};
            return Service::Answer{true, 200, "{}"};
        });

    const auto result = bench.separate();
    EXPECT_EQ (result.error, "LALAL.AI task timed out.");
    // Giving up sends a cancel to the service, yet the result must not look like a cancel by the
    // user.
    EXPECT_FALSE (result.cancelled);
    // One wait per check. The rate-limited one is followed by 5200 ms, twice the usual 2600, and
    // the other 719 by 2600. Really slept, that would be 5.2 + 719 * 2.6 = 1874.6 seconds, about
    // 31 minutes.
    ASSERT_EQ (bench.waits.size(), 720u);
    EXPECT_EQ (bench.waits.front(), 5200);
    EXPECT_EQ (std::count (bench.waits.begin(), bench.waits.end(), 2600), 719);

    // Minutes, upload and split come first, then the 720 checks, then cancel and delete, which
    // makes 725.
    EXPECT_EQ (paths.size(), 3 + 720 + 2);
    EXPECT_EQ (paths[paths.size() - 2], "/api/v1/cancel/");
    EXPECT_EQ (paths[paths.size() - 1], "/api/v1/delete/");
    // Shows that the replaced transport carried the whole job and nothing went over HTTP.
    EXPECT_TRUE (bench.fake.requests().empty());
    // 140 % is reported as it came and drawn as whole.
    EXPECT_EQ (bench.reports[4].percent, 140);
    // 0.8 is where polling ends on the bar, below the 0.84 at which downloading starts, so an
    // excessive percentage cannot make the bar run backwards later.
    EXPECT_DOUBLE_EQ (bench.reports[4].fraction, 0.8);
}

// Cancels from another thread while the task is still in progress, and expects the task to be
// cancelled before its source is deleted, in the requests and in the reported stages alike.
TEST (LalalAiStemSeparationJob, ACancelDuringAWaitCancelsTheTaskAndDeletesTheSource)
{
    SeparationBench bench;
    bench.service.setWait ({}); // the real waits
    bench.fake.script ("/api/v1/check/", {200, SeparationBench::check (R"({"status": "progress", "progress": 10})")});

    // `separate()` blocks, so it runs on its own thread and leaves this one free to cancel.
    auto running = std::async (std::launch::async, [&] { return bench.separate(); });
    // The fourth request is the first check. It is recorded before its reply is sent, so the
    // cancel may land while the reply is under way or during the wait after it; the expected
    // outcome is the same.
    ASSERT_TRUE (bench.fake.waitForRequests (4));
    bench.service.requestCancel();
    ASSERT_EQ (running.wait_for (std::chrono::seconds (30)), std::future_status::ready);
    // `get()` also synchronises with the job's thread, after which `reports` can be read without a
    // lock.
    const auto result = running.get();

    EXPECT_TRUE (result.cancelled);
    EXPECT_EQ (result.error, "LALAL.AI separation cancelled.");
    const auto paths = bench.paths();
    EXPECT_EQ (paths[paths.size() - 2], "/api/v1/cancel/");
    EXPECT_EQ (paths[paths.size() - 1], "/api/v1/delete/");
    EXPECT_EQ (bench.reports[bench.reports.size() - 2].stage, Service::Stage::cancelling);
    EXPECT_EQ (bench.reports.back().stage, Service::Stage::deleting);
}

// One row per failure. `arrange` changes a fresh bench, and `paths` is the complete list of
// requests, so a row also proves which steps were not taken and whether a delete followed.
TEST (LalalAiStemSeparationJob, FailuresSayWhatWentWrongAndCleanUpWhatWasUploaded)
{
    struct Case
    {
        const char* name;
        std::function<void (SeparationBench&)> arrange;
        const char* error;
        const char* paths;
        std::function<bool (const Service::Result&)> flags;
    };

    // For failures that belong to no special class: a caller must not be told of a rate limit, a
    // shortage of minutes, an undetected stem or a cancel.
    const auto none = [] (const Service::Result& r)
    { return ! r.rateLimited && ! r.insufficientMinutes && ! r.notDetected && ! r.cancelled; };
    const auto minutes = "/api/v1/limits/minutes_left/";
    const auto throughUpload = "/api/v1/limits/minutes_left/ /api/v1/upload/";
    // A failure at the check deletes the source but sends no cancel, unlike the timeout and the
    // user's cancel.
    const auto throughCheck =
        "/api/v1/limits/minutes_left/ /api/v1/upload/ /api/v1/split/stem_separator/ /api/v1/check/ /api/v1/delete/";

    // The first two rows expect an empty list of paths: a blank key or a missing source is noticed
    // before anything is sent.
    const std::vector<Case> cases{
        {"blank key", [] (SeparationBench& b) { b.request.key = " \r\n "; }, "Enter a LALAL.AI license key first.", "",
         none},
        {"no source", [] (SeparationBench& b) { b.request.sourceFile = b.folder.getChildFile ("gone.wav"); },
         "Stem source WAV is not available.", "", none},
        {"empty 500 on minutes",
         [] (SeparationBench& b) {
             // The message names minutes but the service said nothing, so `none` demands that it
             // is not classed as a shortage of minutes.
             b.fake.script ("/api/v1/limits/minutes_left/", {500, ""});
         },
         "Could not check LALAL.AI minutes.", minutes, none},
        {"no minutes",
         [] (SeparationBench& b) {
             b.fake.script ("/api/v1/limits/minutes_left/", {200, R"({"minutes_left": 0})"});
         },
         "No LALAL.AI processing minutes left.", minutes,
         [] (const Service::Result& r) { return r.insufficientMinutes; }},
        {"empty 429 on upload",
         [] (SeparationBench& b) {
             // A 429 ends the job here, whereas during polling it only lengthens the wait. No
             // source id was received, so there is nothing to delete.
             b.fake.script ("/api/v1/upload/", {429, ""});
         },
         "LALAL.AI rate limit reached. Try again in a moment.", throughUpload,
         [] (const Service::Result& r) { return r.rateLimited && r.statusCode == 429; }},
        {"upload detail list",
         [] (SeparationBench& b) {
             // The entry with an empty `msg` is dropped and the plain string is taken as it is,
             // which leaves "a; b".
             b.fake.script ("/api/v1/upload/", {422, R"({"detail": [{"msg": "a"}, {"msg": ""}, "b"]})"});
         },
         "a; b", throughUpload, none},
        {"no source id",
         [] (SeparationBench& b) {
             b.fake.script ("/api/v1/upload/", {200, R"({"duration": 3})"});
         },
         "LALAL.AI upload did not return a source id.", throughUpload, none},
        {"split refused",
         [] (SeparationBench& b) {
             // The upload had succeeded, so the result keeps its source id and the delete follows
             // even though no task was started.
             b.fake.script ("/api/v1/split/stem_separator/", {400, R"({"detail": "Bad preset"})"});
         },
         "Bad preset", "/api/v1/limits/minutes_left/ /api/v1/upload/ /api/v1/split/stem_separator/ /api/v1/delete/",
         [] (const Service::Result& r) { return r.sourceId == "s1" && r.statusCode == 400; }},
        {"task missing",
         [] (SeparationBench& b) {
             // A reply without the task's entry ends the job at once instead of being polled
             // again.
             b.fake.script ("/api/v1/check/", {200, R"({"result": {}})"});
         },
         "LALAL.AI check response did not include this task.", throughCheck, none},
        {"server error",
         [] (SeparationBench& b) {
             b.fake.script ("/api/v1/check/", {200, SeparationBench::check (R"({"status": "server_error"})")});
         },
         "LALAL.AI server error.", throughCheck, none},
        {"not detected",
         [] (SeparationBench& b)
         {
             // The code decides the class and the detail supplies the message, so "Nope" is still
             // reported as not detected.
             b.fake.script (
                 "/api/v1/check/",
                 {200, SeparationBench::check (
                           R"({"status": "error", "error": {"code": "inference_error", "detail": "Nope"}})")});
         },
         "Nope", throughCheck, [] (const Service::Result& r) { return r.notDetected; }},
        {"unknown status",
         [] (SeparationBench& b) {
             b.fake.script ("/api/v1/check/", {200, SeparationBench::check (R"({"status": "odd"})")});
         },
         "LALAL.AI returned unknown task status: odd", throughCheck, none},
        {"no stem track",
         [] (SeparationBench& b)
         {
             // The task succeeded, but without a track of type "stem". That counts as not
             // detected, nothing is downloaded, and the message takes its name from `stemLabel`.
             b.fake.script ("/api/v1/check/",
                            {200, SeparationBench::check ((R"({"status": "success", "result": {"tracks": [)" +
                                                           b.track ("back", "Back", "b.wav") + "]}}")
                                                              .c_str())});
         },
         "LALAL.AI did not detect VOCAL in this audio.", throughCheck,
         [] (const Service::Result& r) { return r.notDetected; }},
        {"cut download",
         [] (SeparationBench& b)
         {
             b.fake.script ("/api/v1/check/",
                            {200, SeparationBench::check ((R"({"status": "success", "result": {"tracks": [)" +
                                                           b.track ("stem", "Vocals", "v.wav") + "]}}")
                                                              .c_str())});
             // 600 of 1000 announced bytes arrive, so the job has to notice the shortfall rather
             // than keep a partial file.
             b.fake.script ("/files/v.wav", ScriptedAnswer::truncated (std::string (600, 'v'), 1000));
         },
         "LALAL.AI download ended before the whole file was read.",
         "/api/v1/limits/minutes_left/ /api/v1/upload/ /api/v1/split/stem_separator/ /api/v1/check/ /files/v.wav "
         "/api/v1/delete/",
         none},
        // The tracks together may take eight times the source and a megabyte: the second
        // track passes that, and what was downloaded is handed back for deletion.
        {"downloads past the limit",
         [] (SeparationBench& b)
         {
             b.fake.script ("/api/v1/check/",
                            {200, SeparationBench::check ((R"({"status": "success", "result": {"tracks": [)" +
                                                           b.track ("stem", "Vocals", "v.wav") + ", " +
                                                           b.track ("back", "Back", "b.wav") + "]}}")
                                                              .c_str())});
             // The source is 11 bytes long, which makes the limit an even number. Half of it plus
             // half and one byte is therefore exactly one byte too many, while either track alone
             // would fit.
             const auto half = static_cast<std::size_t> (Service::maximumDownloadBytes (b.source.getSize()) / 2);
             b.fake.script ("/files/v.wav", {200, std::string (half, 'v'), "audio/wav"});
             b.fake.script ("/files/b.wav", {200, std::string (half + 1, 'b'), "audio/wav"});
         },
         "LALAL.AI download is larger than the separated audio can be.",
         "/api/v1/limits/minutes_left/ /api/v1/upload/ /api/v1/split/stem_separator/ /api/v1/check/ /files/v.wav "
         "/files/b.wav /api/v1/delete/",
         [] (const Service::Result& r)
         { return r.tracks.size() == 1 && r.tracks[0].file.existsAsFile() && ! r.cancelled; }},
    };

    for (const auto& c : cases)
    {
        // A new bench per row gives it its own server, folder and record, so requests of one row
        // cannot appear in another.
        SeparationBench bench;
        // Runs after the bench's constructor, so a script set here replaces the default for its
        // path.
        c.arrange (bench);
        const auto result = bench.separate();
        EXPECT_FALSE (result.success) << c.name;
        EXPECT_EQ (result.error, c.error) << c.name;
        EXPECT_EQ (bench.paths().joinIntoString (" "), c.paths) << c.name;
        EXPECT_TRUE (c.flags (result)) << c.name;
    }
}

// Differs from the "no stem track" failure above: the stem is listed, only its address is missing.
// That is enough to count as detected, so the job skips this entry and fetches the other one.
TEST (LalalAiStemSeparationJob, ASuccessWhoseStemHasNoAddressDownloadsTheRestAndSucceeds)
{
    SeparationBench bench;
    bench.fake.script (
        "/api/v1/check/",
        {200, SeparationBench::check (
                  (R"({"status": "success", "result": {"tracks": [{"type": "stem", "label": "Vocals"}, )" +
                   bench.track ("back", "", "b.wav") + "]}}")
                      .c_str())});
    bench.fake.script ("/files/b.wav", {200, "back", "audio/wav"});

    const auto result = bench.separate();
    ASSERT_TRUE (result.success) << result.error;
    ASSERT_EQ (result.tracks.size(), 1u);
    // The label is empty, so the file is named after the track's type.
    EXPECT_EQ (result.tracks[0].file.getFileName(), "lalal-back.wav");
}
