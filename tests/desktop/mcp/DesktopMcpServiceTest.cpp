/*
 * Runs the real service on a local port, with its settings in a temporary folder, and talks to it
 * over HTTP as a client would. Starting publishes url, port and token in the discovery file,
 * stopping removes that file, and regenerating replaces the token. The tests compare three views
 * of this: the getters, the file and the server's replies. Tool calls, recorded directly or
 * refused by the server, are read back through toolCallHistoryToJson.
 */
#include "desktop/mcp/DesktopMcpService.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/mcp/McpTestClient.h"
#include "tests/support/FileModes.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The tool service: the discovery file that follows its server, the token it keeps across
// stops and changes on regeneration, and the history of the calls the server answers.

namespace qo::desktop
{
namespace
{
    using mcp::test::bearer;
    using mcp::test::PortHolder;
    using mcp::test::sendRequest;

    // Joins the property names in the order they were added, so a comparison pins the order of the
    // keys as well as their presence. A value that is no object gives an empty text.
    juce::String keysOf (const juce::var& object)
    {
        juce::StringArray keys;
        if (auto* dynamic = object.getDynamicObject())
            for (const auto& property : dynamic->getProperties())
                keys.add (property.name.toString());
        return keys.joinIntoString (",");
    }

    // Sends the given token as a bearer header, so the same request can be tried with a current
    // and with a replaced token.
    mcp::test::HttpReply post (int port, const juce::String& token, const char* body)
    {
        return sendRequest (port, {"POST", "/mcp", body, {{"Authorization", bearer (token)}}});
    }

    // A minimal valid request, used to see whether a token is accepted.
    constexpr const char* initializeRequest =
        R"({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"protocolVersion": "2025-06-18"}})";

    struct DesktopMcpServiceTest : ::testing::Test
    {
        // The service goes first, because its end still deletes the discovery file; only then is
        // the folder removed.
        ~DesktopMcpServiceTest() override
        {
            service.reset();
            root.deleteRecursively();
        }

        // Reads the file anew on each call, so a test sees what the latest start or regeneration
        // wrote.
        juce::var readDiscoveryFile() const { return juce::JSON::parse (discoveryFile().loadFileAsString()); }
        juce::File discoveryFile() const { return settingsFolder.getChildFile ("mcp-server.json"); }

        // Only picks an unused path and creates nothing there, so the folder whose permissions are
        // checked later was made by the service.
        juce::File root = juce::File::createTempFile ("mcp-service");
        juce::File settingsFolder = root.getChildFile ("QO Studio");
        runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
        audio::PadAuditionEngine engine{audio::PadAuditionEngineOptions{0, 0}};
        // Declared last, because it is built from the session, engine and folder above.
        std::unique_ptr<DesktopMcpService> service =
            std::make_unique<DesktopMcpService> (session, engine, DesktopMcpHostHooks{}, settingsFolder);
    };

