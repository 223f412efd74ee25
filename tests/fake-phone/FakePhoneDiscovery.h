#pragma once

#include "FakePhoneWire.h"

#include <map>

/*
    How the fake phone finds a desktop, from link/PROTOCOL.md: it asks for the
    PTR of the transfer service and reads the port from the SRV record and the
    address from the A record of the answer. It listens on a socket of its own
    and sends its query to a host and port it is given (on loopback in tests).
*/
namespace qo::fakephone
{

struct MdnsAnswer
{
    juce::String instanceName;
    juce::String hostName;
    int port = 0;
    juce::String address;
    std::map<juce::String, juce::String> txt;
    std::uint32_t ttl = 0;
};

/** The query message: one question, PTR of `_qostudio-transfer._tcp.local.`, class IN. */
Bytes makeServiceQuery();

/** The records of a response; nothing when the datagram is no response with SRV and A records. */
std::optional<MdnsAnswer> parseMdnsResponse (const std::uint8_t* data, std::size_t size);

class DiscoverySocket
{
public:
    /** Binds 127.0.0.1:`listenPort` (0: any free port). */
    explicit DiscoverySocket (int listenPort);

    bool isBound() const;
    /** Gives the port up (another socket may then bind it). */
    void close();
    int getPort() const;
    bool sendQuery (const juce::String& host, int port);
    bool sendRaw (const juce::String& host, int port, const Bytes& datagram);
    /** The next datagram within `timeoutMs`. */
    std::optional<Bytes> receive (int timeoutMs);
    /** The next response with the service's records within `timeoutMs`. */
    std::optional<MdnsAnswer> receiveAnswer (int timeoutMs);

private:
    juce::DatagramSocket socket{false};
    bool bound = false;
};

} // namespace qo::fakephone
