/*
 * Drives a real service object against a scripted fake server, checking what goes out on the wire
 * as well as what comes back. Each test scripts answers by path, calls the service with addresses
 * from the fake, and then checks the replies and the requests the fake recorded. Failures come
 * back as data, in the reply or in an error string, so their wording is checked too. The cancel
 * tests put the blocking call on a second thread and wait until the fake has seen the request
 * before they end it.
 */
#include "runtime/stems/LalalAiStemSeparationService.h"
#include "tests/runtime/stems/FakeStemService.h"

#include <gtest/gtest.h>

#include <future>

using Service = qo::runtime::LalalAiStemSeparationService;
using qo::runtime::test::FakeStemService;
using qo::runtime::test::ScriptedAnswer;

namespace stem_requests_test
{
juce::var object (const char* json)
{
    return juce::JSON::parse (json);
}

/** A scratch folder of the test's own. */
struct Scratch
{
    Scratch() { folder.createDirectory(); }
    ~Scratch() { folder.deleteRecursively(); }

    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("stem-requests", {}, false);
};

// Makes test data in which a lost, repeated or shifted stretch shows up. The index / 251 term
// keeps the bytes from repeating every 256: index 0 gives 0, but index 256 gives (1792 + 1) & 0xff
// = 1. Bytes that text handling might alter occur too, such as 10 at index 38 (266 & 0xff) and 13
// at index 75 (525 & 0xff).
std::string patterned (std::size_t size)
{
    std::string bytes (size, '\0');

    for (std::size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<char> ((index * 7 + index / 251) & 0xff);

    return bytes;
}
} // namespace stem_requests_test

TEST (LalalAiStemSeparationServiceRequests, AJsonPostCarriesItsBodyTheTrimmedKeyAndOneContentType)
{
    FakeStemService fake;
    fake.script ("/api/v1/minutes_left/", {200, R"({"minutes_left": 12.5})"});
    Service service;

    // A base with trailing slashes asks the same address as one without.
    for (const auto* base : {"/api/v1", "/api/v1///"})
    {
        const auto reply =
            service.postJson (fake.url (base), "/minutes_left/", juce::var (new juce::DynamicObject()), "  k-1 ");
        EXPECT_FALSE (reply.connectionFailed);
        EXPECT_EQ (reply.statusCode, 200);
        EXPECT_EQ (static_cast<double> (reply.json["minutes_left"]), 12.5);
        EXPECT_EQ (reply.error, "");
    }

    // A key with a line break in it stays one header.
    service.postJson (fake.url ("/api/v1"), "/minutes_left/", juce::var (new juce::DynamicObject()),
                      "k-2\r\nX-Injected: 1\n");

    const auto requests = fake.requests();
    ASSERT_EQ (requests.size(), 3u);

    for (const auto& request : requests)
    {
        EXPECT_EQ (request.method, "POST");
        EXPECT_EQ (request.path, "/api/v1/minutes_left/");
        EXPECT_EQ (request.headerValues ("Content-Type"), std::vector<std::string>{"application/json"});
        EXPECT_EQ (request.headerValues ("Accept"), std::vector<std::string>{"application/json"});
        EXPECT_EQ (request.body, "{}");
        EXPECT_TRUE (request.headerValues ("X-Injected").empty());
    }

    EXPECT_EQ (requests[0].headerValues ("X-License-Key"), std::vector<std::string>{"k-1"});
    // Only the line breaks are dropped: the text on either side is joined, so the would-be second
    // header ends up as part of the key's value.
    EXPECT_EQ (requests[2].headerValues ("X-License-Key"), std::vector<std::string>{"k-2X-Injected: 1"});
}

TEST (LalalAiStemSeparationServiceRequests, TheUploadSendsTheFileAsItIsUnderASafeName)
{
    FakeStemService fake;
    fake.script ("/api/v1/upload/", {200, R"({"status":"success","id":"s1","duration":30})"});
    stem_requests_test::Scratch scratch;
    const auto bytes = stem_requests_test::patterned (300000);
    // The double quotes in the name matter: sent unchanged, they would end the quoted filename in
    // Content-Disposition early. Each one becomes an underscore in the header.
    const auto source = scratch.folder.getChildFile ("take \"1\".wav");
    ASSERT_TRUE (source.replaceWithData (bytes.data(), bytes.size()));
    Service service;

    const auto reply = service.uploadSource (fake.url ("/api/v1/"), "/upload/", source, " key ");
    EXPECT_EQ (reply.statusCode, 200);
    EXPECT_EQ (reply.json["id"].toString(), "s1");

    const auto requests = fake.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].headerValues ("Content-Type"), std::vector<std::string>{"application/octet-stream"});
    EXPECT_EQ (requests[0].headerValues ("Content-Disposition"),
               std::vector<std::string>{"attachment; filename=\"take _1_.wav\""});
    EXPECT_EQ (requests[0].headerValues ("X-License-Key"), std::vector<std::string>{"key"});
    // A plain bool comparison keeps a failure from printing both 300000-byte strings.
    EXPECT_TRUE (requests[0].body == bytes) << "the bytes arrived changed";

    // An unreadable source sends nothing.
    const auto missing =
        service.uploadSource (fake.url ("/api/v1"), "/upload/", scratch.folder.getChildFile ("gone.wav"), "k");
    EXPECT_EQ (missing.error, "Could not read the temporary WAV for upload.");
    EXPECT_FALSE (missing.connectionFailed);
    // Still the one request from the good upload, so the missing file was noticed before anything
    // was sent.
    EXPECT_EQ (fake.requests().size(), 1u);
}