    TEST_F (DesktopMcpServiceTest, WithTheFirstPortHeldItListensOnTheNextAndPublishesItInAPrivateFile)
    {
        // Occupies the first port for the whole test, which forces the service on to another one.
        PortHolder holder (DesktopMcpService::basePort);
        ASSERT_TRUE (holder.isHolding()) << "port 55124 is taken by something outside this test";
        // Looks for a free port instead of assuming the one after the base, which another program
        // may hold. A result of 0 means none was found.
        const int next = mcp::test::firstFreePort (DesktopMcpService::basePort + 1,
                                                   DesktopMcpService::basePort + DesktopMcpService::portCount);
        ASSERT_NE (next, 0);
        const auto url = "http://127.0.0.1:" + juce::String (next) + "/mcp";
        // Building the service neither listens nor writes a file; both wait for start.
        EXPECT_EQ (service->getServerPort(), 0);
        EXPECT_FALSE (discoveryFile().exists());

        ASSERT_TRUE (service->start());
        EXPECT_TRUE (service->isServerRunning());
        EXPECT_EQ (service->getServerPort(), next);

        const auto token = service->getToken();
        // 64 lowercase hexadecimal digits.
        EXPECT_TRUE (token.length() == 64 && token.containsOnly ("0123456789abcdef")) << token;

        const auto text = discoveryFile().loadFileAsString();
        EXPECT_TRUE (text.contains ("\r\n"));
        // With all CR LF pairs taken out, any line feed left over would be a line that ends
        // without a carriage return.
        EXPECT_FALSE (text.replace ("\r\n", "").contains ("\n")) << "every line ends in CR LF";

        const auto stored = readDiscoveryFile();
        EXPECT_EQ (keysOf (stored), "transport,url,port,token") << text;
        EXPECT_EQ (stored["transport"].toString(), "http");
        EXPECT_EQ (stored["url"].toString(), url);
        // The cast below would also turn a text such as "55125" into a number, so the type is
        // checked on its own.
        EXPECT_TRUE (stored["port"].isInt() || stored["port"].isInt64());
        EXPECT_EQ (static_cast<int> (stored["port"]), next);
        EXPECT_EQ (stored["token"].toString(), token);

        // Only the owner may read or write the file, and only the owner may enter the folder.
        EXPECT_EQ (qo::test::permissionBits (discoveryFile()), 0600) << "the file holds the token";
        EXPECT_EQ (qo::test::permissionBits (settingsFolder), 0700);
        // No temporary file may stay behind next to the published one.
        EXPECT_TRUE (settingsFolder.findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty());

        // The published port and token are then used for a real request, which shows that they
        // belong to the listening server.
        EXPECT_EQ (post (next, token, initializeRequest).status, 200);
    }

    TEST_F (DesktopMcpServiceTest, StoppingDeletesTheFileAndStartingAgainKeepsTheToken)
    {
        ASSERT_TRUE (service->start());
        const auto token = service->getToken();

        service->stop();
        EXPECT_FALSE (service->isServerRunning());
        EXPECT_EQ (service->getServerPort(), 0);
        EXPECT_FALSE (discoveryFile().exists());

        ASSERT_TRUE (service->start());
        // The file that held the token was deleted by the stop, so the service must have kept it
        // itself.
        EXPECT_EQ (service->getToken(), token);
        EXPECT_EQ (readDiscoveryFile()["token"].toString(), token);
        EXPECT_TRUE (service->start()) << "a running server is left alone";
    }

    TEST_F (DesktopMcpServiceTest, RegeneratingWhileRunningRefusesTheOldToken)
    {
        ASSERT_TRUE (service->start());
        const auto oldToken = service->getToken();

        ASSERT_TRUE (service->regenerateToken());
        const auto newToken = service->getToken();
        ASSERT_NE (newToken, oldToken);
        ASSERT_TRUE (service->isServerRunning());

        const auto stored = readDiscoveryFile();
        EXPECT_EQ (stored["token"].toString(), newToken);
        // Taken from the file as a client would find it, without assuming that the port stayed the
        // same.
        const auto port = static_cast<int> (stored["port"]);
        EXPECT_EQ (port, service->getServerPort());

        // The old token gets HTTP status 401 and, in the body, the JSON-RPC error code -32001.
        const auto refused = post (port, oldToken, initializeRequest);
        EXPECT_EQ (refused.status, 401);
        EXPECT_EQ (static_cast<int> (refused.json()["error"]["code"]), -32001);

        const auto accepted = post (port, newToken, initializeRequest);
        ASSERT_EQ (accepted.status, 200);
        EXPECT_EQ (accepted.json()["result"]["serverInfo"]["name"].toString(), "vi-vidiza");
        EXPECT_EQ (accepted.json()["result"]["serverInfo"]["title"].toString(), "QO Studio MCP");
    }

    TEST_F (DesktopMcpServiceTest, RegeneratingWhileOffChangesTheTokenAndStartsNothing)
    {
        // The server has run once, so this covers a stopped service and not one that was never
        // started.
        ASSERT_TRUE (service->start());
        service->stop();
        const auto oldToken = service->getToken();

        ASSERT_TRUE (service->regenerateToken());
        EXPECT_NE (service->getToken(), oldToken);
        EXPECT_FALSE (service->isServerRunning());
        // The file describes a running server, so a new token alone must not bring it back.
        EXPECT_FALSE (discoveryFile().exists());
    }

