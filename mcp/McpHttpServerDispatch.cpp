#include "mcp/McpHttpServerImpl.h"

#include "domain/JsonNesting.h"
#include "mcp/JsonRpcText.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qo::mcp
{
namespace
{
    constexpr const char* dispatchJsonContentType = "application/json; charset=utf-8";
    constexpr const char* shutdownMessage = "QO Studio MCP server is shutting down";

    juce::var makeObject()
    {
        return juce::var (new juce::DynamicObject());
    }

    // MCP clients validate structuredContent as an object; a handler that
    // returns anything else has its value wrapped so the answer stays valid.
    juce::var asResultObject (const juce::var& value)
    {
        if (value.getDynamicObject() != nullptr)
            return value;
        auto wrapped = makeObject();
        wrapped.getDynamicObject()->setProperty ("result", value);
        return wrapped;
    }

    // Shared by the waiting HTTP worker and the call posted to the message
    // thread; whichever lets go last frees it.
    struct PendingCall
    {
        std::mutex mutex;
        std::condition_variable condition;
        bool done = false;
        bool failed = false;
        // Set by the worker when it gives up before the handler began, so a
        // call the client was told had failed never edits the project later.
        bool abandoned = false;
        // Set by the message thread just before the handler runs; from then
        // on the worker waits for the outcome instead of giving up.
        bool started = false;
        juce::var result;
        juce::String error;

        void complete (const juce::var& value, bool hasFailed, const juce::String& errorText)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                result = value;
                failed = hasFailed;
                error = errorText;
                done = true;
            }
            condition.notify_all();
        }
    };
} // namespace

void McpHttpServer::Impl::handlePost (const httplib::Request& request, httplib::Response& response)
{
    auto answer = [&response] (int status, std::string body)
    {
        response.status = status;
        response.set_content (std::move (body), dispatchJsonContentType);
    };

    juce::var message;
    const auto& body = request.body;
    const bool validText = juce::CharPointer_UTF8::isValidString (body.data(), static_cast<int> (body.size()));

    // The nesting is bounded before JUCE's recursive parser sees the body: a body of nothing
    // but brackets would run this HTTP thread out of stack and end the program.
    if (! validText || ! domain::jsonNestsWithinLimit (body) ||
        juce::JSON::parse (juce::String::fromUTF8 (body.data(), static_cast<int> (body.size())), message).failed())
    {
        answer (400, jsonRpcErrorText ({}, -32700, "Parse error"));
        return;
    }

    if (message.isArray())
    {
        answer (400, jsonRpcErrorText ({}, -32600, "Batch requests are not supported"));
        return;
    }

    const auto* object = message.getDynamicObject();
    if (object == nullptr)
    {
        answer (400, jsonRpcErrorText ({}, -32600, "Invalid Request"));
        return;
    }

    if (object->hasProperty ("method") && object->getProperty ("method").isString())
    {
        if (object->hasProperty ("id"))
            answer (200, dispatch (message));
        else
            response.status = 202;
        return;
    }

    if (object->hasProperty ("result") || object->hasProperty ("error"))
    {
        response.status = 202;
        return;
    }

    answer (400, jsonRpcErrorText ({}, -32600, "Invalid Request"));
}

std::string McpHttpServer::Impl::dispatch (const juce::var& request)
{
    const auto id = request.getProperty ("id", {});
    if (request.getProperty ("jsonrpc", {}).toString() != "2.0")
        return jsonRpcErrorText (id, -32600, "Invalid JSON-RPC version");

    const auto method = request.getProperty ("method", {}).toString();
    const auto params = request.getProperty ("params", {});

    try
    {
        if (method == "initialize")
            return handleInitialize (id, params);
        if (method == "ping")
            return jsonRpcResultText (id, "{}");
        if (method == "tools/list")
            return jsonRpcResultText (id, toolsListText);
        if (method == "tools/call")
            return handleToolsCall (id, params);
        return jsonRpcErrorText (id, -32601, "Method not found: " + method);
    }
    catch (const TransportAbort& abort)
    {
        return jsonRpcErrorText (id, -32603, abort.message);
    }
    catch (const std::exception& exception)
    {
        return jsonRpcErrorText (id, -32603, juce::String::fromUTF8 (exception.what()));
    }
}

std::string McpHttpServer::Impl::handleInitialize (const juce::var& id, const juce::var& params) const
{
    juce::String version = "2025-06-18";
    if (params.getDynamicObject() != nullptr)
    {
        const auto requested = params.getProperty ("protocolVersion", {}).toString();
        if (requested == "2025-06-18" || requested == "2025-03-26" || requested == "2024-11-05")
            version = requested;
    }

    auto toolCapability = makeObject();
    toolCapability.getDynamicObject()->setProperty ("listChanged", false);
    auto capabilities = makeObject();
    capabilities.getDynamicObject()->setProperty ("tools", toolCapability);

    auto serverInfo = makeObject();
    serverInfo.getDynamicObject()->setProperty ("name", config.name);
    serverInfo.getDynamicObject()->setProperty ("title", config.title);
    serverInfo.getDynamicObject()->setProperty ("version", config.version);

    auto result = makeObject();
    auto* object = result.getDynamicObject();
    object->setProperty ("protocolVersion", version);
    object->setProperty ("capabilities", capabilities);
    object->setProperty ("serverInfo", serverInfo);
    object->setProperty ("instructions", config.instructions);
    return jsonRpcResultText (id, jsonRpcValueText (result));
}

