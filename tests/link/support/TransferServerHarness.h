#pragma once

#include "LoopbackPorts.h"
#include "ManualTransferClock.h"
#include "link/server/QOProjectTransferServer.h"
#include "tests/fake-phone/FakePhoneDiscovery.h"
#include "tests/fake-phone/FakePhoneSession.h"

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
    loopback ports, and every state it publishes kept in order. `waitFor`
    finds the next published state that matches, after the last one found;
    its limit only keeps a broken server from hanging the run.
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

        if (adjust != nullptr)
            adjust (environment);

        server = std::make_unique<QOProjectTransferServer> (environment);
        server->onStateChanged = [this] (State state)
        {
            const std::lock_guard lock (mutex);
            states.push_back (std::move (state));
            changed.notify_all();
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

    TransferServerEnvironment environment;
    fakephone::DiscoverySocket discovery{0};
    int port = 0;
    std::unique_ptr<QOProjectTransferServer> server;

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<State> states;
    std::size_t cursor = 0;
};

} // namespace qo::link::test
