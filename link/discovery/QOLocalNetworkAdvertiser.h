#pragma once

#include "link/discovery/TransferTxtRecord.h"
#include "link/wire/TransferClock.h"

#include <juce_core/juce_core.h>

#include <memory>

/*
    The advertisement of the transfer service on the local network, so the
    phone lists this desktop without an address typed in. `QOBonjourAdvertiser`
    runs a small multicast-DNS responder of the program's own: one UDP socket
    (port 5353, group 224.0.0.251), one thread "QO Transfer mDNS Advertiser"
    that answers queries for the service and announces it when the network has
    been quiet for a second (never more than one multicast a second), and one
    goodbye with TTL 0 when it stops.

    Where the responder binds and where it sends are settings, so tests (and a
    loopback-only run of the application) keep it on 127.0.0.1 and a port of
    their own. Start and stop on one thread at a time (the transfer server's
    thread, or its owner's after that thread ended).
*/
namespace qo::link
{

struct MdnsResponderEndpoint
{
    /** Address the socket binds (empty: every interface). */
    juce::String bindAddress;
    int bindPort = 5353;
    /** Where answers, announcements and the goodbye go; a multicast address is joined. */
    juce::String destinationAddress = "224.0.0.251";
    int destinationPort = 5353;
    /** The A record's address (empty: this machine's first IPv4 address that is not loopback). */
    juce::String advertisedAddress;
    /** The source of the host label (empty: a random one). */
    juce::String computerName;
};

class QOLocalNetworkAdvertiser
{
public:
    virtual ~QOLocalNetworkAdvertiser() = default;
    virtual bool startAdvertising (const juce::String& instanceLabel, const juce::String& serviceType, int port,
                                   const TxtEntries& txtEntries) = 0;
    virtual void stopAdvertising() = 0;
    virtual bool isAdvertising() const = 0;
    /** The last start failure; empty after a successful start. */
    virtual juce::String getStatusText() const = 0;
};

class QOBonjourAdvertiser final : public QOLocalNetworkAdvertiser
{
public:
    explicit QOBonjourAdvertiser (MdnsResponderEndpoint endpoint = {},
                                  const TransferClock& clock = systemTransferClock());
    ~QOBonjourAdvertiser() override;

    bool startAdvertising (const juce::String& instanceLabel, const juce::String& serviceType, int port,
                           const TxtEntries& txtEntries) override;
    void stopAdvertising() override;
    bool isAdvertising() const override;
    juce::String getStatusText() const override;

    class Responder;

private:
    MdnsResponderEndpoint endpoint;
    const TransferClock& clock;
    std::unique_ptr<Responder> responder;
    bool advertising = false;
    juce::String statusText;
};

/** This machine's first IPv4 address that is neither loopback nor 0.0.0.0, else the one JUCE calls local. */
juce::String findLocalNetworkAddress();

} // namespace qo::link
