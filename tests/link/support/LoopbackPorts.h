#pragma once

#include "link/wire/TransferSocket.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace qo::link::test
{

/** A UDP port on 127.0.0.1 that was free a moment ago. */
inline int freeUdpPort()
{
    juce::DatagramSocket probe (false);
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

/** `count` consecutive TCP ports on 127.0.0.1, each held by a listener until this is destroyed. */
struct HeldTcpPorts
{
    explicit HeldTcpPorts (int count)
    {
        for (int attempt = 0; attempt < 50 && listeners.empty(); ++attempt)
        {
            TransferListener probe;
            probe.listen (0, "127.0.0.1");
            const auto base = probe.getPort();
            probe.close();

            for (int offset = 0; offset < count; ++offset)
            {
                auto held = std::make_unique<TransferListener>();

                if (! held->listen (base + offset, "127.0.0.1"))
                {
                    listeners.clear();
                    break;
                }

                listeners.push_back (std::move (held));
            }

            if (! listeners.empty())
                first = base;
        }
    }

    /** Frees the ports for the server to take. */
    void release() { listeners.clear(); }

    int first = 0;
    std::vector<std::unique_ptr<TransferListener>> listeners;
};

/** A UDP port held without address reuse, so nobody else can bind it. */
struct ExclusiveUdpPort
{
    ExclusiveUdpPort()
    {
        handle = ::socket (AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);

        if (::bind (handle, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0 &&
            ::getsockname (handle, reinterpret_cast<sockaddr*> (&address), &length) == 0)
            port = ntohs (address.sin_port);
    }

    ~ExclusiveUdpPort() { ::close (handle); }

    int handle = -1;
    int port = 0;
};

} // namespace qo::link::test