    TEST_F (DesktopMcpServiceTest, ADiscoveryFileOfAnotherInstanceOutlivesThisServersStop)
    {
        ASSERT_TRUE (service->start());

        // Another instance started since and published its own server.
        const auto otherText = DesktopMcpService::makeDiscoveryFileText (55130, "another-instance-token");
        ASSERT_TRUE (discoveryFile().replaceWithText (otherText));

        // Stopping deletes the file only if it still describes this server; here the text has to
        // come through unchanged.
        service->stop();
        EXPECT_EQ (discoveryFile().loadFileAsString(), otherText);

        // Starting makes no such distinction and overwrites the other instance's entry.
        ASSERT_TRUE (service->start());
        EXPECT_EQ (readDiscoveryFile()["token"].toString(), service->getToken()) << "a start publishes this server";
        // Destroyed while running, without a stop before it, and the file must go all the same.
        service.reset();
        EXPECT_FALSE (discoveryFile().exists()) << "the service's end deletes its own file";
    }

    TEST_F (DesktopMcpServiceTest, TheHistoryKeepsTheNewestEightyCallsOldestFirst)
    {
        // One call more than the history holds, so call-1 drops out and call-2 becomes the oldest.
        // Even calls succeed with no error, odd ones fail, and the call number doubles as the
        // duration: call 81 fails with "refused 81" after 81 ms.
        for (int call = 1; call <= 81; ++call)
            service->recordToolCall ("call-" + juce::String (call), call % 2 == 0,
                                     call % 2 == 0 ? juce::String() : "refused " + juce::String (call), call);

        const auto history = service->toolCallHistoryToJson();
        EXPECT_EQ (keysOf (history), "schemaVersion,entriesNewestLast");
        EXPECT_EQ (static_cast<int> (history["schemaVersion"]), 1);

        const auto* entries = history["entriesNewestLast"].getArray();
        ASSERT_NE (entries, nullptr);
        ASSERT_EQ (entries->size(), 80);
        EXPECT_EQ (entries->getFirst()["toolName"].toString(), "call-2");
        EXPECT_EQ (entries->getLast()["toolName"].toString(), "call-81");

        const auto& last = entries->getLast();
        EXPECT_EQ (keysOf (last), "toolName,completedAt,succeeded,errorMessage,durationMs");
        EXPECT_FALSE (static_cast<bool> (last["succeeded"]));
        EXPECT_EQ (last["errorMessage"].toString(), "refused 81");
        // Checked apart from the value, as the cast would accept a number stored as text.
        EXPECT_TRUE (last["durationMs"].isInt() || last["durationMs"].isInt64());
        EXPECT_EQ (static_cast<int> (last["durationMs"]), 81);
        // The first entry is call-2, an even and therefore successful call.
        EXPECT_TRUE ((*entries)[0]["errorMessage"].toString().isEmpty()) << "a success has no error text";
    }

