/*
 * Builds the service's DNS records once per start and multicasts them until stopped.
 * `QOBonjourAdvertiser` makes a fresh `Responder` for each start, and that object binds the
 * socket, sends the first announcement and only then starts its thread. The thread asks the
 * schedule whether a send is due, otherwise waits for a datagram and reports it to the schedule,
 * so replies leave from one place in the loop. Records and schedule have no lock: the starting
 * thread writes them before the thread begins, and the records are read again for the goodbye
 * after it has ended.
 */
#include "link/discovery/QOLocalNetworkAdvertiser.h"

#include "link/discovery/MdnsRecords.h"
#include "link/discovery/MdnsSendSchedule.h"
#include "link/wire/TransferFrame.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace qo::link
{
namespace
{
    constexpr std::uint32_t recordTtlSeconds = 120;
    constexpr int largestDatagram = 1500;

    bool isMulticastAddress (const juce::String& address)
    {
        const auto parsed = parseIPv4Address (address);
        return parsed.has_value() && (*parsed)[0] >= 224 && (*parsed)[0] <= 239;
    }

    std::optional<IPv4Address> chooseAdvertisedAddress (const juce::String& configured)
    {
        // A configured address is final: when it does not parse, the result is empty and the start
        // fails, rather than another interface being advertised unnoticed.
        if (configured.isNotEmpty())
            return parseIPv4Address (configured);

        for (const auto& address : juce::IPAddress::getAllAddresses (false))
        {
            const auto text = address.toString();

            if (! text.startsWith ("127.") && text != "0.0.0.0")
                if (auto parsed = parseIPv4Address (text))
                    return parsed;
        }

        return parseIPv4Address (juce::IPAddress::local (false).toString());
    }
} // namespace

juce::String findLocalNetworkAddress()
{
    for (const auto& address : juce::IPAddress::getAllAddresses (false))
    {
        const auto text = address.toString();

        if (! text.startsWith ("127.") && text != "0.0.0.0")
            return text;
    }

    return juce::IPAddress::local (false).toString();
}

/*
    The responder: answers and announcements from its own thread, the start
    announcement and the goodbye from the thread that starts and stops it.
    The socket is shared so a send on one thread never meets a socket the
    other has just destroyed; stop ends the thread before it says goodbye and
    closes the socket, so no wait is ever left on a closed descriptor.
*/
class QOBonjourAdvertiser::Responder final : private juce::Thread
{
public:
    Responder (const MdnsResponderEndpoint& endpointToUse, const TransferClock& clockToUse)
        : juce::Thread ("QO Transfer mDNS Advertiser")
        , endpoint (endpointToUse)
        , clock (clockToUse)
    {
    }

    ~Responder() override { stop(); }

    bool start (const juce::String& instanceLabel, const juce::String& serviceType, int port, const TxtEntries& entries)
    {
        // Ends an earlier run first, because its thread reads the records and the schedule that
        // are replaced below.
        stop();

        const auto address = chooseAdvertisedAddress (endpoint.advertisedAddress);

        if (! address.has_value())
        {
            lastError = "No non-loopback IPv4 address is available for local discovery.";
            return false;
        }

        records = makeMdnsServiceRecords (instanceLabel, serviceType, makeMdnsHostLabel (endpoint.computerName),
                                          static_cast<std::uint16_t> (port), entries, *address);
        // Kept in wire form so that the thread can hand it to the query check for each datagram
        // without encoding the name again.
        serviceDomainWire = writeDnsName (records.serviceDomain);

        auto newSocket = std::make_shared<juce::DatagramSocket> (false);
        // Must come before the bind: port 5353 is shared by every mDNS responder on the machine,
        // and reuse set afterwards would not help a bind that had already failed.
        newSocket->setEnablePortReuse (true);

        if (! newSocket->bindToPort (endpoint.bindPort, endpoint.bindAddress))
        {
            lastError = "Could not bind mDNS port " + juce::String (endpoint.bindPort) + " for Auto Discovery.";
            return false;
        }

        if (isMulticastAddress (endpoint.destinationAddress))
        {
            if (! newSocket->joinMulticast (endpoint.destinationAddress))
            {
                lastError = "Could not join mDNS multicast group " + endpoint.destinationAddress + ".";
                // The socket has not reached the member yet, so a failed start leaves nothing for
                // `stop` to say goodbye on.
                newSocket->shutdown();
                return false;
            }

            // The responder never hears its own packets.
            newSocket->setMulticastLoopbackEnabled (false);
        }

        {
            const juce::ScopedLock lock (socketLock);
            socket = newSocket;
        }

        running = true;
        // Sent while no thread runs, so this send cannot collide with one from the loop. Noting it
        // before `startThread` keeps the loop silent for the first second: with the note made at
        // 10000, the next multicast is due at 11000 at the earliest.
        sendResponse (*newSocket, recordTtlSeconds);
        schedule.noteSent (clock.monotonicMs());
        startThread();
        lastError.clear();
        return true;
    }

    // May be called repeatedly and after a failed start: the socket is moved out of the member, so
    // a second call finds none and sends no second goodbye.
    void stop()
    {
        running = false;
        signalThreadShouldExit();

        // Every wait of the thread lasts at most 250 ms: it ends by itself, nothing kills it.
        if (isThreadRunning())
            waitForThreadToExit (-1);

        std::shared_ptr<juce::DatagramSocket> ownSocket;

        {
            const juce::ScopedLock lock (socketLock);
            ownSocket = std::move (socket);
        }

        if (ownSocket != nullptr)
        {
            // TTL 0 tells listeners to drop the records now instead of keeping them for the 120
            // seconds announced before. It has to leave before the shutdown.
            sendResponse (*ownSocket, 0);
            ownSocket->shutdown();
        }
    }

    juce::String lastError;

private:
    void run() override
    {
        std::array<std::uint8_t, largestDatagram> datagram{};

        while (! threadShouldExit() && running)
        {
            std::shared_ptr<juce::DatagramSocket> ownSocket;

            {
                // The lock covers only the copy of the pointer. The copy keeps the socket alive
                // through the wait and the read, and the lock is never held while waiting.
                const juce::ScopedLock lock (socketLock);
                ownSocket = socket;
            }

            if (ownSocket == nullptr)
                return;

            // Taking the send also records it, so the next pass finds nothing due and goes on to
            // wait.
            if (schedule.takeDueSend (clock.monotonicMs()))
            {
                sendResponse (*ownSocket, recordTtlSeconds);
                continue;
            }

            // Rounded up because a remainder of 0.4 ms would become a wait of 0 and spin the loop;
            // it becomes 1. The upper bound makes a long wait return in time to notice a stop:
            // with 900 ms left, the thread waits one poll interval and then looks at its flags
            // again.
            const auto wait = static_cast<int> (
                std::clamp (std::ceil (schedule.msUntilDue (clock.monotonicMs())), 1.0, double (stopPollIntervalMs)));
            const auto readiness = ownSocket->waitUntilReady (true, wait);

            if (readiness < 0 || ! running)
                return;
            if (readiness == 0)
                continue;

            // Non-blocking, so a datagram that is gone by now cannot hold the thread past a stop.
            // An empty or failed read is not noted and does not delay the announcement.
            const auto size = ownSocket->read (datagram.data(), largestDatagram, false);

            if (size > 0)
                schedule.noteReceived (
                    clock.monotonicMs(),
                    isMdnsQueryForService (datagram.data(), static_cast<std::size_t> (size), serviceDomainWire));
        }
    }

    void sendResponse (juce::DatagramSocket& target, std::uint32_t ttl)
    {
        // Every answer goes to the group (or the configured destination), never to the querier.
        const auto message = buildMdnsResponse (records, ttl);
        target.write (endpoint.destinationAddress, endpoint.destinationPort, message.data(),
                      static_cast<int> (message.size()));
    }

    const MdnsResponderEndpoint endpoint;
    const TransferClock& clock;
    juce::CriticalSection socketLock;
    std::shared_ptr<juce::DatagramSocket> socket;
    std::atomic<bool> running{false};
    MdnsServiceRecords records;
    Bytes serviceDomainWire;
    MdnsSendSchedule schedule;
};

//==============================================================================
QOBonjourAdvertiser::QOBonjourAdvertiser (MdnsResponderEndpoint endpointToUse, const TransferClock& clockToUse)
    : endpoint (std::move (endpointToUse))
    , clock (clockToUse)
{
}

// The clock is held by reference and must outlive this object, since the responder's thread reads
// it until this call has ended it.
QOBonjourAdvertiser::~QOBonjourAdvertiser()
{
    stopAdvertising();
}

bool QOBonjourAdvertiser::startAdvertising (const juce::String& instanceLabel, const juce::String& serviceType,
                                            int port, const TxtEntries& txtEntries)
{
    // The old responder says goodbye and gives up its socket before the new one binds the same
    // port.
    stopAdvertising();
    responder = std::make_unique<Responder> (endpoint, clock);

    if (responder->start (instanceLabel, serviceType, port, txtEntries))
    {
        advertising = true;
        statusText.clear();
        return true;
    }

    // Copied out before the reset, which destroys the responder and its message with it.
    statusText = responder->lastError;
    responder.reset();
    return false;
}

void QOBonjourAdvertiser::stopAdvertising()
{
    if (responder != nullptr)
        responder->stop();

    responder.reset();
    advertising = false;
}

bool QOBonjourAdvertiser::isAdvertising() const
{
    return advertising;
}

juce::String QOBonjourAdvertiser::getStatusText() const
{
    return statusText;
}

} // namespace qo::link