TEST (LalalAiStemSeparationServiceRequests, RepliesThatAreNotUsableSayWhy)
{
    FakeStemService fake;
    fake.script ("/api/v1/split/", {200, "not json"});
    fake.script ("/api/v1/upload/", {200, "<html>"});
    fake.script ("/api/v1/check/", ScriptedAnswer::redirectTo (fake.url ("/elsewhere/").toStdString()));
    stem_requests_test::Scratch scratch;
    const auto source = scratch.folder.getChildFile ("a.wav");
    // Four bytes are enough: the upload gets as far as the server's reply, so the content is not
    // first checked for being a full WAV.
    ASSERT_TRUE (source.replaceWithText ("RIFF"));
    Service service;

    const auto unreadable = service.postJson (fake.url ("/api/v1"), "/split/", stem_requests_test::object ("{}"), "k");
    EXPECT_TRUE (unreadable.error.startsWith ("LALAL.AI returned unreadable JSON: ")) << unreadable.error;
    // On a parse failure json is void but body keeps the raw text, so callers must look at error
    // before reading json.
    EXPECT_TRUE (unreadable.json.isVoid());
    EXPECT_EQ (unreadable.body, "not json");

    const auto upload = service.uploadSource (fake.url ("/api/v1"), "/upload/", source, "k");
    EXPECT_TRUE (upload.error.startsWith ("LALAL.AI returned unreadable upload JSON: ")) << upload.error;

    // A redirect answering a POST is not followed: the key would go with it.
    const auto redirected = service.postJson (fake.url ("/api/v1"), "/check/", stem_requests_test::object ("{}"), "k");
    EXPECT_EQ (redirected.statusCode, 307);

    for (const auto& request : fake.requests())
        EXPECT_NE (request.path, "/elsewhere/");

    // Nobody listening (port 1 is never served here); and an address the service may not be reached at.
    const auto unreachable =
        service.postJson ("http://127.0.0.1:1/api/v1", "/check/", stem_requests_test::object ("{}"), "k");
    EXPECT_TRUE (unreachable.connectionFailed);
    EXPECT_EQ (unreachable.error, "Could not connect to LALAL.AI.");
    const auto refused = service.postJson ("http://10.0.0.2/api/v1", "/check/", stem_requests_test::object ("{}"), "k");
    EXPECT_TRUE (refused.connectionFailed);
    const auto uploadRefused = service.uploadSource ("http://10.0.0.2/api/v1", "/upload/", source, "k");
    EXPECT_EQ (uploadRefused.error, "Could not upload audio to LALAL.AI.");
}

