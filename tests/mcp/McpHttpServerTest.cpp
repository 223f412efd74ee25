/*
 * Runs an McpHttpServer on real loopback ports and checks how it picks a port, starts and stops,
 * and which HTTP requests it lets through. A test builds a Config with makeConfig and hands it to
 * startServer, which keeps the token for authorised() to put into later requests, so startServer
 * has to come first. sendRequest then makes a real connection, and its reply carries status 0 when
 * none was made. PortHolder occupies ports to force the server onward. Tests that expect start()
 * to fail build a local server instead, because startServer asserts success.
 */
#include "mcp/McpHttpServer.h"

#include "mcp/McpAccessToken.h"
#include "tests/mcp/McpTestClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qo::mcp
{
namespace
{
    using test::bearer;
    using test::HttpRequest;
    using test::PortHolder;
    using test::sendRequest;

    // Every range these tests bind lies below the kernel's ephemeral ports (32768 and up on
    // Linux): a client connection of any process running beside them may take an ephemeral
    // port, and one inside a range that a test expects free would move the server on.
    constexpr int rangeBasePort = 30124;
    // A ping calls no tool, so the fixture's tool table can stay empty and a 200 still shows that
    // the request passed the access checks.
    constexpr const char* pingBody = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";

    // The default of 16 ports gives 30124 to 30139 for rangeBasePort and 30324 to 30339 for
    // testBasePort, so the two ranges do not overlap. StartFailsWhenEveryPortOfTheRangeIsTaken
    // occupies 16 ports to match this default; change both together.
    McpHttpServer::Config makeConfig (int basePort, int portCount = 16)
    {
        McpHttpServer::Config config;
        config.token = makeAccessToken();
        config.basePort = basePort;
        config.portCount = portCount;
        config.name = "qo-studio";
        return config;
    }

    class McpHttpServerTest : public ::testing::Test
    {
    protected:
        // Ports away from the other ranges here and from the program's, so a running copy of
        // the program does not disturb these tests.
        static constexpr int testBasePort = 30324;

        // Returns void because gtest's ASSERT macros need that in the function that uses them.
        void startServer (McpHttpServer::Config config)
        {
            // Copied before config is moved from in the next statement; afterwards its token could
            // not be relied on.
            token = config.token;
            server = std::make_unique<McpHttpServer> (tools, std::move (config));
            ASSERT_TRUE (server->start());
        }

        // Reads the token that startServer stored, so a request built earlier would carry an empty
        // credential.
        HttpRequest authorised (std::string method, std::string path = "/mcp", std::string body = pingBody) const
        {
            return {std::move (method), std::move (path), std::move (body), {{"Authorization", bearer (token)}}};
        }

        // Declared before server, so it is destroyed after it: members go in reverse order of
        // declaration.
        std::vector<ToolDefinition> tools;
        juce::String token;
        std::unique_ptr<McpHttpServer> server;
    };

    TEST_F (McpHttpServerTest, BindsTheFirstFreePortOfTheRange)
    {
        PortHolder first (rangeBasePort);
        PortHolder second (rangeBasePort + 1);
        ASSERT_TRUE (first.isHolding() && second.isHolding());

        // With 30124 and 30125 held, the search has to pass two taken ports and settle on 30126.
        startServer (makeConfig (rangeBasePort));
        EXPECT_EQ (server->getPort(), rangeBasePort + 2);
        EXPECT_TRUE (server->isRunning());
        EXPECT_EQ (sendRequest (rangeBasePort + 2, authorised ("POST")).status, 200);
    }

    // The address the discovery file and the modal give clients: a client that only has the URL
    // reaches the server.
    TEST_F (McpHttpServerTest, AClientReachesTheServerAtItsEndpointUrl)
    {
        EXPECT_EQ (McpHttpServer::endpointUrl (55124), "http://127.0.0.1:55124/mcp");

        startServer (makeConfig (testBasePort));
        const auto url = McpHttpServer::endpointUrl (server->getPort()).toStdString();
        const auto pathStart = url.find ('/', std::string ("http://").size());
        ASSERT_NE (pathStart, std::string::npos) << url;

        httplib::Client client (url.substr (0, pathStart));
        client.set_connection_timeout (2, 0);
        const auto reply =
            client.Post (url.substr (pathStart), {{"Authorization", bearer (token)}}, pingBody, "application/json");
        // Has to be an ASSERT: the result holds no response when the connection failed, and the
        // lines below dereference it.
        ASSERT_TRUE (reply) << url;
        EXPECT_EQ (reply->status, 200) << url;
        EXPECT_EQ (juce::JSON::parse (juce::String (reply->body))["id"], juce::var (1)) << reply->body;
    }

    TEST_F (McpHttpServerTest, StartFailsWhenEveryPortOfTheRangeIsTaken)
    {
        // PortHolder can be neither copied nor moved, so the vector keeps pointers. The sockets
        // stay open until the test ends, past the start() below.
        std::vector<std::unique_ptr<PortHolder>> holders;
        for (int port = rangeBasePort; port < rangeBasePort + 16; ++port)
        {
            holders.push_back (std::make_unique<PortHolder> (port));
            ASSERT_TRUE (holders.back()->isHolding());
        }

        McpHttpServer refused (tools, makeConfig (rangeBasePort));
        EXPECT_FALSE (refused.start());
        EXPECT_FALSE (refused.isRunning());
        EXPECT_EQ (refused.getPort(), 0);
    }

    TEST_F (McpHttpServerTest, DoesNotShareAPortWithASocketThatAllowsPortReuse)
    {
        // The second argument sets SO_REUSEPORT on the holder. Linux lets two listeners of one
        // user share a port when both set it and spreads connections between them, so a server
        // that set it too would bind 30324 here instead of moving to 30325.
        PortHolder sharer (testBasePort, true);
        ASSERT_TRUE (sharer.isHolding());

        startServer (makeConfig (testBasePort));
        EXPECT_EQ (server->getPort(), testBasePort + 1);
    }

    TEST_F (McpHttpServerTest, ASecondInstanceMovesToTheNextPort)
    {
        startServer (makeConfig (testBasePort));
        // Both servers begin their search at the same base port, and the first still listens while
        // the second starts.
        McpHttpServer second (tools, makeConfig (testBasePort));
        ASSERT_TRUE (second.start());
        EXPECT_EQ (second.getPort(), server->getPort() + 1);
    }

    TEST_F (McpHttpServerTest, PortCountBelowTwoTriesOnlyTheBasePort)
    {
        // Only 30324 is held, so a server that went on to 30325 for one of these counts would
        // start and fail the test.
        PortHolder holder (testBasePort);
        ASSERT_TRUE (holder.isHolding());
        for (const int count : {0, 1, -3})
        {
            McpHttpServer refused (tools, makeConfig (testBasePort, count));
            EXPECT_FALSE (refused.start()) << count;
        }
    }

    TEST_F (McpHttpServerTest, RefusesToStartWithoutAToken)
    {
        // No port is held here, so the refusal comes from the missing token and not from a full
        // range.
        auto config = makeConfig (testBasePort);
        config.token = {};
        McpHttpServer refused (tools, config);
        EXPECT_FALSE (refused.start());
        EXPECT_FALSE (refused.isRunning());
    }

    TEST_F (McpHttpServerTest, SecondStartKeepsThePort)
    {
        startServer (makeConfig (testBasePort));
        const int port = server->getPort();
        // Starting a running server reports success and leaves it where it is; a fresh search
        // would find its own port taken and move on.
        EXPECT_TRUE (server->start());
        EXPECT_EQ (server->getPort(), port);
    }

    TEST_F (McpHttpServerTest, StopClosesThePortAndStartListensAgain)
    {
        startServer (makeConfig (testBasePort));
        const int port = server->getPort();
        server->stop();
        EXPECT_FALSE (server->isRunning());
        // Status 0 means that no connection was made, as opposed to an HTTP error from a server
        // that still listens.
        EXPECT_EQ (sendRequest (port, authorised ("POST")).status, 0);

        // A second stop on a stopped server has to be harmless and must not prevent a later start.
        // The port is read again below because the restart searches the range anew, while the
        // token stays the same.
        server->stop();
        ASSERT_TRUE (server->start());
        EXPECT_EQ (sendRequest (server->getPort(), authorised ("POST")).status, 200);
    }

    TEST_F (McpHttpServerTest, OriginsOutsideLoopbackHttpAreForbiddenEvenWithTheToken)
    {
        startServer (makeConfig (testBasePort));
        const struct
        {
            const char* origin;
            int status;
        } cases[] = {
            {"http://localhost:3000", 200},
            {"http://localhost", 200},
            {"http://127.0.0.1", 200},
            {"http://127.0.0.1:8080", 200},
            {"http://evil.example", 403},
            {"http://127.0.0.1.evil.com", 403},
            {"null", 403},
            {"https://localhost", 403},
            {"https://127.0.0.1:3000", 403},
            {"http://LOCALHOST", 403},
        };
        for (const auto& c : cases)
        {
            auto request = authorised ("POST");
            request.headers.emplace ("Origin", c.origin);
            const auto reply = sendRequest (server->getPort(), request);
            EXPECT_EQ (reply.status, c.status) << c.origin;
            if (c.status == 403)
            {
                // The id is null because the refusal does not take up the request's own id, which
                // is 1 in pingBody.
                EXPECT_EQ (test::oneLine (reply.json()),
                           test::oneLine (
                               R"({"jsonrpc":"2.0","id":null,"error":{"code":-32000,"message":"Forbidden origin"}})"))
                    << c.origin;
            }
        }
    }

    TEST_F (McpHttpServerTest, AnythingButTheExactBearerCredentialIsUnauthorised)
    {
        startServer (makeConfig (testBasePort));
        const std::string exact = bearer (token);
        // Each entry breaks one thing: no header, the scheme's case, trailing text with and
        // without a space, a doubled space, a missing first character, and a changed ending behind
        // the first 63 characters. A comparison that trims, ignores case or stops at a prefix
        // would accept one of them.
        const std::string credentials[] = {
            "",
            "bearer " + token.toStdString(),
            exact + " x",
            exact + "x",
            "Bearer  " + token.toStdString(),
            "Bearer " + token.toStdString().substr (1),
            "Bearer " + token.toStdString().substr (0, 63) + "x",
        };
        for (const auto& credential : credentials)
        {
            // Built by hand because authorised() would already add the right credential.
            HttpRequest request{"POST", "/mcp", pingBody, {}};
            // The empty entry stands for a request with no Authorization header at all.
            if (! credential.empty())
                request.headers.emplace ("Authorization", credential);
            const auto reply = sendRequest (server->getPort(), request);
            EXPECT_EQ (reply.status, 401) << credential;
            EXPECT_EQ (reply.header ("WWW-Authenticate"), "Bearer");
            EXPECT_EQ (reply.header ("Content-Type"), "application/json; charset=utf-8");
            EXPECT_EQ (
                test::oneLine (reply.json()),
                test::oneLine (R"({"jsonrpc":"2.0","id":null,"error":{"code":-32001,"message":"Unauthorized"}})"));
        }
        // The right credential still works after seven refusals, so failed attempts do not lock
        // the client out.
        EXPECT_EQ (sendRequest (server->getPort(), authorised ("POST")).status, 200);
    }

    TEST_F (McpHttpServerTest, EveryConnectionClosesAfterOneRequestSoStopNeverWaitsOnAnIdleOne)
    {
        startServer (makeConfig (testBasePort));
        auto request = authorised ("POST");
        // The client asks for the connection to be kept, so the close in the reply is the server's
        // decision.
        request.headers.emplace ("Connection", "keep-alive");
        EXPECT_EQ (sendRequest (server->getPort(), request).header ("Connection"), "close");
    }

    TEST_F (McpHttpServerTest, GetIsRefusedAfterTheAccessCheck)
    {
        startServer (makeConfig (testBasePort));
        // Without a token the answer is 401 and not 405, so a caller without access does not learn
        // which methods the path takes.
        EXPECT_EQ (sendRequest (server->getPort(), {"GET", "/mcp", "", {}}).status, 401);

        const auto reply = sendRequest (server->getPort(), authorised ("GET", "/mcp", ""));
        EXPECT_EQ (reply.status, 405);
        EXPECT_EQ (reply.header ("Allow"), "POST, OPTIONS");
        EXPECT_EQ (reply.header ("Content-Type"), "text/plain; charset=utf-8");
        EXPECT_EQ (reply.body, "This QO Studio MCP server does not provide an SSE stream.");
    }

    TEST_F (McpHttpServerTest, OptionsNeedsNoToken)
    {
        startServer (makeConfig (testBasePort));
        const auto reply = sendRequest (server->getPort(), {"OPTIONS", "/mcp", "", {}});
        EXPECT_EQ (reply.status, 204);
        EXPECT_EQ (reply.header ("Allow"), "POST, GET, OPTIONS");
        EXPECT_TRUE (reply.body.empty());
        // header() gives an empty text for an absent header. Without this one a browser does not
        // let a page of another origin read the reply.
        EXPECT_EQ (reply.header ("Access-Control-Allow-Origin"), "");
    }

    TEST_F (McpHttpServerTest, OtherPathsAndMethodsAreNotFound)
    {
        startServer (makeConfig (testBasePort));
        // The path must match exactly, so a trailing slash is already another path. PUT and DELETE
        // on /mcp get 404, unlike GET with its 405.
        for (const auto& request :
             {authorised ("POST", "/mcp/"), authorised ("POST", "/other"), authorised ("PUT"), authorised ("DELETE")})
            EXPECT_EQ (sendRequest (server->getPort(), request).status, 404) << request.method << " " << request.path;

        // The query is not part of the path that is matched.
        EXPECT_EQ (sendRequest (server->getPort(), authorised ("POST", "/mcp?session=1")).status, 200);
    }

    TEST_F (McpHttpServerTest, OversizedBodiesAreRefusedBeforeTheyAreRead)
    {
        auto config = makeConfig (testBasePort);
        config.maxRequestBodyBytes = 1024;
        startServer (config);

        auto padded = authorised ("POST");
        // The body is 47 characters before the padding, 900 of padding and 2 to close it: 949
        // bytes, just under the limit of 1024. The extra pad member does not disturb the ping.
        padded.body =
            std::string (R"({"jsonrpc":"2.0","id":1,"method":"ping","pad":")") + std::string (900, 'x') + "\"}";
        ASSERT_LT (padded.body.size(), 1024u);
        EXPECT_EQ (sendRequest (server->getPort(), padded).status, 200);

        // The same message with 4096 characters of padding comes to 4145 bytes, so size alone
        // separates the 413 from the 200 above.
        auto oversized = authorised ("POST");
        oversized.body =
            std::string (R"({"jsonrpc":"2.0","id":1,"method":"ping","pad":")") + std::string (4096, 'x') + "\"}";
        EXPECT_EQ (sendRequest (server->getPort(), oversized).status, 413);
    }

} // namespace
} // namespace qo::mcp
