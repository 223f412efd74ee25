#pragma once

#include "bench/BenchFiles.h"
#include "bench/LargeToolProject.h"
#include "desktop/mcp/DesktopMcpService.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/UndoSnapshotRegistry.h"

#include <httplib.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/*
    What the AI tool benchmarks share: the tool service over the large project with the
    controller's undo history and step hooks, a client posting JSON-RPC to its server, and the
    means to build and end fixtures on the message thread from the benchmark thread (the
    program's main thread runs the dispatch loop: `runBesideMessageThread`).
*/
namespace qo::bench
{

/** Runs `work` on the message thread and waits for it. Called from the benchmark thread. */
inline void onMessageThread (std::function<void()> work)
{
    juce::MessageManager::getInstance()->callFunctionOnMessageThread (
        [] (void* context) -> void*
        {
            (*static_cast<std::function<void()>*> (context))();
            return nullptr;
        },
        &work);
}

/** The median of the timings, in milliseconds; 0 for none. */
inline double medianOf (std::vector<double> milliseconds)
{
    if (milliseconds.empty())
        return 0.0;

    std::nth_element (milliseconds.begin(),
                      milliseconds.begin() + static_cast<std::ptrdiff_t> (milliseconds.size() / 2), milliseconds.end());
    return milliseconds[milliseconds.size() / 2];
}

/** The large project, the controller's undo history and edit transactions, and the tool service
    with the controller's sequencer and project step hooks, its server started. Built and ended
    on the message thread. */
struct ToolServiceOnProject
{
    /** `moreHooks` adds the host hooks a benchmark needs beside the step hooks. */
    explicit ToolServiceOnProject (bool withSong,
                                   const std::function<void (desktop::DesktopMcpHostHooks&)>& moreHooks = {})
        : project (withSong)
        , transactions (project.session, *project.engine, history, std::make_shared<desktop::UndoSnapshotRegistry>())
    {
        desktop::DesktopMcpHostHooks hooks;

        if (moreHooks != nullptr)
            moreHooks (hooks);

        hooks.beginSequencerEdit = [this] (const juce::String& name)
        {
            if (transactions.isSequencerEditOpen())
                return false;

            transactions.beginSequencerEdit (name);
            return transactions.isSequencerEditOpen();
        };
        hooks.commitSequencerEdit = [this] { transactions.commitSequencerEdit(); };
        hooks.beginProjectEdit = [this] (const juce::String& name)
        {
            if (transactions.isProjectEditOpen())
                return false;

            transactions.beginProjectEdit (name);
            return transactions.isProjectEditOpen();
        };
        hooks.commitProjectEdit = [this] { transactions.commitProjectEdit(); };
        hooks.revertProjectEdit = [this] { transactions.revertProjectEdit(); };
        service = std::make_unique<desktop::DesktopMcpService> (project.session, *project.engine, std::move (hooks),
                                                                folder.folder.getChildFile ("QO Studio"));
        service->start();
    }

    BenchScratchFolder folder{"tool-service-bench"};
    LargeToolProject project;
    desktop::DesktopUndoHistory history;
    desktop::DesktopEditTransactions transactions;
    std::unique_ptr<desktop::DesktopMcpService> service;
};

/** Posts JSON-RPC bodies to the service's server over one kept-alive connection, timing each
    round trip; every answer must be a successful result. */
class ToolClient
{
public:
    explicit ToolClient (const desktop::DesktopMcpService& service)
        : client ("127.0.0.1", service.getServerPort())
        , headers{{"Authorization", ("Bearer " + service.getToken()).toStdString()}}
    {
        client.set_keep_alive (true);
        client.set_read_timeout (20, 0);
    }

    /** The round trip's milliseconds; negative when the call failed. */
    double post (const std::string& body)
    {
        const auto started = std::chrono::steady_clock::now();
        const auto result = client.Post ("/mcp", headers, body, "application/json");
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;

        if (! result || result->status != 200)
            return -1.0;

        const auto answer =
            juce::JSON::parse (juce::String::fromUTF8 (result->body.data(), static_cast<int> (result->body.size())));

        if (answer.hasProperty ("error") || static_cast<bool> (answer["result"]["isError"]))
            return -1.0;

        return took.count();
    }

private:
    httplib::Client client;
    httplib::Headers headers;
};

/** A "tools/call" request of `tool` with the arguments object given as JSON text. */
inline std::string toolCallBody (int id, const char* tool, const juce::String& arguments)
{
    juce::String body;
    body << R"({"jsonrpc": "2.0", "id": )" << id << R"(, "method": "tools/call", "params": {"name": ")" << tool
         << R"(", "arguments": )" << arguments << "}}";
    return body.toStdString();
}

} // namespace qo::bench