// Runs one good download and then eight failing ones. The rule for callers is that a false return
// leaves no file at the target and puts the reason in error, so a partial track can't be mistaken
// for a finished one.
TEST (LalalAiStemSeparationServiceRequests, ADownloadIsWholeOrLeavesNoFile)
{
    FakeStemService fake;
    const auto track = stem_requests_test::patterned (200000);
    fake.script ("/files/vocals.wav", {200, track, "audio/wav"});
    // Announces 1000 bytes but delivers 600, so the connection ends with 400 still owed.
    fake.script ("/files/cut.wav", ScriptedAnswer::truncated (std::string (600, 'x'), 1000));
    fake.script ("/files/missing.wav", {404, "{}"});
    fake.script ("/files/empty.wav", {200, "", "audio/wav"});
    fake.script ("/files/long.wav", {200, stem_requests_test::patterned (300001), "audio/wav"});
    fake.script ("/files/endless.wav", ScriptedAnswer::unannounced (stem_requests_test::patterned (300001)));
    const juce::int64 limit = 300000;
    stem_requests_test::Scratch scratch;
    const auto secret = scratch.folder.getChildFile ("secret.txt");
    ASSERT_TRUE (secret.replaceWithText ("a local file"));
    Service service;

    const auto target = scratch.folder.getChildFile ("out.wav");
    juce::String error;
    ASSERT_TRUE (service.downloadTrack (fake.url ("/files/vocals.wav"), target, limit, error)) << error;
    juce::MemoryBlock got;
    ASSERT_TRUE (target.loadFileAsData (got));
    // The size is compared first so that memcmp does not read past the end of a shorter result.
    EXPECT_TRUE (got.getSize() == track.size() && std::memcmp (got.getData(), track.data(), track.size()) == 0);

    struct Case
    {
        juce::String url;
        const char* error;
    };

    for (const auto& c :
         {Case{fake.url ("/files/cut.wav"), "LALAL.AI download ended before the whole file was read."},
          Case{fake.url ("/files/missing.wav"), "LALAL.AI download failed with HTTP 404."},
          Case{fake.url ("/files/empty.wav"), "LALAL.AI download was empty."},
          // One byte past the limit, whether the length is announced or not.
          Case{fake.url ("/files/long.wav"), "LALAL.AI download is larger than the separated audio can be."},
          Case{fake.url ("/files/endless.wav"), "LALAL.AI download is larger than the separated audio can be."},
          Case{"http://127.0.0.1:1/x.wav", "Could not connect to LALAL.AI download."},
          Case{"file://" + secret.getFullPathName(), "LALAL.AI returned a download address that is not allowed."},
          Case{"http://10.0.0.2/x.wav", "LALAL.AI returned a download address that is not allowed."}})
    {
        // Each case reuses this name, so every one of them has to leave the path free for the
        // next.
        const auto file = scratch.folder.getChildFile ("failed.wav");
        EXPECT_FALSE (service.downloadTrack (c.url, file, limit, error)) << c.url;
        EXPECT_EQ (error, c.error) << c.url;
        EXPECT_FALSE (file.exists()) << c.url;
    }
}

TEST (LalalAiStemSeparationServiceRequests, ACancelEndsTheRequestInFlightAndAbandonRefusesTheNext)
{
    FakeStemService fake;
    fake.script ("/api/v1/check/", ScriptedAnswer::held());
    fake.script ("/api/v1/cancel/", {200, "{}"});
    Service service;

    // postJson blocks until the request ends, so it runs on its own thread. The future is declared
    // after fake and service and is therefore destroyed first; its destructor waits for the
    // thread, which keeps the references in the lambda valid even when an assertion returns early.
    auto pending = std::async (std::launch::async,
                               [&]
                               {
                                   return service.postJson (fake.url ("/api/v1"), "/check/",
                                                            stem_requests_test::object (R"({"task_ids":["t1"]})"), "k");
                               });
    // Without this wait the cancel could come before the request had reached the fake, and nothing
    // would be in flight to end.
    ASSERT_TRUE (fake.waitForRequests (1));
    EXPECT_FALSE (service.requestCancel());

    // The fake still holds its answer: only the cancel can end the request.
    ASSERT_EQ (pending.wait_for (std::chrono::seconds (20)), std::future_status::ready)
        << "the cancel did not end the request";
    // A cancelled request looks like a failed connection; isCancelRequested is what tells the two
    // apart.
    EXPECT_TRUE (pending.get().connectionFailed);
    EXPECT_TRUE (service.isCancelRequested());

    // Clean-up requests still go out after a cancel; the stage is reported first.
    std::vector<Service::Progress> stages;
    Service::Request request;
    request.apiBaseUrl = fake.url ("/api/v1");
    request.key = "k";
    service.cancelTask (request, " t1 ", [&] (const Service::Progress& p) { stages.push_back (p); });
    // A blank id leaves no trace: no stage is reported and no request is sent, hence one stage
    // here and two requests in total, the held check and one cancel.
    service.cancelTask (request, "  ", [&] (const Service::Progress& p) { stages.push_back (p); });
    ASSERT_EQ (stages.size(), 1u);
    EXPECT_EQ (stages[0].stage, Service::Stage::cancelling);
    EXPECT_EQ (stages[0].text, "Cancelling LALAL.AI task...");
    EXPECT_EQ (stages[0].fraction, -1.0);
    EXPECT_EQ (stages[0].percent, -1);
    const auto requests = fake.requests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[1].path, "/api/v1/cancel/");
    // The body is parsed and written out again before comparing, so its spacing on the wire does
    // not matter.
    EXPECT_EQ (juce::JSON::toString (requests[1].json(), true), R"({"task_ids": ["t1"]})");

    // The cancel is cleared before abandon so that the refusal that follows can come only from
    // abandon. The request count staying at 2 shows that the call was stopped before it reached
    // the server.
    EXPECT_TRUE (service.clearCancelRequest());
    service.abandon();
    EXPECT_TRUE (
        service.postJson (fake.url ("/api/v1"), "/cancel/", stem_requests_test::object ("{}"), "k").connectionFailed);
    EXPECT_EQ (fake.requests().size(), 2u);
}