std::string McpHttpServer::Impl::writeToolsList() const
{
    juce::Array<juce::var> list;
    for (const auto& tool : *tools)
    {
        auto annotations = makeObject();
        annotations.getDynamicObject()->setProperty ("readOnlyHint", tool.readOnly);

        auto entry = makeObject();
        auto* object = entry.getDynamicObject();
        object->setProperty ("name", tool.name);
        object->setProperty ("title", tool.title);
        object->setProperty ("description", tool.description);
        object->setProperty ("inputSchema", tool.inputSchema);
        object->setProperty ("annotations", annotations);
        list.add (entry);
    }

    auto result = makeObject();
    result.getDynamicObject()->setProperty ("tools", list);
    return jsonRpcValueText (result);
}

std::string McpHttpServer::Impl::handleToolsCall (const juce::var& id, const juce::var& params)
{
    const auto startMs = juce::Time::currentTimeMillis();
    auto report = [this, startMs] (const juce::String& name, bool succeeded, const juce::String& error)
    {
        if (config.onToolCall)
            config.onToolCall (name, succeeded, error, juce::Time::currentTimeMillis() - startMs);
    };

    if (params.getDynamicObject() == nullptr)
    {
        report ({}, false, "Invalid params");
        return jsonRpcErrorText (id, -32602, "Invalid params");
    }

    const auto name = params.getProperty ("name", {}).toString();
    const ToolDefinition* tool = nullptr;
    for (const auto& candidate : *tools)
    {
        if (candidate.name == name)
        {
            tool = &candidate;
            break;
        }
    }
    if (tool == nullptr)
    {
        report (name, false, "Unknown tool: " + name);
        return jsonRpcErrorText (id, -32602, "Unknown tool: " + name);
    }

    auto arguments = params.getProperty ("arguments", {});
    if (arguments.isVoid() || arguments.isUndefined())
        arguments = makeObject();
    else if (arguments.getDynamicObject() == nullptr)
    {
        report (name, false, "Tool arguments must be an object");
        return jsonRpcErrorText (id, -32602, "Tool arguments must be an object");
    }

    juce::var result;
    juce::String error;
    try
    {
        result = asResultObject (invokeOnMessageThread (tool->handler, arguments));
    }
    catch (const ToolError& toolError)
    {
        error = juce::String::fromUTF8 (toolError.what());
        result = makeObject();
        result.getDynamicObject()->setProperty ("ok", false);
        result.getDynamicObject()->setProperty ("error", error);
    }

    const bool succeeded = error.isEmpty();
    report (name, succeeded, error);

    // Each worker keeps the memory it writes a result's text into for its next answer (up to a
    // bound): a large result then touches no fresh memory, whose first touch costs more than
    // the writing itself.
    constexpr std::size_t keptScratchBytes = 8 * 1024 * 1024;
    thread_local std::string scratch;
    std::string answer;
    writeToolCallAnswer (answer, scratch, id, result, ! succeeded);

    if (scratch.capacity() > keptScratchBytes)
        std::string().swap (scratch);

    return answer;
}

juce::var McpHttpServer::Impl::invokeOnMessageThread (const ToolDefinition::Handler& handler,
                                                      const juce::var& arguments)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (! handler)
            throw ToolError ("Tool failed: the tool has no handler");
        return handler (arguments);
    }

    auto pending = std::make_shared<PendingCall>();
    auto posted = [pending, serverAlive = alive, handler, arguments]
    {
        {
            const std::lock_guard<std::mutex> lock (pending->mutex);
            if (pending->abandoned)
                return;
            if (! serverAlive->load())
            {
                pending->failed = true;
                pending->error = shutdownMessage;
                pending->done = true;
                pending->condition.notify_all();
                return;
            }
            pending->started = true;
        }

        try
        {
            if (! handler)
                throw ToolError ("Tool failed: the tool has no handler");
            pending->complete (handler (arguments), false, {});
        }
        catch (const ToolError& toolError)
        {
            pending->complete ({}, true, juce::String::fromUTF8 (toolError.what()));
        }
        catch (const std::exception& exception)
        {
            pending->complete ({}, true, "Tool failed: " + juce::String::fromUTF8 (exception.what()));
        }
    };

    // The time-out counts from the hand-over: taken after it, a worker thread
    // descheduled between the post and its wait would start counting late (and
    // a clock read only then could miss time that had already passed).
    const auto now = [this] { return config.clock ? config.clock() : std::chrono::steady_clock::now(); };
    const auto deadline = now() + std::chrono::milliseconds (juce::jmax (0, config.messageThreadTimeoutMs));

    const auto wasPosted = config.postToMessageThread ? config.postToMessageThread (std::move (posted))
                                                      : juce::MessageManager::getInstanceWithoutCreating() != nullptr &&
                                                            juce::MessageManager::callAsync (std::move (posted));

    if (! wasPosted)
        throw TransportAbort{"Could not reach the QO Studio message thread"};

    std::unique_lock<std::mutex> lock (pending->mutex);
    while (! pending->done)
    {
        // Once the handler has begun it is finishing on the message thread,
        // so its outcome is awaited rather than reported as a failure that
        // did in fact take effect.
        if (! pending->started)
        {
            if (shuttingDown.load())
            {
                pending->abandoned = true;
                throw TransportAbort{shutdownMessage};
            }
            if (now() >= deadline)
            {
                pending->abandoned = true;
                throw TransportAbort{"Timed out waiting for the QO Studio message thread"};
            }
        }
        pending->condition.wait_for (lock, std::chrono::milliseconds (50));
    }

    if (pending->failed)
        throw ToolError (pending->error.toStdString());
    return pending->result;
}

} // namespace qo::mcp
