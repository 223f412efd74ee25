#pragma once

#include "LoopbackPorts.h"
#include "ManualTransferClock.h"
#include "link/server/QOProjectTransferServer.h"
#include "project/ProjectFolders.h"
#include "project/ProjectImportDispatcher.h"
#include "project/ProjectNaming.h"
#include "tests/fake-phone/FakePhoneDiscovery.h"
#include "tests/fake-phone/FakePhoneTransfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace qo::link::test
{

/**
    A transfer server on 127.0.0.1 with a port of its own, its responder on
    loopback ports, the project layer's folders, names and import (or an
    importer of the test's own), and every state it publishes kept in order.
    `waitFor` finds the next published state that matches, after the last one
    found; its limit only keeps a broken server from hanging the run.
*/
class TransferServerHarness
{
public:
    using State = QOProjectTransferServerState;

    explicit TransferServerHarness (std::function<void (TransferServerEnvironment&)> adjust = {})
    {
        TransferListener probe;
        probe.listen (0, "127.0.0.1");
        port = probe.getPort();
        probe.close();

        environment = TransferServerEnvironment::narrowedToLoopback ({}, {});
        environment.firstPort = port;
        environment.lastPort = port;
        environment.discovery.bindPort = freeUdpPort();
        environment.discovery.destinationPort = discovery.getPort();
        environment.computerName = [] { return juce::String ("Test Desk"); };
        environment.project.operationsFolder = project::projectOperationsDirectory();
        environment.project.createPrivateFolder = [] (const juce::File& folder)
        { return project::createPrivateDirectory (folder); };
        environment.project.sanitizeProjectName = [] (const juce::String& name)
        { return project::sanitizeProjectName (name); };
        environment.project.freeBytes = [this] (const juce::File&) { return freeBytes.load(); };
        environment.project.importPackage = [this] (const juce::File& path)
        {
            {
                const std::lock_guard lock (mutex);
                importedFrom.push_back (path);
                importedBytes.push_back (path.getSize());
            }

            if (importer != nullptr)
                return importer (path);

            const auto outcome = project::importProjectFromPath (path);
            TransferImportOutcome result;
            result.succeeded = outcome.succeeded;
            result.package = outcome.packageDirectory;
            result.message = juce::String::fromUTF8 (outcome.message.c_str());
            result.errorCode = juce::String::fromUTF8 (outcome.errorCode.c_str());
            return result;
        };

        if (adjust != nullptr)
            adjust (environment);

        // The server's callback is installed once, before any start: the server thread calls it
        // while the test runs, so what the test changes later is the reaction, under the lock.
        server = std::make_unique<QOProjectTransferServer> (environment);
        server->onStateChanged = [this] (State state)
        {
            std::function<void (const State&)> react;

            {
                const std::lock_guard lock (mutex);
                states.push_back (state);
                changed.notify_all();
                react = reaction;
            }

            if (react != nullptr)
                react (state);
        };
    }

    ~TransferServerHarness() { server.reset(); }

    /** The next published state (after the last one found) that `matches`. */
    State waitFor (const std::function<bool (const State&)>& matches, const char* what = "a state")
    {
        std::unique_lock lock (mutex);

        for (;;)
        {
            for (; cursor < states.size(); ++cursor)
                if (matches (states[cursor]))
                    return states[cursor++];

            if (! changed.wait_for (lock, std::chrono::seconds (20), [&] { return cursor < states.size(); }))
            {
                ADD_FAILURE() << "no published state shows " << what << "; the last one: "
                              << (states.empty() ? std::string ("none")
                                                 : (states.back().serverStatus + " / " + states.back().transferStatus +
                                                    " / " + states.back().errorMessage)
                                                       .toStdString());
                return {};
            }
        }
    }

    State latest()
    {
        const std::lock_guard lock (mutex);
        return states.empty() ? State() : states.back();
    }

    /** Starts the server and waits until it listens. */
    State startAndWaitUntilListening()
    {
        server->start();
        const auto sessionId = server->getState().sessionId;
        return waitFor ([sessionId] (const State& s) { return s.sessionId == sessionId && s.port > 0; },
                        "a bound port");
    }

    std::unique_ptr<fakephone::Connection> connect()
    {
        return std::make_unique<fakephone::Connection> ("127.0.0.1", port, 5000);
    }

    /** Runs `react` on every state published from now on, on the publishing thread, after the
        state is kept; safe while the server runs. */
    void reactToStates (std::function<void (const State&)> react)
    {
        const std::lock_guard lock (mutex);
        reaction = std::move (react);
    }

    /** Answers every wait for a decision at once, from the server's thread (1 IMPORT, -1 REJECT, 0 none). */
    void answerDecisionsWith (int answer)
    {
        reactToStates (
            [this, answer] (const State& state)
            {
                if (state.awaitingDecision && answer > 0)
                    server->acceptImport();
                else if (state.awaitingDecision && answer < 0)
                    server->rejectImport();
            });
    }

    /** The files handed to the import so far. */
    std::vector<juce::File> imports()
    {
        const std::lock_guard lock (mutex);
        return importedFrom;
    }

    juce::File transfersFolder() const
    {
        return project::projectOperationsDirectory().getChildFile ("QO Studio Transfers");
    }

    /** Replaces the project import (for tests about what reaches it). */
    std::function<TransferImportOutcome (const juce::File&)> importer;
    std::atomic<std::int64_t> freeBytes{0};
    std::vector<juce::int64> importedBytes;

    TransferServerEnvironment environment;
    fakephone::DiscoverySocket discovery{0};
    int port = 0;
    std::unique_ptr<QOProjectTransferServer> server;

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<State> states;
    std::function<void (const State&)> reaction;
    std::size_t cursor = 0;
    std::vector<juce::File> importedFrom;
};

} // namespace qo::link::test