// Repeats the cancel and abandon checks for uploadSource, whose failures carry their own text: a
// cancelled upload reads the same as one that could not connect, so the error alone does not
// reveal a cancel.
TEST (LalalAiStemSeparationServiceRequests, ACancelEndsAnUploadInFlightAndAbandonRefusesTheNext)
{
    FakeStemService fake;
    fake.script ("/api/v1/upload/", ScriptedAnswer::held());
    stem_requests_test::Scratch scratch;
    const auto source = scratch.folder.getChildFile ("a.wav");
    ASSERT_TRUE (source.replaceWithText ("RIFF"));
    Service service;

    auto pending = std::async (std::launch::async,
                               [&] { return service.uploadSource (fake.url ("/api/v1"), "/upload/", source, "k"); });
    ASSERT_TRUE (fake.waitForRequests (1));
    service.requestCancel();

    // The fake still holds its answer: only the cancel can end the upload.
    ASSERT_EQ (pending.wait_for (std::chrono::seconds (20)), std::future_status::ready)
        << "the cancel did not end the upload";
    const auto cancelled = pending.get();
    EXPECT_TRUE (cancelled.connectionFailed);
    EXPECT_EQ (cancelled.error, "Could not upload audio to LALAL.AI.");

    service.clearCancelRequest();
    service.abandon();
    EXPECT_TRUE (service.uploadSource (fake.url ("/api/v1"), "/upload/", source, "k").connectionFailed);
    EXPECT_EQ (fake.requests().size(), 1u);
}

TEST (LalalAiStemSeparationServiceRequests, ASourceIsDeletedByItsTrimmedId)
{
    FakeStemService fake;
    fake.script ("/api/v1/delete/", {200, R"({"status":"success"})"});
    Service service;

    // Two spaces trim to nothing, and the call fails with its own error before any request is
    // made.
    const auto missing = service.deleteSource (fake.url ("/api/v1"), "k", "  ");
    EXPECT_FALSE (missing.ok);
    EXPECT_EQ (missing.error, "Missing LALAL.AI source id.");
    EXPECT_TRUE (fake.requests().empty());

    const auto deleted = service.deleteSource (fake.url ("/api/v1"), "k", " s1 ");
    EXPECT_TRUE (deleted.ok);
    EXPECT_EQ (deleted.statusCode, 200);
    ASSERT_EQ (fake.requests().size(), 1u);
    EXPECT_EQ (fake.requests()[0].json()["source_id"].toString(), "s1");

    fake.script ("/api/v1/delete/", {404, R"({"detail":"Source not found"})"});
    std::vector<Service::Progress> stages;
    Service::Request request;
    request.apiBaseUrl = fake.url ("/api/v1");
    service.deleteRemoteSource (request, "s2", [&] (const Service::Progress& p) { stages.push_back (p); });
    ASSERT_EQ (stages.size(), 1u);
    EXPECT_EQ (stages[0].stage, Service::Stage::deleting);
    EXPECT_EQ (stages[0].text, "Deleting LALAL.AI remote source...");

    const auto gone = service.deleteSource (fake.url ("/api/v1"), "k", "s3");
    EXPECT_FALSE (gone.ok);
    EXPECT_EQ (gone.statusCode, 404);
    // The text is taken from the detail field of the reply's JSON, so the server's own explanation
    // reaches the caller.
    EXPECT_EQ (gone.error, "Source not found");
}
