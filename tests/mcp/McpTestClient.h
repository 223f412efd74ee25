// Test helpers for the tool server: a loopback HTTP client whose requests run
// on a worker thread while the test's (message) thread runs the tool calls the
// server posts, and stand-ins for the server's message queue and clock.
#pragma once

#include "mcp/McpHttpServer.h"

#include <httplib.h>
#include <juce_events/juce_events.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qo::mcp::test
{

struct HttpReply
{
    int status = 0; // 0: no connection
    std::string body;
    httplib::Headers headers;

    juce::var json() const
    {
        return juce::JSON::parse (juce::String::fromUTF8 (body.data(), static_cast<int> (body.size())));
    }

    std::string header (const std::string& name) const
    {
        const auto found = headers.find (name);
        return found != headers.end() ? found->second : std::string();
    }
};

struct HttpRequest
{
    std::string method = "POST";
    std::string path = "/mcp";
    std::string body;
    httplib::Headers headers;
};

inline HttpReply sendRequest (int port, const HttpRequest& request)
{
    httplib::Client client ("127.0.0.1", port);
    client.set_connection_timeout (2, 0);
    client.set_read_timeout (20, 0);
    httplib::Result result{nullptr, httplib::Error::Unknown};
    const std::string type = "application/json";
    if (request.method == "POST")
        result = client.Post (request.path, request.headers, request.body, type);
    else if (request.method == "GET")
        result = client.Get (request.path, request.headers);
    else if (request.method == "OPTIONS")
        result = client.Options (request.path, request.headers);
    else if (request.method == "PUT")
        result = client.Put (request.path, request.headers, request.body, type);
    else if (request.method == "DELETE")
        result = client.Delete (request.path, request.headers, request.body, type);

    HttpReply reply;
    if (result)
    {
        reply.status = result->status;
        reply.body = result->body;
        reply.headers = result->headers;
    }
    return reply;
}

/** Starts the request on a worker thread and returns its future. */
inline std::future<HttpReply> sendInBackground (int port, HttpRequest request)
{
    return std::async (std::launch::async, [port, request] { return sendRequest (port, request); });
}

/**
    Stands in for the message thread's queue (`Config::postToMessageThread`):
    keeps every call the server posts until the test runs it, so a test knows
    when a call was posted and decides whether it ever runs.
*/
class HeldMessageQueue
{
public:
    std::function<bool (std::function<void()>)> poster()
    {
        return [this] (std::function<void()> call)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            held.push_back (std::move (call));
            ++posts;
            posted.notify_all();
            return true;
        };
    }

    /** Until `count` calls have been posted since the queue was made. */
    void waitForPosts (int count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        posted.wait (lock, [this, count] { return posts >= count; });
    }

    int postCount()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return posts;
    }

    /** Runs the held calls on the calling (message) thread, in the order they came. */
    void runHeld()
    {
        std::vector<std::function<void()>> calls;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            calls.swap (held);
        }

        for (auto& call : calls)
            call();
    }

private:
    std::mutex mutex;
    std::condition_variable posted;
    std::vector<std::function<void()>> held;
    int posts = 0;
};

/** The server's clock (`Config::clock`), moved by the test instead of waited for. */
class ManualClock
{
public:
    std::function<std::chrono::steady_clock::time_point()> reader()
    {
        return [this] { return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds (elapsed.load()); };
    }

    void advance (std::chrono::milliseconds by) { elapsed.fetch_add (by.count()); }

private:
    std::atomic<std::int64_t> elapsed{0};
};

/** Runs the calls the server posts to `queue` until the reply arrives. */
inline HttpReply awaitRunningHeldCalls (std::future<HttpReply>& reply, HeldMessageQueue& queue)
{
    while (reply.wait_for (std::chrono::milliseconds (0)) != std::future_status::ready)
    {
        queue.runHeld();
        std::this_thread::yield();
    }

    return reply.get();
}

/** A socket of another process holding a loopback port. */
class PortHolder
{
public:
    explicit PortHolder (int port, bool shareable = false)
    {
        socketHandle = ::socket (AF_INET, SOCK_STREAM, 0);
        // Lets the holder bind over connections of earlier tests that linger
        // in TIME_WAIT; it still cannot share a port with a listener.
        int reuse = 1;
        ::setsockopt (socketHandle, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof (reuse));
        if (shareable)
        {
            int yes = 1;
            ::setsockopt (socketHandle, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof (yes));
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons (static_cast<uint16_t> (port));
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        holding = ::bind (socketHandle, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0 &&
                  ::listen (socketHandle, 4) == 0;
    }

    ~PortHolder() { ::close (socketHandle); }

    PortHolder (const PortHolder&) = delete;
    PortHolder& operator= (const PortHolder&) = delete;

    bool isHolding() const { return holding; }

private:
    int socketHandle = -1;
    bool holding = false;
};

/** The first port of [from, end) that nothing on this machine holds now, or 0. A test of the
    program's fixed range expects the server there: a client connection of another process may
    hold any port of the kernel's ephemeral range, which that range lies in. */
inline int firstFreePort (int from, int end)
{
    for (int port = from; port < end; ++port)
        if (PortHolder (port).isHolding())
            return port;
    return 0;
}

/** The node program on the PATH, or no file when it is not installed. */
inline juce::File findNode()
{
    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        const auto candidate = juce::File::getCurrentWorkingDirectory().getChildFile (folder).getChildFile ("node");
        if (candidate.existsAsFile())
            return candidate;
    }
    return {};
}

/** The scripts that drive a server with the official MCP client; its packages are installed
    by scripts/setup.sh. */
inline juce::File mcpClientFolder()
{
    return juce::File (QO_SOURCE_DIR).getChildFile ("tests/mcp-client");
}

/** Empty when node and the client's packages are there; else why a test must skip. */
inline juce::String whyTheMcpClientCannotRun()
{
    if (findNode() == juce::File())
        return "node is not installed";
    if (! mcpClientFolder().getChildFile ("node_modules").isDirectory())
        return "run scripts/setup.sh to install the MCP client in " + mcpClientFolder().getFullPathName();
    return {};
}

inline std::string bearer (const juce::String& token)
{
    return "Bearer " + token.toStdString();
}

inline juce::String oneLine (const juce::var& value)
{
    return juce::JSON::toString (value, true, 15);
}

/** The literal rewritten by the same writer, so only content and member order count. */
inline juce::String oneLine (const char* jsonLiteral)
{
    return oneLine (juce::JSON::parse (juce::String::fromUTF8 (jsonLiteral)));
}

} // namespace qo::mcp::test