    TEST_F (DesktopMcpServiceTest, CallsTheServerAnswersAsRefusedAreRecorded)
    {
        ASSERT_TRUE (service->start());

        struct Case
        {
            // Raw JSON placed into the request without added quotes, so a row can send something
            // that is no object.
            const char* params;
            const char* toolName;
            const char* error;
        };
        // The first row has no readable tool name and is still recorded, with an empty one. The
        // second keeps the unknown name.
        const Case cases[] = {
            {"\"not an object\"", "", "Invalid params"},
            {R"({"name": "qo_nothing_here"})", "qo_nothing_here", "Unknown tool: qo_nothing_here"},
        };

        for (const auto& item : cases)
        {
            const auto body =
                juce::String (R"({"jsonrpc": "2.0", "id": 7, "method": "tools/call", "params": )") + item.params + "}";
            const auto reply = post (service->getServerPort(), service->getToken(), body.toRawUTF8());
            // -32602 is JSON-RPC's code for invalid params, used here for an unknown tool too.
            EXPECT_EQ (static_cast<int> (reply.json()["error"]["code"]), -32602) << body;
        }

        const auto history = service->toolCallHistoryToJson();
        const auto* entries = history["entriesNewestLast"].getArray();
        ASSERT_NE (entries, nullptr);
        ASSERT_EQ (entries->size(), 2);

        // Entries come oldest first, so they line up with the order in which the cases were sent.
        for (int index = 0; index < 2; ++index)
        {
            EXPECT_EQ ((*entries)[index]["toolName"].toString(), cases[index].toolName);
            EXPECT_FALSE (static_cast<bool> ((*entries)[index]["succeeded"]));
            EXPECT_EQ ((*entries)[index]["errorMessage"].toString(), cases[index].error);
        }
    }

    TEST_F (DesktopMcpServiceTest, TheToolListHoldsOnlyRegisteredTools)
    {
        ASSERT_TRUE (service->start());
        const auto reply = post (service->getServerPort(), service->getToken(),
                                 R"({"jsonrpc": "2.0", "id": 2, "method": "tools/list"})");
        const auto answer = reply.json();
        const auto* listed = answer["result"]["tools"].getArray();
        ASSERT_NE (listed, nullptr) << reply.body;
        // Equal sizes first, so the loop can compare by index; together they also pin the order of
        // the list.
        ASSERT_EQ (listed->size(), static_cast<int> (service->getTools().size())) << reply.body;

        for (size_t index = 0; index < service->getTools().size(); ++index)
        {
            EXPECT_EQ ((*listed)[static_cast<int> (index)]["name"].toString(), service->getTools()[index].name);
            EXPECT_TRUE (static_cast<bool> (service->getTools()[index].handler)) << "no stubs";
        }
    }

    TEST_F (DesktopMcpServiceTest, ItsEndStopsARunningBackgroundJobBeforeTheServer)
    {
        ASSERT_TRUE (service->start());

        std::atomic<bool> started{false};
        std::atomic<bool> sawEnd{false};
        // The flag is fetched now and stored in the job, which then never touches service while
        // reset is clearing it. The job spins until the flag turns false.
        service->getJobPool().addJob (
            [alive = service->getAliveFlag(), &started, &sawEnd]
            {
                started = true;
                while (alive->load())
                    std::this_thread::yield();
                sawEnd = true;
            });

        // Waits until the job is really running. Otherwise the reset could come before it begins,
        // and sawEnd would say nothing about a running job.
        while (! started.load())
            std::this_thread::yield();

        // Has to clear the flag and then wait for the job. Without the wait, the job could write
        // to started and sawEnd after this function has ended.
        service.reset();
        EXPECT_TRUE (sawEnd.load()) << "the job saw the service going and was waited for";
        EXPECT_FALSE (discoveryFile().exists());
    }

    TEST (DesktopMcpToolCallTime, IsLocalTimeWithMillisecondsAndItsOffset)
    {
        struct Case
        {
            int offsetSeconds;
            const char* expected;
        };
        // Zero becomes Z. -16200 seconds are 4 hours and 30 minutes, giving -04:30. For -1800 the
        // hour part is 0, so the minus sign has to come from the offset as a whole: -00:30.
        const Case cases[] = {
            {0, "2026-03-04T05:06:07.250Z"},
            {3600, "2026-03-04T05:06:07.250+01:00"},
            {-16200, "2026-03-04T05:06:07.250-04:30"},
            {-1800, "2026-03-04T05:06:07.250-00:30"},
        };

        // The offset is only appended and not added to the time: every row shows 05:06:07, and the
        // 7.25 seconds become 07.250.
        for (const auto& item : cases)
            EXPECT_EQ (formatToolCallTime (2026, 3, 4, 5, 6, 7.25, item.offsetSeconds), item.expected);
    }

} // namespace
} // namespace qo::desktop
