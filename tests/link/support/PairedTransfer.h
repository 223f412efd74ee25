#pragma once

#include "TransferServerHarness.h"

namespace qo::link::test
{

/** One connection of the fake phone to the harness's server, paired with the shown code. */
struct PairedTransfer
{
    explicit PairedTransfer (TransferServerHarness& harness)
        : connection (harness.connect())
        , transfer (*connection, session)
    {
        const auto code = harness.server->getState().pairingCode;
        paired = session.pair (*connection, code).ready;
    }

    std::unique_ptr<fakephone::Connection> connection;
    fakephone::FakePhoneSession session;
    fakephone::FakePhoneTransfer transfer;
    bool paired = false;
};

} // namespace qo::link::test
