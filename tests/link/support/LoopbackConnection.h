#pragma once

#include "link/wire/TransferSocket.h"
#include "tests/fake-phone/FakePhoneWire.h"

#include <memory>

namespace qo::link::test
{

/** A TCP connection on 127.0.0.1: the desktop's end as the server sees it, the phone's as the
    fake phone sees it. */
struct LoopbackConnection
{
    LoopbackConnection()
    {
        if (! listener.listen (0, "127.0.0.1"))
            return;

        phone = std::make_unique<fakephone::Connection> ("127.0.0.1", listener.getPort(), 5000);

        for (int attempt = 0; attempt < 40 && desktop == nullptr; ++attempt)
            desktop = listener.accept (250);
    }

    bool isConnected() const { return phone != nullptr && phone->isOpen() && desktop != nullptr; }

    TransferListener listener;
    std::unique_ptr<fakephone::Connection> phone;
    std::unique_ptr<StreamingTransferSocket> desktop;
};

} // namespace qo::link::test
