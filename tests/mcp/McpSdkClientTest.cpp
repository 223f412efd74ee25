#include "mcp/McpHttpServer.h"

#include "mcp/McpAccessToken.h"
#include "mcp/ToolSchema.h"
#include "tests/mcp/McpTestClient.h"
#include "tests/support/BoundedCommand.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <future>
#include <vector>

namespace qo::mcp
{
namespace
{
    // The official MCP TypeScript client against a server with a small tool
    // table: the assistants that drive the program speak through that code.
    TEST (McpSdkClientTest, OfficialClientConnectsListsAndCallsTools)
    {
        if (const auto why = test::whyTheMcpClientCannotRun(); why.isNotEmpty())
            GTEST_SKIP() << why;
        const auto node = test::findNode();
        const auto clientFolder = test::mcpClientFolder();

        std::vector<ToolDefinition> tools;
        tools.push_back ({"qo_echo", "Echo", "Returns its arguments.",
                          makeObjectSchema ({}, {}, SchemaProperties::alwaysWrite), true,
                          [] (const juce::var& arguments) { return arguments; }});
        tools.push_back ({"qo_refuse", "Refuse", "Always refuses.", makeObjectSchema ({}), false,
                          [] (const juce::var&) -> juce::var { throw ToolError ("Tempo change was rejected"); }});

        McpHttpServer::Config config;
        config.token = makeAccessToken();
        config.basePort = 56364;
        config.name = "qo-studio";
        config.title = "QO Studio";
        config.version = "0.2.1";
        McpHttpServer server (tools, config);
        ASSERT_TRUE (server.start());

        const auto endpoint = McpHttpServer::endpointUrl (server.getPort());
        const juce::StringArray command{node.getFullPathName(),
                                        clientFolder.getChildFile ("check-server.mjs").getFullPathName(), endpoint,
                                        config.token};
        // The client runs on a thread of its own (within its bound): tool calls run on this
        // (message) thread, so it keeps dispatching while the client works.
        auto client = std::async (std::launch::async,
                                  [&command] {
                                      return qo::test::runBoundedCommand (command, {std::chrono::seconds (120), 1, {}});
                                  });
        qo::test::runMessagesUntil (
            [&] { return client.wait_for (std::chrono::seconds (0)) == std::future_status::ready; });
        const auto run = client.get();
        const juce::String output (run.output);
        EXPECT_TRUE (run.succeeded()) << output << run.errors << run.report;
        const auto summary = juce::JSON::parse (output.fromFirstOccurrenceOf ("{", true, false));
        EXPECT_TRUE (static_cast<bool> (summary["ok"])) << output;
        EXPECT_EQ (summary["refusal"].toString(), "Tempo change was rejected") << output;
    }

} // namespace
} // namespace qo::mcp
