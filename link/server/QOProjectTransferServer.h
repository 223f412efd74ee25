#pragma once

#include "link/crypto/QOSecureSession.h"
#include "link/discovery/QOLocalNetworkAdvertiser.h"
#include "link/server/QOProjectTransferServerState.h"
#include "link/server/TransferServerEnvironment.h"
#include "link/wire/TransferSocket.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

/*
    The desktop end of the phone transfer. While it runs it listens on the
    first free TCP port of 49320..49380, advertises itself by multicast DNS,
    serves one phone at a time, pairs with it through a six-digit code over a
    secure session and takes its request. Everything the user sees of it is
    one state record, published after every change.

        server.onStateChanged = [] (QOProjectTransferServerState state) { post it to the UI };
        server.start();   // a new pairing code and session id
        ...
        server.stop();    // also from the destructor

    Threads: `start`, `stop`, `acceptImport`, `rejectImport` and the
    destructor on the owner's thread (the message thread); the connection work
    on the server thread "QO Project Transfer Server"; the responder on its
    own. `onStateChanged` runs on whichever thread made the change, never under
    the state lock; the owner hands the copy to its own thread. `stop` raises
    the stop flag and waits for the thread, which notices the flag within
    250 ms wherever it waits; no thread is ever killed.
*/
namespace qo::link
{

class QOProjectTransferServer : private juce::Thread
{
public:
    explicit QOProjectTransferServer (TransferServerEnvironment environment = TransferServerEnvironment::forProcess());
    ~QOProjectTransferServer() override;

    QOProjectTransferServer (const QOProjectTransferServer&) = delete;
    QOProjectTransferServer& operator= (const QOProjectTransferServer&) = delete;

    /** Installed before the first start; may be empty. */
    std::function<void (QOProjectTransferServerState)> onStateChanged;

    /** (Re)starts serving with a new pairing code and session id. */
    void start();
    /** Ends serving, deletes the transfer's temporary files and publishes the stopped state;
        harmless when not running. */
    void stop();
    /** The user's IMPORT and REJECT for a transfer that waits for a decision. */
    void acceptImport();
    void rejectImport();

    /** A copy of the published state. */
    QOProjectTransferServerState getState() const;

private:
    void run() override;

    bool bindListener();
    void startAdvertising();
    void stopAdvertising();
    void updateState (const std::function<void (QOProjectTransferServerState&)>& change);
    void notifyStateChanged();
    void expirePairingCode();

    struct PairingAttempt
    {
        int used = 0;
        int remaining = 0;
    };
    PairingAttempt countFailedPairingAttempt();

    // The conversation with one connected phone (server thread).
    bool handleClient (TransferSocket& connection);
    bool readJsonFrame (TransferSocket& connection, TransferFrameType expectedType, juce::var& value, int timeoutMs,
                        juce::String& error);
    bool sendJsonFrame (TransferSocket& connection, TransferFrameType type, const juce::var& value);
    bool handleRequest (TransferSocket& connection, QOSecureSession& session, const TransferFrame& request);
    bool refuseRequest (TransferSocket& connection, QOSecureSession& session, const juce::String& code,
                        const juce::String& message);

    // The transfer's files; they come with the transfer requests.
    void removeExpiredResumeStates();
    void cleanupTemporary (bool deleteFiles);

    const TransferServerEnvironment environment;

    mutable juce::CriticalSection stateLock;
    QOProjectTransferServerState state;

    juce::CriticalSection advertiserLock;
    std::unique_ptr<QOLocalNetworkAdvertiser> advertiser;
    std::unique_ptr<TransferListener> listener;

    juce::WaitableEvent decisionEvent{false};
    std::atomic<int> decision{0};
    std::atomic<bool> stopRequested{false};
    std::atomic<int> failedPairingAttempts{0};
};

} // namespace qo::link
