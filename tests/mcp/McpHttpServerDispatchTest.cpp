/*
 * Drives a running tool server over HTTP and checks its JSON-RPC answers, the tool calls it runs
 * and the reports it makes of them. The test thread plays the message thread: requests go out in
 * the background, while the server's posted calls are held in `messages` until the test runs them.
 * `send` and `call` do both steps. Tests that need a stuck message thread send the request
 * themselves and leave the queue alone, then advance the clock or stop the server. `handlerRuns`
 * and the collected reports show whether a call took effect.
 */
#include "mcp/McpHttpServer.h"

#include "mcp/McpAccessToken.h"
#include "mcp/ToolSchema.h"
#include "tests/mcp/McpTestClient.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qo::mcp
{
namespace
{
    using test::HttpReply;
    using test::HttpRequest;
    using test::oneLine;

    // Copy of what `onToolCall` was given, without its last argument, kept so that the test thread
    // can check it after the reply.
    struct ReportedCall
    {
        juce::String name;
        bool succeeded = false;
        juce::String error;
    };

    class McpHttpServerDispatchTest : public ::testing::Test
    {
    protected:
        static constexpr int testBasePort = 30344;

        void SetUp() override
        {
            // The order of the tools matters: the listing test expects `qo_echo` first and
            // `qo_refuse` second.
            tools.push_back (
                {"qo_echo", "Echo", "Returns its arguments.",
                 makeObjectSchema (juce::var (new juce::DynamicObject()), {}, SchemaProperties::alwaysWrite), true,
                 [this] (const juce::var& arguments)
                 {
                     ++handlerRuns;
                     // Handlers run where the project lives: on the message thread.
                     EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
                     return arguments;
                 }});
            tools.push_back ({"qo_refuse", "Refuse", "Always refuses.", makeObjectSchema ({}), false,
                              [] (const juce::var&) -> juce::var { throw ToolError ("Tempo change was rejected"); }});
            // Throws something other than `ToolError`, which the server must report with a "Tool
            // failed: " prefix instead of the bare message.
            tools.push_back ({"qo_break", "Break", "Fails unexpectedly.", makeObjectSchema ({}), false,
                              [] (const juce::var&) -> juce::var { throw std::runtime_error ("disk full"); }});
            tools.push_back ({"qo_fraction", "Fraction", "Returns a fraction.", makeObjectSchema ({}), true,
                              [] (const juce::var&)
                              {
                                  auto* result = new juce::DynamicObject();
                                  result->setProperty ("ok", true);
                                  // In double arithmetic the sum is 0.30000000000000004, not 0.3,
                                  // which makes it a good probe for how fractions are written.
                                  result->setProperty ("gain", 0.1 + 0.2);
                                  return juce::var (result);
                              }});
            tools.push_back ({"qo_scalar", "Scalar", "Returns a bare number.", makeObjectSchema ({}), true,
                              [] (const juce::var&) { return juce::var (5); }});

            McpHttpServer::Config config;
            config.token = makeAccessToken();
            config.basePort = testBasePort;
            // The port in use is not assumed to be the base port; requests ask `getPort()` for it.
            config.portCount = 16;
            config.name = "qo-studio";
            config.title = "QO Studio";
            config.version = "0.2.1";
            config.instructions = "Read state before editing.";
            // Replaces the real message loop and clock: posted calls wait in `messages`, and the
            // time-out is reached by advancing `clock`.
            config.postToMessageThread = messages.poster();
            config.clock = clock.reader();
            config.onToolCall =
                [this] (const juce::String& name, bool succeeded, const juce::String& error, juce::int64)
            {
                // Guards `pendingReports`, since a report may be made on a server thread while the
                // test thread collects them.
                const std::lock_guard<std::mutex> lock (reportsMutex);
                pendingReports.push_back ({name, succeeded, error});
            };
            token = config.token;
            server = std::make_unique<McpHttpServer> (tools, config);
            // If the server cannot start, this fatal failure in `SetUp` keeps the test body from
            // running.
            ASSERT_TRUE (server->start());
        }

        HttpRequest post (const std::string& body) const
        {
            return {"POST", "/mcp", body, {{"Authorization", test::bearer (token)}}};
        }

        // Must not send from this thread and block: a tool call needs this thread to run its
        // handler, so the reply would not come. The request goes out in the background and the
        // held calls are run here while the reply is awaited.
        HttpReply send (const std::string& body)
        {
            auto reply = test::sendInBackground (server->getPort(), post (body));
            return test::awaitRunningHeldCalls (reply, messages);
        }

        // For requests that must get status 200. That includes JSON-RPC errors, which travel in
        // the body of a successful HTTP reply, so callers still have to look at `error` and
        // `isError`.
        juce::var call (const std::string& body)
        {
            const auto reply = send (body);
            EXPECT_EQ (reply.status, 200) << body;
            EXPECT_EQ (reply.header ("Content-Type"), "application/json; charset=utf-8");
            return reply.json();
        }

        // Takes the reports and leaves the list empty, so a loop sees just the reports made since
        // the previous call.
        std::vector<ReportedCall> takeReports()
        {
            const std::lock_guard<std::mutex> lock (reportsMutex);
            return std::exchange (pendingReports, {});
        }

        test::HeldMessageQueue messages;
        test::ManualClock clock;
        // Declared before `server` and so destroyed after it; the server reads this table for as
        // long as it lives.
        std::vector<ToolDefinition> tools;
        juce::String token;
        std::unique_ptr<McpHttpServer> server;
        std::atomic<int> handlerRuns{0};
        std::mutex reportsMutex;
        std::vector<ReportedCall> pendingReports;
    };

    TEST_F (McpHttpServerDispatchTest, BodiesThatAreNotOneRequestAreRefused)
    {
        // Blank bodies are invalid requests, while unreadable text and bare scalars such as `42`
        // are parse errors. An array is refused as a batch, even when empty or holding one
        // request. These have status 400 and a null id. A wrong version or an unknown method gets
        // status 200 with the request's id, but a method that is not a string gets 400 and a null
        // id although an id was sent. An explicit null id still counts as a request and is
        // answered.
        const struct
        {
            std::string body;
            int status;
            const char* answer;
        } cases[] = {
            {"", 400, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
            {"  \n", 400, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
            {"42", 400, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
            {"\"ping\"", 400, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
            {"{\"jsonrpc\":", 400, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
            {"{\"a\":\"\xff\xfe\"}", 400,
             R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
            {"[]", 400,
             R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Batch requests are not supported"}})"},
            {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", 400,
             R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Batch requests are not supported"}})"},
            {R"({"jsonrpc":"2.0","id":1,"method":5})", 400,
             R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
            {R"({"jsonrpc":"1.0","id":3,"method":"ping"})", 200,
             R"({"jsonrpc":"2.0","id":3,"error":{"code":-32600,"message":"Invalid JSON-RPC version"}})"},
            {R"({"id":3,"method":"ping"})", 200,
             R"({"jsonrpc":"2.0","id":3,"error":{"code":-32600,"message":"Invalid JSON-RPC version"}})"},
            {R"({"jsonrpc":"2.0","id":"a","method":"resources/list"})", 200,
             R"({"jsonrpc":"2.0","id":"a","error":{"code":-32601,"message":"Method not found: resources/list"}})"},
            {R"({"jsonrpc":"2.0","id":7,"method":"ping"})", 200, R"({"jsonrpc":"2.0","id":7,"result":{}})"},
            {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", 200, R"({"jsonrpc":"2.0","id":null,"result":{}})"},
            {R"({"jsonrpc":"2.0","id":{"k":[1]},"method":"ping"})", 200,
             R"({"jsonrpc":"2.0","id":{"k":[1]},"result":{}})"},
        };
        for (const auto& c : cases)
        {
            const auto reply = send (c.body);
            EXPECT_EQ (reply.status, c.status) << c.body;
            // Both sides pass through `oneLine`, so the table can be written without the spaces
            // JUCE puts in.
            EXPECT_EQ (oneLine (reply.json()), oneLine (c.answer)) << c.body;
        }
    }

    TEST_F (McpHttpServerDispatchTest, NotificationsAndClientResponsesAreAcceptedButNotRun)
    {
        // The first two have a method but no id, so they are notifications; even a `tools/call`
        // for a real tool is then not run. The last two carry an id with a result or an error but
        // no method, so they are responses.
        for (const std::string body : {R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
                                       R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"qo_echo"}})",
                                       R"({"jsonrpc":"2.0","id":4,"result":{}})",
                                       R"({"jsonrpc":"2.0","id":4,"error":{"code":1,"message":"x"}})"})
        {
            const auto reply = send (body);
            EXPECT_EQ (reply.status, 202) << body;
            EXPECT_TRUE (reply.body.empty()) << body;
        }
        // Nothing was even posted, so these bodies are settled without the message thread.
        EXPECT_EQ (messages.postCount(), 0);
        EXPECT_EQ (handlerRuns.load(), 0);
        EXPECT_TRUE (takeReports().empty());
    }

    TEST_F (McpHttpServerDispatchTest, InitializeNegotiatesTheProtocolVersion)
    {
        // The three supported versions are echoed. A newer one, a missing one and `params` that is
        // a string instead of an object all fall back to "2025-06-18" without an error.
        const struct
        {
            const char* params;
            const char* version;
        } cases[] = {
            {R"({"protocolVersion":"2025-03-26"})", "2025-03-26"},
            {R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
            {R"({"protocolVersion":"2025-06-18"})", "2025-06-18"},
            {R"({"protocolVersion":"2025-11-25"})", "2025-06-18"},
            {R"({})", "2025-06-18"},
            {R"("2025-03-26")", "2025-06-18"},
        };
        for (const auto& c : cases)
        {
            const auto answer =
                call (std::string (R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":)") + c.params + "}");
            EXPECT_EQ (answer["result"]["protocolVersion"].toString(), c.version) << c.params;
        }

        // Here `params` is absent altogether. The whole result is compared, so the name, title,
        // version and instructions set in `SetUp` must all arrive.
        const auto answer = call (R"({"jsonrpc":"2.0","id":1,"method":"initialize"})");
        EXPECT_EQ (oneLine (answer["result"]),
                   oneLine (R"({"protocolVersion":"2025-06-18","capabilities":{"tools":{"listChanged":false}},)"
                            R"("serverInfo":{"name":"qo-studio","title":"QO Studio","version":"0.2.1"},)"
                            R"("instructions":"Read state before editing."})"));
    }

    TEST_F (McpHttpServerDispatchTest, ToolsListPublishesEveryRecordInOrder)
    {
        // The cursor is ignored: the full list comes back in one answer, and the last check makes
        // sure no further page is offered.
        const auto answer = call (R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{"cursor":"x"}})");
        const auto* list = answer["result"]["tools"].getArray();
        ASSERT_NE (list, nullptr);
        ASSERT_EQ (list->size(), static_cast<int> (tools.size()));
        EXPECT_EQ (oneLine ((*list)[0]),
                   oneLine (R"({"name":"qo_echo","title":"Echo","description":"Returns its arguments.",)"
                            R"("inputSchema":{"type":"object","properties":{},"additionalProperties":false},)"
                            R"("annotations":{"readOnlyHint":true}})"));
        EXPECT_EQ ((*list)[1]["name"].toString(), "qo_refuse");
        EXPECT_FALSE (static_cast<bool> ((*list)[1]["annotations"]["readOnlyHint"]));
        EXPECT_FALSE (answer["result"].getDynamicObject()->hasProperty ("nextCursor"));
    }

    TEST_F (McpHttpServerDispatchTest, ToolsCallRunsTheHandlerOnTheMessageThread)
    {
        const auto answer = call (
            R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"qo_echo","arguments":{"bpm":120}}})");
        // The result appears twice: as JSON text inside `content` and as an object in
        // `structuredContent`. The text keeps JUCE's space after the colon because `oneLine` does
        // not reach into string values.
        EXPECT_EQ (oneLine (answer),
                   oneLine (R"({"jsonrpc":"2.0","id":5,"result":{"content":[{"type":"text","text":"{\"bpm\": 120}"}],)"
                            R"("structuredContent":{"bpm":120},"isError":false}})"));
        EXPECT_EQ (handlerRuns.load(), 1);

        const auto reports = takeReports();
        ASSERT_EQ (reports.size(), 1u);
        EXPECT_EQ (reports[0].name, "qo_echo");
        EXPECT_TRUE (reports[0].succeeded);
        EXPECT_TRUE (reports[0].error.isEmpty());
    }

    TEST_F (McpHttpServerDispatchTest, MissingOrNullArgumentsBecomeAnEmptyObject)
    {
        // `qo_echo` returns what it was given, so `structuredContent` shows the arguments the
        // handler saw: an empty object in both cases, not null.
        for (const std::string params : {R"({"name":"qo_echo"})", R"({"name":"qo_echo","arguments":null})"})
        {
            const auto answer = call (R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":)" + params + "}");
            EXPECT_EQ (oneLine (answer["result"]["structuredContent"]), "{}") << params;
        }
    }

    TEST_F (McpHttpServerDispatchTest, BadCallsAreProtocolErrorsAndAreReported)
    {
        // Tool names are matched with case. A missing name counts as an empty one, so its message
        // ends after the colon and space. When `params` is an array there is no name to report.
        // Arguments must be an object: a string holding "{}" is not parsed into one.
        const struct
        {
            const char* params;
            const char* message;
            const char* reportedName;
        } cases[] = {
            {R"([])", "Invalid params", ""},
            {R"({"name":"x"})", "Unknown tool: x", "x"},
            {R"({"name":"QO_ECHO"})", "Unknown tool: QO_ECHO", "QO_ECHO"},
            {R"({})", "Unknown tool: ", ""},
            {R"({"name":"qo_echo","arguments":[]})", "Tool arguments must be an object", "qo_echo"},
            {R"({"name":"qo_echo","arguments":"{}"})", "Tool arguments must be an object", "qo_echo"},
        };
        for (const auto& c : cases)
        {
            const auto answer =
                call (std::string (R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":)") + c.params + "}");
            EXPECT_EQ (static_cast<int> (answer["error"]["code"]), -32602) << c.params;
            EXPECT_EQ (answer["error"]["message"].toString(), c.message) << c.params;

            // Emptied in each pass, so a count of one means that this bad call was reported once,
            // with the message the client got.
            const auto reports = takeReports();
            ASSERT_EQ (reports.size(), 1u) << c.params;
            EXPECT_EQ (reports[0].name, c.reportedName);
            EXPECT_FALSE (reports[0].succeeded);
            EXPECT_EQ (reports[0].error, c.message);
        }
        // All of these calls were turned down before a handler ran.
        EXPECT_EQ (handlerRuns.load(), 0);
    }

    TEST_F (McpHttpServerDispatchTest, RefusalsAndFailuresAreErrorResults)
    {
        // Unlike an unknown tool or bad arguments, a handler that throws gives a normal `result`
        // with `isError` set, not a JSON-RPC `error`. The text of a `ToolError` is passed on
        // unchanged.
        const struct
        {
            const char* tool;
            const char* message;
        } cases[] = {
            {"qo_refuse", "Tempo change was rejected"},
            {"qo_break", "Tool failed: disk full"},
        };
        for (const auto& c : cases)
        {
            const auto answer = call (
                std::string (R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")") + c.tool + "\"}}");
            const auto result = answer["result"];
            EXPECT_TRUE (static_cast<bool> (result["isError"])) << c.tool;
            EXPECT_EQ (oneLine (result["structuredContent"]),
                       oneLine (juce::JSON::parse (juce::String (R"({"ok":false,"error":")") + c.message + "\"}")));
            // The text content must carry the same failure object, so clients that read just the
            // text also see the reason.
            EXPECT_EQ (oneLine (juce::JSON::parse (result["content"][0]["text"].toString())),
                       oneLine (result["structuredContent"]));

            const auto reports = takeReports();
            ASSERT_EQ (reports.size(), 1u);
            EXPECT_FALSE (reports[0].succeeded);
            EXPECT_EQ (reports[0].error, c.message);
        }
    }

    TEST_F (McpHttpServerDispatchTest, TextContentParsesBackToTheStructuredContent)
    {
        const auto result =
            call (R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"qo_fraction"}})")["result"];
        const auto reparsed = juce::JSON::parse (result["content"][0]["text"].toString());
        // Holds whether the text kept 0.30000000000000004 or was rounded to 0.3, as the comparison
        // allows a few units in the last place. The next check is the strict one: text and
        // structured form must agree.
        EXPECT_DOUBLE_EQ (static_cast<double> (reparsed["gain"]), 0.3);
        EXPECT_EQ (oneLine (reparsed), oneLine (result["structuredContent"]));
    }

    TEST_F (McpHttpServerDispatchTest, ResultsThatAreNotObjectsAreWrapped)
    {
        const auto result =
            call (R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"qo_scalar"}})")["result"];
        // The handler returned a bare 5, but `structuredContent` has to be an object, so the value
        // is put under `result`. This is not an error.
        EXPECT_EQ (oneLine (result["structuredContent"]), oneLine (R"({"result":5})"));
        EXPECT_FALSE (static_cast<bool> (result["isError"]));
    }

    TEST_F (McpHttpServerDispatchTest, ABusyMessageThreadTimesOutAndTheCallNeverRunsLater)
    {
        // The message thread (this test) does not run the posted call, as if it
        // were stuck in a long edit, while the server's clock passes the time-out.
        auto pending = test::sendInBackground (
            server->getPort(), post (R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"qo_echo"}})"));
        // Wait for the post before moving the clock. If the clock moved first, the call could
        // start its wait at the later time and the time-out would not be reached.
        messages.waitForPosts (1);
        // `SetUp` leaves this setting alone, so the default read from a fresh `Config` is the one
        // the server uses.
        clock.advance (std::chrono::milliseconds (McpHttpServer::Config{}.messageThreadTimeoutMs));
        // Blocks without running held calls, so the reply can come just from the time-out.
        const auto reply = pending.get();
        EXPECT_EQ (reply.status, 200);
        EXPECT_EQ (
            oneLine (reply.json()),
            oneLine (
                R"({"jsonrpc":"2.0","id":3,"error":{"code":-32603,"message":"Timed out waiting for the QO Studio message thread"}})"));

        // When the thread comes back to it, the abandoned call does nothing.
        messages.runHeld();
        EXPECT_EQ (handlerRuns.load(), 0);
        // A call given up by the time-out is not reported either, neither at once nor when its
        // held message is finally run.
        EXPECT_TRUE (takeReports().empty());
    }

    TEST_F (McpHttpServerDispatchTest, StoppingEndsAWaitingCallWhichNeverRuns)
    {
        auto pending = test::sendInBackground (
            server->getPort(), post (R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"qo_echo"}})"));
        // The request has reached its worker, which now waits for this thread.
        messages.waitForPosts (1);
        // Called on the very thread the worker is waiting for. `stop` must therefore wake the
        // waiting call with an error; waiting for the handler to finish would hang, as this thread
        // could not run it.
        server->stop();

        const auto reply = pending.get();
        EXPECT_EQ (
            oneLine (reply.json()),
            oneLine (
                R"({"jsonrpc":"2.0","id":3,"error":{"code":-32603,"message":"QO Studio MCP server is shutting down"}})"));
        // The posted message is still in the queue after the server has stopped, so running it
        // must be harmless and must not reach the handler.
        messages.runHeld();
        EXPECT_EQ (handlerRuns.load(), 0);
    }

    TEST_F (McpHttpServerDispatchTest, TheProgramsServerRunsCallsThroughTheMessageLoop)
    {
        // Ends the fixture's server before a second one starts on the same base port.
        server.reset();
        McpHttpServer::Config config;
        // No `postToMessageThread` or `clock` is set this time, so the server falls back on its
        // own defaults and the call arrives through the real message loop instead of `messages`.
        config.token = token;
        config.basePort = testBasePort;
        server = std::make_unique<McpHttpServer> (tools, config);
        ASSERT_TRUE (server->start());

        auto pending = test::sendInBackground (
            server->getPort(), post (R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"qo_echo"}})"));
        // Keeps the message loop running on this thread until the reply is there. The zero wait
        // just polls the future; blocking on it would keep the handler from running.
        ASSERT_TRUE (qo::test::runMessagesUntil (
            [&] { return pending.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }));

        EXPECT_FALSE (static_cast<bool> (pending.get().json()["result"]["isError"]));
        EXPECT_EQ (handlerRuns.load(), 1);
    }

    TEST_F (McpHttpServerDispatchTest, ErrorEnvelopesKeepTheirMemberOrder)
    {
        // Calls the envelope builders directly, without HTTP, and compares their text as returned,
        // so the order of the members counts. The second case also shows that an empty `juce::var`
        // id is written as null.
        EXPECT_EQ (McpHttpServer::makeJsonRpcError (juce::var ("x"), -32603, "boom"),
                   oneLine (R"({"jsonrpc":"2.0","id":"x","error":{"code":-32603,"message":"boom"}})"));
        EXPECT_EQ (McpHttpServer::makeJsonRpcResult (juce::var(), juce::var (new juce::DynamicObject())),
                   oneLine (R"({"jsonrpc":"2.0","id":null,"result":{}})"));
    }

} // namespace
} // namespace qo::mcp
