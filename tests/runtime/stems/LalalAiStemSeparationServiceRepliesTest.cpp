/*
 * Checks the service's static helpers with literal input and no network: which addresses are
 * accepted, how error replies become a message and flags, and how names are cleaned. Larger sets
 * of inputs stand in tables whose loops print the input that failed. No service object is created,
 * so the tests share no state and can run in any order.
 */
#include "runtime/stems/LalalAiStemSeparationService.h"

#include <gtest/gtest.h>

using Service = qo::runtime::LalalAiStemSeparationService;

TEST (LalalAiStemSeparationServiceReplies, BaseAddressesLoseTrailingSlashesAndFallBackToTheService)
{
    struct Case
    {
        const char* given;
        const char* resolved;
    };

    // Blanks around the address go as well as the slashes at its end. " /// " has nothing left
    // after that and is treated like an empty address.
    for (const auto& c : {Case{"https://stems.example/api/v1", "https://stems.example/api/v1"},
                          Case{"https://stems.example/api/v1///", "https://stems.example/api/v1"},
                          Case{"  https://stems.example/api/v1/ ", "https://stems.example/api/v1"},
                          Case{"", Service::defaultApiBaseUrl}, Case{"  ", Service::defaultApiBaseUrl},
                          Case{" /// ", Service::defaultApiBaseUrl}})
        EXPECT_EQ (Service::resolveApiBaseUrl (c.given), c.resolved) << "\"" << c.given << "\"";

    EXPECT_TRUE (juce::String (Service::defaultApiBaseUrl).startsWith ("https://"));
    // The default has to be in resolved form already, without a trailing slash, because it is
    // returned as it stands.
    EXPECT_TRUE (juce::String (Service::defaultApiBaseUrl).endsWith ("/api/v1"));
}

TEST (LalalAiStemSeparationServiceReplies, OnlyHttpsOrHttpToThisComputerMayBeReached)
{
    for (const auto* permitted :
         {"https://stems.example/api/v1", "HTTPS://stems.example", "http://127.0.0.1:8080/api/v1", "http://localhost/x",
          "http://LOCALHOST:9", "http://[::1]:9000/api/v1", "https://127.0.0.1/track.wav"})
        EXPECT_TRUE (Service::isPermittedServiceUrl (permitted)) << permitted;

    for (const auto* refused : {"http://stems.example/api/v1", "http://10.0.0.2/api/v1",
                                "http://127.0.0.1.evil.example/", "http://127.0.0.1@evil.example/",
                                "https://user@stems.example/", "file:///etc/passwd", "ftp://stems.example/a.wav",
                                "https://", "http:///x", "stems.example/api/v1", "", "https://stems.example/a b.wav"})
        EXPECT_FALSE (Service::isPermittedServiceUrl (refused)) << refused;
}

TEST (LalalAiStemSeparationServiceReplies, TheStartUpOverrideReplacesTheServiceOnlyWhenPermitted)
{
    // Receives the reason when an override is turned down. The refused address comes last, so the
    // checks before it see the string still empty.
    juce::String ignored;
    EXPECT_EQ (Service::chooseApiBaseUrl ({}, ignored), Service::defaultApiBaseUrl);
    EXPECT_EQ (ignored, "");
    // An accepted override is also resolved: its trailing slash is gone.
    EXPECT_EQ (Service::chooseApiBaseUrl ("http://127.0.0.1:5123/api/v1/", ignored), "http://127.0.0.1:5123/api/v1");
    EXPECT_EQ (ignored, "");
    EXPECT_EQ (Service::chooseApiBaseUrl ("http://stems.example/api/v1", ignored), Service::defaultApiBaseUrl);
    EXPECT_TRUE (ignored.startsWith ("QOSTUDIO_STEMS_API_URL ignored")) << ignored;
}

TEST (LalalAiStemSeparationServiceReplies, ErrorRepliesAreReadFromDetailThenError)
{
    struct Case
    {
        const char* json;
        const char* message;
    };

    // `detail` comes first, then `error`, then `code`. In `{"error":{"detail":""},"code":7}` the
    // inner detail is empty, so the code is used and gives "7". List entries without text are left
    // out, an object without `msg` is shown as JSON, and a root that is not an object gives an
    // empty message.
    for (const auto& c : {
             Case{R"({"detail":"Invalid license key"})", "Invalid license key"},
             Case{R"({"detail":[{"msg":"a"},{"msg":""},"b"]})", "a; b"},
             Case{R"({"detail":[{"loc":1},{"msg":"x"}]})", "x"},
             Case{R"({"detail":{"msg":"too long"}})", "too long"},
             Case{R"({"detail":{"reason":"quota"}})", R"({"reason": "quota"})"},
             Case{R"({"error":"Bad source"})", "Bad source"},
             Case{R"({"error":{"detail":"No task"},"code":"x"})", "No task"},
             Case{R"({"error":{"detail":""},"code":7})", "7"},
             Case{R"({"error":5,"code":"inference_error"})", "inference_error"},
             Case{R"({"status":"error"})", ""},
             Case{R"(["detail"])", ""},
             Case{R"("detail")", ""},
         })
        EXPECT_EQ (Service::errorMessageFromJson (juce::JSON::parse (c.json)), c.message) << c.json;
}

