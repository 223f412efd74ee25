#include "mcp/McpHttpServer.h"

#include "mcp/McpAccessToken.h"
#include "tests/mcp/McpTestClient.h"
#include "tests/support/BoundedChild.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace qo::mcp
{
namespace
{
    // Ports of their own, away from the other tool-server tests and the program's range.
    constexpr int testBasePort = 30384;
    constexpr const char* parseError = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";

    // The server reads its tool table for its whole life: a temporary one (this test once passed
    // `{}`) was gone before the first request and the handler read freed stack.
    static_assert (! std::is_constructible_v<McpHttpServer, std::vector<ToolDefinition>&&, McpHttpServer::Config>);

    std::string nested (int depth, const std::string& inner = "1")
    {
        return std::string (static_cast<std::size_t> (depth), '[') + inner +
               std::string (static_cast<std::size_t> (depth), ']');
    }

    std::string callWithArguments (const std::string& arguments)
    {
        return R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"qo_none","arguments":{"deep":)" +
               arguments + "}}}";
    }

    TEST (McpHttpServerNesting, DeeplyNestedBodiesAreParseErrorsAndTheServerKeepsServing)
    {
        // A body of 100,000 brackets overflowed the HTTP thread's stack inside JUCE's recursive
        // parser and ended the program; the child process keeps such a fault out of this one.
        qo::test::expectBoundedChild (
            {},
            []
            {
                McpHttpServer::Config config;
                config.token = makeAccessToken();
                config.basePort = testBasePort;
                config.portCount = 16;
                config.name = "qo-studio";
                const std::vector<ToolDefinition> noTools;
                McpHttpServer server (noTools, config);
                ASSERT_TRUE (server.start());

                const auto post = [&] (const std::string& body)
                {
                    return test::sendRequest (server.getPort(),
                                              {"POST", "/mcp", body, {{"Authorization", test::bearer (config.token)}}});
                };

                for (const auto& body :
                     {nested (100000), callWithArguments (nested (100000)), "{\"a\":" + nested (300, "\"[[[[\"") + "}"})
                {
                    const auto reply = post (body);
                    EXPECT_EQ (reply.status, 400) << body.substr (0, 80);
                    EXPECT_EQ (test::oneLine (reply.json()), test::oneLine (juce::JSON::parse (parseError)));
                }

                // Nesting that real clients send is read as before, brackets inside strings
                // not counted, and the server still answers.
                const auto deepButFine = post (callWithArguments (nested (200, "\"]]]]]]]]]]\"")));
                EXPECT_EQ (deepButFine.status, 200);
                EXPECT_NE (deepButFine.body.find ("Unknown tool: qo_none"), std::string::npos) << deepButFine.body;

                const auto ping = post (R"({"jsonrpc":"2.0","id":9,"method":"ping"})");
                EXPECT_EQ (ping.status, 200);
                EXPECT_EQ (test::oneLine (ping.json()),
                           test::oneLine (juce::JSON::parse (R"({"jsonrpc":"2.0","id":9,"result":{}})")));
                server.stop();
            });
    }
} // namespace
} // namespace qo::mcp
