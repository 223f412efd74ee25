/*
 * Runs the life of one pairing code: `start` resets the state and launches the thread, and `run`
 * binds a port, advertises it and serves connections one after another until an import completes,
 * the code expires or a stop is requested. The owner's calls reach the thread through atomics and
 * `decisionEvent`, while what the user sees passes through `state` under `stateLock`. Changes are
 * published as copies once that lock is released. Members without a lock, such as the listener,
 * belong to the thread while it runs and are touched by `stop` only after waiting for it.
 */
#include "link/server/QOProjectTransferServer.h"

#include "link/crypto/SecureLabels.h"
#include "link/crypto/SodiumLibrary.h"
#include "link/discovery/TransferTxtRecord.h"

namespace qo::link
{
namespace
{
    const juce::String serviceType ("_qostudio-transfer._tcp");
    const juce::String advertisedAppVersion ("0.1.0");
    constexpr int acceptWaitMs = stopPollIntervalMs;
} // namespace

// The lifecycle: start, the thread body, stop, the state record and advertising.

QOProjectTransferServer::QOProjectTransferServer (TransferServerEnvironment environmentToUse)
    : juce::Thread ("QO Project Transfer Server")
    , environment (std::move (environmentToUse))
{
}

QOProjectTransferServer::~QOProjectTransferServer()
{
    // Has to happen here, while the members the thread uses still exist. It publishes a last
    // state, so whatever `onStateChanged` captures must still be alive.
    stop();
    listener.reset();
    advertiser.reset();
}

void QOProjectTransferServer::start()
{
    // Waits for an earlier thread to end, so the resets below cannot race with it.
    stop();
    removeExpiredResumeStates();

    // `stop` has just raised this flag; were it still up when the thread starts, the accept loop
    // would end before its first pass.
    stopRequested = false;
    decision = 0;
    decisionEvent.reset();
    cleanupTemporary (true);

    const auto computerName = environment.getComputerName();

    {
        const juce::ScopedLock lock (stateLock);
        state = {};
        state.running = true;
        state.address = environment.shownAddress.isNotEmpty() ? environment.shownAddress : findLocalNetworkAddress();
        state.pairingCode = makePairingCode();
        state.sessionId = juce::Uuid().toString();
        state.serverName = makeServerDisplayName (computerName, computerName);
        state.cryptoSuite = juce::String (labels::cryptoSuite.data(), labels::cryptoSuite.size());
        state.pairingAttemptsRemaining = 3;
        state.serverStatus = "Starting server";
        state.discoveryStatus = "Discovery idle";
        state.secureStatus = "Secure server ready";
        state.transferStatus = "Waiting for app";
    }

    // A new code comes with its full three attempts, matching the remaining count set above.
    failedPairingAttempts = 0;
    startThread();
    notifyStateChanged();
}

void QOProjectTransferServer::stop()
{
    // Raised before the event is signalled: a thread woken in `waitForDecision` must find the flag
    // set, or it would read the untouched decision 0 as a rejection.
    stopRequested = true;
    decisionEvent.signal();
    signalThreadShouldExit();

    // Every wait of the server thread looks at the flag at least every 250 ms; an import under
    // way is allowed to finish. The listener is closed by the thread that owns it.
    if (isThreadRunning())
        waitForThreadToExit (-1);

    // Only now that the thread has ended, because `accept` runs on this object.
    listener.reset();
    stopAdvertising();
    cleanupTemporary (true);
    expirePairingCode();

    {
        const juce::ScopedLock lock (stateLock);
        state.running = false;
        state.awaitingDecision = false;
        state.serverStatus = "Server stopped";
        state.transferStatus = "Closed";
        state.secureStatus = "Secure session cleaned";
    }

    notifyStateChanged();
}

void QOProjectTransferServer::acceptImport()
{
    decide (1);
}

void QOProjectTransferServer::rejectImport()
{
    decide (-1);
}

// 1 accepts and -1 rejects; 0 means that no answer has been given.
void QOProjectTransferServer::decide (int value)
{
    // A decision given while nothing waits would otherwise answer the next transfer at once.
    if (! decisionAwaited)
        return;

    // Stored before the signal, so the woken thread reads the new value.
    decision = value;
    decisionEvent.signal();
}

QOProjectTransferServer::Decision
QOProjectTransferServer::waitForDecision (const std::function<void (QOProjectTransferServerState&)>& awaiting)
{
    // Each wait starts cleared: what a double click left behind answers nothing.
    decision = 0;
    decisionEvent.reset();
    // Set before the state is published, so that a click made the moment the user interface shows
    // the question already counts. Clearing the old answer has to come earlier still, or it could
    // erase that click.
    decisionAwaited = true;
    updateState (awaiting);

    const auto signalled = decisionEvent.wait (environment.waits.decisionMs);
    decisionAwaited = false;

    // A stop signals the same event, so being woken does not prove that the user answered.
    if (! signalled || stopRequested)
        return Decision::timedOut;

    return decision > 0 ? Decision::accepted : Decision::rejected;
}

QOProjectTransferServerState QOProjectTransferServer::getState() const
{
    const juce::ScopedLock lock (stateLock);
    return state;
}

void QOProjectTransferServer::run()
{
    listener = std::make_unique<TransferListener>();

    if (! bindListener())
    {
        updateState (
            [] (QOProjectTransferServerState& s)
            {
                s.running = false;
                s.serverStatus = "Import failed";
                s.errorMessage = "No free transfer port in 49320-49380.";
            });
        return;
    }

    const auto port = listener->getPort();
    updateState (
        [port] (QOProjectTransferServerState& s)
        {
            s.port = port;
            s.serverStatus = "Secure server ready";
            s.transferStatus = "Waiting for app";
        });
    startAdvertising();

    while (! threadShouldExit() && ! stopRequested)
    {
        auto connection = listener->accept (acceptWaitMs);

        if (connection == nullptr)
            continue;

        updateState ([] (QOProjectTransferServerState& s) { s.transferStatus = "App connected"; });
        const bool ok = handleClient (*connection);
        connection->close();
        connection.reset();

        // Read afresh, since the conversation may have changed the state. The third failed pairing
        // empties the code, and an empty code ends the loop just as a finished import does; after
        // any other failure the next connection is awaited.
        const auto after = getState();

        if (ok || after.importComplete || after.pairingCode.isEmpty())
            break;

        updateState (
            [] (QOProjectTransferServerState& s)
            {
                s.transferStatus = "Waiting for app";

                // A failure message stays visible while the server waits for another connection.
                if (s.serverStatus != "Import failed")
                    s.serverStatus = "Secure server ready";
            });
    }

    listener->close();

    // On a requested stop, `stop` is waiting for this thread and will itself end the advertising
    // and publish the final state.
    if (stopRequested)
        return;

    stopAdvertising();
    updateState (
        [] (QOProjectTransferServerState& s)
        {
            s.running = false;

            // Completion is tested first, so it wins over a failure text left by an earlier
            // connection.
            if (s.importComplete)
                s.serverStatus = "Import complete";
            else if (s.serverStatus != "Import failed")
                s.serverStatus = "Server stopped";
        });
}

bool QOProjectTransferServer::bindListener()
{
    // Tries the ports in ascending order, the last included: with 49320 taken, 49321 is next.
    for (auto port = environment.firstPort; port <= environment.lastPort; ++port)
        if (listener->listen (port, environment.bindAddress))
            return true;

    return false;
}

void QOProjectTransferServer::startAdvertising()
{
    const auto current = getState();

    // Without a bound port there is nothing a phone could connect to.
    if (current.port <= 0)
        return;

    auto deviceName = environment.getComputerName();

    if (deviceName.trim().isEmpty())
        deviceName = "Desktop";

    const auto entries = makeTransferTxtRecord (deviceName, getPlatformName(), current.sessionId, advertisedAppVersion);
    auto created = environment.createAdvertiser();

    // The advertiser becomes a member only after it has started. A failure is not fatal: the
    // server goes on listening and the state suggests entering the address by hand.
    if (created->startAdvertising (current.serverName, serviceType, current.port, entries))
    {
        {
            const juce::ScopedLock lock (advertiserLock);
            advertiser = std::move (created);
        }

        updateState (
            [] (QOProjectTransferServerState& s)
            {
                s.discoveryStatus = "Advertising encrypted transfer";
                s.discoveryDetail.clear();
            });
        return;
    }

    // Fetched before the advertiser that holds it is destroyed.
    const auto detail = created->getStatusText();
    created.reset();
    updateState (
        [detail] (QOProjectTransferServerState& s)
        {
            s.discoveryStatus = "Discovery unavailable";
            s.discoveryDetail =
                detail.isNotEmpty() ? detail : juce::String ("Use manual IP and port if this desktop is not listed.");
        });
}

void QOProjectTransferServer::stopAdvertising()
{
    std::unique_ptr<QOLocalNetworkAdvertiser> taken;

    {
        // Only the hand-over is locked. Stopping may wait for the responder's thread and send a
        // goodbye, which must not hold up others at the lock. A second call finds the member
        // empty.
        const juce::ScopedLock lock (advertiserLock);
        taken = std::move (advertiser);
    }

    if (taken != nullptr)
        taken->stopAdvertising();

    updateState (
        [] (QOProjectTransferServerState& s)
        {
            // Keeps the reason for a failed start on display instead of replacing it with an
            // ordinary stop.
            if (s.discoveryStatus != "Discovery unavailable")
                s.discoveryStatus = "Discovery stopped";
        });
}

void QOProjectTransferServer::updateState (const std::function<void (QOProjectTransferServerState&)>& change)
{
    QOProjectTransferServerState copy;

    {
        const juce::ScopedLock lock (stateLock);
        change (state);
        // Copied under the same lock as the change, so the published state is the one this change
        // produced, even if another thread changes it right afterwards. `change` runs with the
        // lock held and should not wait.
        copy = state;
    }

    if (onStateChanged != nullptr)
        onStateChanged (std::move (copy));
}

void QOProjectTransferServer::notifyStateChanged()
{
    if (onStateChanged == nullptr)
        return;

    onStateChanged (getState());
}

void QOProjectTransferServer::expirePairingCode()
{
    // Changes the state without publishing it; the caller has to do that, as `stop` does.
    const juce::ScopedLock lock (stateLock);
    state.pairingCode.clear();
}

QOProjectTransferServer::PairingAttempt QOProjectTransferServer::countFailedPairingAttempt()
{
    PairingAttempt attempt;
    attempt.used = ++failedPairingAttempts;
    // The first failure gives 1 used and 2 remaining, the third 3 and 0. The lower bound keeps a
    // fourth from reporting -1.
    attempt.remaining = std::max (0, 3 - attempt.used);

    if (attempt.used >= 3)
        expirePairingCode();

    return attempt;
}

} // namespace qo::link
