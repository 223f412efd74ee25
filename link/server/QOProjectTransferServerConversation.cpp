/*
 * Takes a connection from its first plain frame to an authenticated session, then passes the one
 * request it reads to `handleRequest`, whose result becomes the result of `handleClient`. The
 * plain frames have a fixed order, ClientHello, ServerHello, ClientProof and Ready, because each
 * step works on the same `QOSecureSession` that later opens the encrypted request. What the user
 * sees goes through `updateState`, in lambdas that capture copies of the values they show. Both
 * frame helpers pass `stopRequested` on, so the flag reaches each read and send.
 */
#include "link/server/QOProjectTransferServer.h"

#include "link/wire/TransferJson.h"

namespace qo::link
{
namespace
{
    // Shared by the missing-proof and wrong-proof branches, so that the last attempt reads the
    // same whichever way it failed.
    const juce::String attemptsExceededMessage ("Pairing attempts exceeded. Open a new import session.");

    // Leaves `errorMessage` alone: each caller sets it in the same `updateState` lambda, so the
    // status and its reason are published together.
    void setHandshakeFailed (QOProjectTransferServerState& s)
    {
        s.transferStatus = "Secure handshake failed";
        s.secureStatus = "Secure handshake failed";
    }
} // namespace

// The conversation with one connected phone: the paired handshake in plain frames, then one
// encrypted request. Server thread only.

bool QOProjectTransferServer::handleClient (TransferSocket& connection)
{
    const auto& waits = environment.waits;
    QOSecureSession session;
    juce::var hello;
    juce::String error;

    // A hello that cannot be read ends the connection without counting a pairing attempt, since
    // the phone has not yet been asked to prove anything.
    if (! readJsonFrame (connection, TransferFrameType::ClientHello, hello, waits.clientHelloMs, error))
    {
        updateState (
            [error] (QOProjectTransferServerState& s)
            {
                s.transferStatus = "Import failed";
                s.errorMessage = error;
            });
        return false;
    }

    const auto deviceName = getStringProperty (hello, "deviceName", "App");
    updateState (
        [deviceName] (QOProjectTransferServerState& s)
        {
            s.clientDeviceName = deviceName;
            s.transferStatus = "Secure handshake started";
            s.secureStatus = "Secure handshake started";
        });

    // One copy of the state serves the whole hello step, so the session id, server name and
    // pairing code given to the session belong together.
    const auto current = getState();

    // Without a pairing code there is nothing to prove knowledge of, so the phone is turned away
    // before the session is given the empty string.
    if (current.pairingCode.isEmpty())
    {
        sendErrorFrame (connection, "secure_pairing_attempts_exceeded", "Pairing code expired.", stopRequested);
        updateState (
            [] (QOProjectTransferServerState& s)
            {
                setHandshakeFailed (s);
                s.errorMessage = "Pairing code expired. Open a new import session.";
            });
        return false;
    }

    // A phone of another protocol or suite is refused here, before it can spend a pairing attempt.
    juce::var serverHello;

    if (! session.handleClientHello (hello, current.sessionId, current.serverName, current.pairingCode, serverHello,
                                     error))
    {
        sendErrorFrame (connection, error, "Secure transfer handshake failed.", stopRequested);
        updateState (
            [error] (QOProjectTransferServerState& s)
            {
                setHandshakeFailed (s);
                s.errorMessage = error;
            });
        return false;
    }

    if (! sendJsonFrame (connection, TransferFrameType::ServerHello, serverHello))
        return false;

    juce::var proof;

    // A proof that is absent, late or malformed counts like a wrong one. Otherwise a phone could
    // hang up after ServerHello and try again without using up its attempts.
    if (! readJsonFrame (connection, TransferFrameType::ClientProof, proof, waits.clientProofMs, error))
    {
        const auto attempt = countFailedPairingAttempt();
        updateState (
            [attempt, error] (QOProjectTransferServerState& s)
            {
                setHandshakeFailed (s);
                s.pairingAttemptsRemaining = attempt.remaining;
                // With `used` at 2 the user sees the read error; at 3 the text asks for a new
                // import session instead.
                s.errorMessage = attempt.used >= 3 ? attemptsExceededMessage : error;
            });
        return false;
    }

    juce::var readyObject;

    // On success this also fills `readyObject`, the body of the Ready frame that ends the plain
    // part of the conversation.
    if (! session.verifyClientProof (proof, readyObject, error))
    {
        const auto attempt = countFailedPairingAttempt();
        // The third failure replaces the session's own error code, so the phone can tell that
        // another try with this code is pointless.
        sendErrorFrame (connection, attempt.used >= 3 ? juce::String ("secure_pairing_attempts_exceeded") : error,
                        "Pairing code rejected.", stopRequested);
        updateState (
            [attempt] (QOProjectTransferServerState& s)
            {
                setHandshakeFailed (s);
                s.pairingAttemptsRemaining = attempt.remaining;
                s.errorMessage = attempt.used >= 3 ? attemptsExceededMessage : juce::String ("Pairing code rejected.");
            });
        return false;
    }

    if (! sendJsonFrame (connection, TransferFrameType::Ready, readyObject))
        return false;

    updateState (
        [] (QOProjectTransferServerState& s)
        {
            s.transferStatus = "Secure connection established";
            s.secureStatus = "Secure connection established";
        });

    TransferFrame request;

    if (! session.readSecureFrame (connection, request, waits.firstRequestMs, stopRequested, error,
                                   environment.getClock()))
    {
        updateState (
            [error] (QOProjectTransferServerState& s)
            {
                s.transferStatus = "Import failed";
                s.errorMessage = error;
            });

        // Only errors with this prefix cost the pairing code. After another read error the code is
        // left as it is.
        if (error.startsWith ("secure_"))
            expirePairingCode();

        return false;
    }

    return handleRequest (connection, session, request);
}

// Reports a refusal to the phone and the user, and returns false so that a handler can end with
// `return refuseRequest (...)`. The result of the send is ignored: the state must show the failure
// even if the phone has already gone.
bool QOProjectTransferServer::refuseRequest (TransferSocket& connection, QOSecureSession& session,
                                             const juce::String& code, const juce::String& message)
{
    juce::String error;
    session.sendSecureJson (connection, frameTypeNumber (TransferFrameType::Error),
                            makeJsonObject ({{"code", code}, {"message", message}}), stopRequested, error);
    updateState (
        [message] (QOProjectTransferServerState& s)
        {
            s.transferStatus = "Import failed";
            s.errorMessage = message;
        });
    return false;
}

// Accepts a frame only if it arrives in time, has the expected type and holds a JSON object.
// `error` then names the first test that failed. `value` is not touched before the type has
// matched, and it can be used only when the result is true.
bool QOProjectTransferServer::readJsonFrame (TransferSocket& connection, TransferFrameType expectedType,
                                             juce::var& value, int timeoutMs, juce::String& error)
{
    TransferFrame frame;

    if (! readFrame (connection, frame, timeoutMs, stopRequested, error, environment.getClock()))
        return false;

    if (frame.type != frameTypeNumber (expectedType))
    {
        error = "unexpected-frame";
        return false;
    }

    value = parseJsonBytes (frame.payload);

    if (! isJsonObject (value))
    {
        error = "invalid-json";
        return false;
    }

    return true;
}

bool QOProjectTransferServer::sendJsonFrame (TransferSocket& connection, TransferFrameType type, const juce::var& value)
{
    // The `link::` qualifier is needed: inside the class the plain name finds this member and
    // hides the free function.
    return link::sendJsonFrame (connection, frameTypeNumber (type), value, stopRequested);
}

} // namespace qo::link