TEST (LalalAiStemSeparationServiceReplies, MinutesAndNotDetectedAreToldByCodeOrMessage)
{
    struct Case
    {
        const char* code;
        const char* message;
        bool minutes, notDetected;
    };

    // Codes are compared without regard to case or outer blanks, but "inference_error_2" shows
    // that a longer code does not pass for the known one. Messages are searched for words in
    // either case. A rate limit belongs to neither class.
    for (const auto& c : {Case{"INFERENCE_ERROR ", "", false, true}, Case{"", "Unable to detect vocals", false, true},
                          Case{"", "Stem NOT DETECTED", false, true}, Case{"inference_error_2", "", false, false},
                          Case{"", "The DURATION is too long", true, false}, Case{"", "No minutes left", true, false},
                          Case{"exceeded_duration_limit", "", true, false}, Case{"file_max_duration", "", true, false},
                          Case{"exceeded_size", "", true, false}, Case{"rate_limited", "Slow down", false, false}})
    {
        EXPECT_EQ (Service::isMinutesOrSizeError (c.code, c.message), c.minutes) << c.code << " / " << c.message;
        EXPECT_EQ (Service::isNotDetectedError (c.code, c.message), c.notDetected) << c.code << " / " << c.message;
    }
}

TEST (LalalAiStemSeparationServiceReplies, AFailureIsClassedByWhatTheServiceSaidNeverByOurFallback)
{
    // Builds a reply as if it had come from the service. An empty body leaves `json` void, which
    // is how the service saying nothing is represented.
    const auto reply = [] (int status, const char* body)
    {
        Service::Reply r;
        r.statusCode = status;
        r.body = body;
        r.json = juce::JSON::parse (r.body);
        return r;
    };

    // An empty 500 on the minutes check: our fallback names minutes, the service said nothing.
    const auto outage = Service::failureFromResponse (reply (500, ""), "Could not check LALAL.AI minutes.");
    EXPECT_EQ (outage.error, "Could not check LALAL.AI minutes.");
    EXPECT_FALSE (outage.insufficientMinutes);
    EXPECT_FALSE (outage.rateLimited);
    EXPECT_EQ (outage.statusCode, 500);
    EXPECT_FALSE (outage.success);

    // The body is empty, so the flag can only come from the status 429.
    const auto limited = Service::failureFromResponse (reply (429, ""), "LALAL.AI rate limit reached.");
    EXPECT_TRUE (limited.rateLimited);
    EXPECT_EQ (limited.error, "LALAL.AI rate limit reached.");

    // The code sets the flag while the detail, not the fallback, becomes the message.
    const auto duration =
        Service::failureFromResponse (reply (400, R"({"code":"exceeded_duration","detail":"Too long"})"), "fallback");
    EXPECT_TRUE (duration.insufficientMinutes);
    EXPECT_EQ (duration.error, "Too long");

    // Even with status 200 the reply is classed by its text, since a failure can arrive inside a
    // successful HTTP response.
    const auto notFound = Service::failureFromResponse (reply (200, R"({"detail":"Unable to detect piano"})"), "x");
    EXPECT_TRUE (notFound.notDetected);
    EXPECT_FALSE (notFound.insufficientMinutes);

    // Without a connection there is no body to read: the transport's own error takes precedence
    // over the fallback and the status stays 0.
    Service::Reply unreachable;
    unreachable.connectionFailed = true;
    unreachable.error = "Could not connect to LALAL.AI.";
    const auto failed = Service::failureFromResponse (unreachable, "fallback");
    EXPECT_TRUE (failed.connectionFailed);
    EXPECT_EQ (failed.error, "Could not connect to LALAL.AI.");
    EXPECT_EQ (failed.statusCode, 0);
    EXPECT_TRUE (failed.tracks.empty());
    EXPECT_EQ (failed.sourceId, "");
}

// A run of blanks, reserved characters and underscores shrinks to one underscore, and those at the
// ends are dropped: "__x__y__" becomes "x_y". A label made only of such characters gives an empty
// name, so a caller needs a substitute.
TEST (LalalAiStemSeparationServiceReplies, TrackAndUploadNamesAreMadeSafe)
{
    struct Case
    {
        const char* label;
        const char* name;
    };

    for (const auto& c : {Case{"Vocals / Lead: take 2", "Vocals_Lead_take_2"}, Case{" / / ", ""}, Case{"", ""},
                          Case{"a\"b<c>|d?e*f\\g", "a_b_c_d_e_f_g"}, Case{"__x__y__", "x_y"},
                          Case{"tab\there\r\nnow", "tab_here_now"}, Case{"Drum", "Drum"}})
        EXPECT_EQ (Service::sanitizeTrackFileName (c.label), c.name) << c.label;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // Upload names are treated more lightly than track names: the quotes are replaced but the
    // blank stays. The files need not exist, as only their names are used.
    EXPECT_EQ (Service::uploadFileName (folder.getChildFile ("my \"song\".wav")), "my _song_.wav");
    EXPECT_EQ (Service::uploadFileName (folder.getChildFile ("take.wav")), "take.wav");
    // An empty `File` has no name, so a fixed one takes its place.
    EXPECT_EQ (Service::uploadFileName (juce::File()), "qostudio-stem-source.wav");
}
