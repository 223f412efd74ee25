#pragma once

#include "LoopbackConnection.h"
#include "link/crypto/QOSecureSession.h"
#include "link/wire/TransferJson.h"
#include "tests/fake-phone/FakePhoneSession.h"

#include <gtest/gtest.h>

namespace qo::link::test
{

/** Reads one plain JSON frame on the desktop's end. */
inline juce::var readDesktopJson (StreamingTransferSocket& socket, std::uint32_t expectedType)
{
    TransferFrame frame;
    juce::String error;
    std::atomic<bool> stop{false};

    if (! readFrame (socket, frame, 5000, stop, error) || frame.type != expectedType)
        return {};

    return parseJsonBytes (frame.payload);
}

/**
    The desktop's session and the fake phone's over one loopback connection,
    driven step by step as the server would drive them, for tests of the
    handshake and the envelope without the server around them.
*/
struct PairedSessions
{
    static inline const juce::String sessionId = "0123456789abcdef0123456789abcdef";
    static inline const juce::String serverName = "QO Studio - Test Desk";

    LoopbackConnection connection;
    QOSecureSession desktop;
    fakephone::FakePhoneSession phone;
    std::atomic<bool> stop{false};
    juce::var serverHello;
    juce::String error;

    /** Runs the handshake: the phone pairs with `phoneCode`, the desktop shows `desktopCode`. */
    fakephone::PairingOutcome pair (const juce::String& desktopCode, const juce::String& phoneCode,
                                    bool upperCaseProof = false)
    {
        fakephone::PairingOutcome outcome;

        if (! connection.isConnected() || ! phone.sendHello (*connection.phone, phoneCode))
            return outcome;

        const auto hello = readDesktopJson (*connection.desktop, fakephone::protocol::clientHello);

        if (! desktop.handleClientHello (hello, sessionId, serverName, desktopCode, serverHello, error))
            return outcome;

        sendJsonFrame (*connection.desktop, fakephone::protocol::serverHello, serverHello, stop);

        // The phone goes on even when the server proof did not verify, to show what the desktop does.
        phone.readServerHello (*connection.phone, phoneCode, outcome);
        phone.sendProof (*connection.phone, {}, upperCaseProof);
        const auto proof = readDesktopJson (*connection.desktop, fakephone::protocol::clientProof);
        juce::var ready;

        if (! desktop.verifyClientProof (proof, ready, error))
            return outcome;

        sendJsonFrame (*connection.desktop, fakephone::protocol::ready, ready, stop);
        phone.readReady (*connection.phone, outcome);
        return outcome;
    }

    /** The desktop reads the next envelope. */
    bool readOnDesktop (TransferFrame& frame)
    {
        return desktop.readSecureFrame (*connection.desktop, frame, 5000, stop, error);
    }
};

} // namespace qo::link::test
