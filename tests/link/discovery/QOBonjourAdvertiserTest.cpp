/*
 * Exercises the advertiser over loopback against a fake phone socket. A fixture points the
 * responder's destination at the phone's port and gives it a bind port of its own, so the
 * announcement, the answer to a query and the goodbye all arrive on one socket. The tests tell
 * goodbyes from announcements by a TTL of 0 and count them after stopping, when the socket can be
 * drained until it falls silent.
 */
#include "link/discovery/QOLocalNetworkAdvertiser.h"
#include "tests/fake-phone/FakePhoneDiscovery.h"
#include "tests/link/support/LoopbackPorts.h"

#include <gtest/gtest.h>

namespace qo::link::test
{
namespace
{
    const juce::String advertisedServiceType ("_qostudio-transfer._tcp");

    // Declaration order matters: endpoint() runs while advertiser is being initialised and reads
    // phone and responderPort, so both must stay declared above it.
    struct LoopbackAdvertising
    {
        fakephone::DiscoverySocket phone{0};
        int responderPort = freeUdpPort();
        QOBonjourAdvertiser advertiser{endpoint()};

        MdnsResponderEndpoint endpoint()
        {
            MdnsResponderEndpoint loopback;
            loopback.bindAddress = "127.0.0.1";
            loopback.bindPort = responderPort;
            loopback.destinationAddress = "127.0.0.1";
            loopback.destinationPort = phone.getPort();
            loopback.advertisedAddress = "127.0.0.1";
            loopback.computerName = "Test Desk";
            return loopback;
        }

        // Port 49333 is only advertised; the fixture opens nothing on it.
        bool start()
        {
            return advertiser.startAdvertising ("QO Studio - Test Desk", advertisedServiceType, 49333,
                                                makeTransferTxtRecord ("Test Desk", "linux", "abc", "0.1.0"));
        }
    };
} // namespace

TEST (QOBonjourAdvertiser, AnnouncesAnswersAndSaysGoodbyeOnce)
{
    LoopbackAdvertising advertising;
    ASSERT_TRUE (advertising.phone.isBound());
    ASSERT_TRUE (advertising.start()) << advertising.advertiser.getStatusText();
    EXPECT_TRUE (advertising.advertiser.isAdvertising());
    EXPECT_EQ (advertising.advertiser.getStatusText(), "");

    // The announcement needs no query: it is read before the phone has sent anything.
    const auto announcement = advertising.phone.receiveAnswer (10000);
    ASSERT_TRUE (announcement.has_value());
    EXPECT_EQ (announcement->ttl, 120u);
    EXPECT_EQ (announcement->port, 49333);
    EXPECT_EQ (announcement->address, "127.0.0.1");
    EXPECT_EQ (announcement->hostName, "VI-Vidiza-TestDesk.local.");
    EXPECT_EQ (announcement->txt.at ("platform"), "linux");

    ASSERT_TRUE (advertising.phone.sendQuery ("127.0.0.1", advertising.responderPort));
    const auto answer = advertising.phone.receiveAnswer (10000);
    ASSERT_TRUE (answer.has_value()) << "a query is answered (at most a second later)";
    EXPECT_EQ (answer->ttl, 120u);

    advertising.advertiser.stopAdvertising();
    EXPECT_FALSE (advertising.advertiser.isAdvertising());

    // Everything the responder sent is queued on the phone's socket by now: read it all.
    int goodbyes = 0;

    // The loop ends at the first wait that brings no datagram. Repeated announcements carry a TTL
    // above 0 and add nothing to the count.
    while (const auto datagram = advertising.phone.receive (300))
        if (const auto parsed = fakephone::parseMdnsResponse (datagram->data(), datagram->size()))
            goodbyes += parsed->ttl == 0 ? 1 : 0;

    EXPECT_EQ (goodbyes, 1);
}

TEST (QOBonjourAdvertiser, ARefusedPortIsReportedAndLeavesNothingRunning)
{
    ExclusiveUdpPort taken;
    ASSERT_GT (taken.port, 0);
    // Only endpoint() of this fixture is used. Its own advertiser is never started, so the refused
    // one is alone in trying to bind the taken port.
    LoopbackAdvertising advertising;
    auto endpoint = advertising.endpoint();
    endpoint.bindPort = taken.port;
    QOBonjourAdvertiser refused (endpoint);

    EXPECT_FALSE (refused.startAdvertising ("QO Studio - Test Desk", advertisedServiceType, 49333, {}));
    EXPECT_FALSE (refused.isAdvertising());
    EXPECT_EQ (refused.getStatusText(),
               "Could not bind mDNS port " + juce::String (taken.port) + " for Auto Discovery.");
}

TEST (QOBonjourAdvertiser, ASecondStartSaysGoodbyeForTheFirst)
{
    LoopbackAdvertising advertising;
    ASSERT_TRUE (advertising.start());
    ASSERT_TRUE (advertising.start());
    advertising.advertiser.stopAdvertising();

    int announcements = 0, goodbyes = 0;

    while (const auto datagram = advertising.phone.receive (300))
        if (const auto parsed = fakephone::parseMdnsResponse (datagram->data(), datagram->size()))
            (parsed->ttl == 0 ? goodbyes : announcements) += 1;

    // The schedule may add announcements, so this is a lower bound. Goodbyes are exact: one from
    // the second start, one from stopAdvertising().
    EXPECT_GE (announcements, 2);
    EXPECT_EQ (goodbyes, 2);
}

} // namespace qo::link::test
