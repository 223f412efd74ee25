#pragma once

#include "link/crypto/QOSecureSession.h"
#include "link/discovery/QOLocalNetworkAdvertiser.h"
#include "link/server/QOProjectTransferServerState.h"
#include "link/server/TransferRecord.h"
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
    secure session and takes its request: a new transfer (which waits for the
    user's IMPORT or REJECT), the resumption of an interrupted one, or an older
    phone's manifest. The package arrives in acknowledged chunks written to a
    transfer folder with "resume.json" beside it, is checked for size and
    SHA-256 and handed to project import. Everything the user sees of it is one
    state record, published after every change.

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
    /** The user's IMPORT and REJECT. They count only while a transfer waits for a decision:
        a click while nothing waits (or a second click) never answers a later transfer. */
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

    enum class Decision
    {
        accepted,
        rejected,
        timedOut
    };
    /** Publishes `awaiting` (which must set awaitingDecision), then waits for IMPORT or REJECT. */
    Decision waitForDecision (const std::function<void (QOProjectTransferServerState&)>& awaiting);
    void decide (int value);

    // The requests after the handshake and the reception of a package (server thread).
    bool handleTransferPrepare (TransferSocket& connection, QOSecureSession& session, const juce::var& body);
    bool handleResumeRequest (TransferSocket& connection, QOSecureSession& session, const juce::var& body);
    bool handleLegacyManifest (TransferSocket& connection, QOSecureSession& session, const juce::var& body);
    bool receivePackage (TransferSocket& connection, QOSecureSession& session, const QOTransferManifest& manifest,
                         bool resumable, std::uint64_t offset);
    bool endReceptionAsLost (bool resumable, std::uint64_t received, const juce::String& error);
    bool finishReception (TransferSocket& connection, QOSecureSession& session, const QOTransferManifest& manifest,
                          std::uint64_t received);
    void sendCommitResult (TransferSocket& connection, QOSecureSession& session, const QOTransferManifest& manifest,
                           const juce::String& reason);
    void failReception (TransferSocket& connection, QOSecureSession& session, const juce::String& code,
                        const juce::String& message);

    // The transfer's files: the record, its folder and "resume.json".
    juce::File getTransfersFolder() const;
    bool createResumeState (const QOTransferManifest& manifest, juce::String& resumeToken);
    bool writeResumeState();
    void removeExpiredResumeStates();
    void cleanupTemporary (bool deleteFiles);
    juce::File makeOperationsTempFile (const juce::String& prefix, const juce::String& suffix) const;

    const TransferServerEnvironment environment;

    mutable juce::CriticalSection stateLock;
    QOProjectTransferServerState state;

    juce::CriticalSection advertiserLock;
    std::unique_ptr<QOLocalNetworkAdvertiser> advertiser;
    std::unique_ptr<TransferListener> listener;

    // The current transfer: the server thread's, and `start`/`stop`'s once that thread ended.
    TransferRecord record;
    std::unique_ptr<juce::FileOutputStream> receiveStream;

    juce::WaitableEvent decisionEvent{false};
    std::atomic<int> decision{0};
    std::atomic<bool> decisionAwaited{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<int> failedPairingAttempts{0};
};

} // namespace qo::link
