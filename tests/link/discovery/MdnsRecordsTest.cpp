/*
 * Builds the multicast DNS messages that announce a transfer service and takes them apart again,
 * byte by byte with small readers here and once through the fake phone's parser. The rest covers
 * the pieces behind them: names, TXT strings, IPv4 addresses and the decision which incoming
 * queries deserve an answer. The readers expect uncompressed names and do no bounds checks, so
 * they suit only messages built by these tests.
 */
#include "link/discovery/MdnsRecords.h"
#include "tests/fake-phone/FakePhoneDiscovery.h"

#include <gtest/gtest.h>

namespace qo::link::test
{
namespace
{
    const juce::String serviceType ("_qostudio-transfer._tcp");

    // The one set of records the response tests share. Port, address, host name and device name
    // reappear as expected values below, so a change here has to be made there too.
    MdnsServiceRecords exampleRecords()
    {
        const auto entries = makeTransferTxtRecord ("Studio PC", "linux", "00112233445566778899aabbccddeeff", "0.1.0");
        return makeMdnsServiceRecords ("QO Studio - Studio PC", serviceType, "VI-Vidiza-StudioPC", 49321, entries,
                                       {192, 168, 1, 20});
    }

    std::uint16_t at16 (const Bytes& bytes, std::size_t offset)
    {
        // DNS numbers are big-endian: the bytes 0x84 and 0x00 read as 0x8400.
        return static_cast<std::uint16_t> ((bytes[offset] << 8) | bytes[offset + 1]);
    }

    /** Steps over an uncompressed name. */
    std::size_t skipName (const Bytes& bytes, std::size_t offset)
    {
        // Each label is a length byte followed by that many bytes. For {1, 'a', 2, 'b', 'c', 0}
        // the offset goes 0, 2, 5, and the result is 6, just past the closing zero.
        while (bytes[offset] != 0)
            offset += 1u + bytes[offset];
        return offset + 1;
    }

    // Follows the order on the wire: 2 + 2 + 4 + 2 bytes, the ten that recordHeaders steps over
    // before the record's data.
    struct RecordHeader
    {
        std::uint16_t type, recordClass;
        std::uint32_t ttl;
        std::uint16_t length;
    };

    std::vector<RecordHeader> recordHeaders (const Bytes& message)
    {
        std::vector<RecordHeader> headers;
        // Records start right after the 12-byte DNS header, which holds only because these
        // responses carry no questions.
        std::size_t offset = 12;

        // Bytes 6 and 7 of the header hold the number of answers.
        for (int index = 0; index < at16 (message, 6); ++index)
        {
            offset = skipName (message, offset);
            RecordHeader header{
                at16 (message, offset), at16 (message, offset + 2),
                static_cast<std::uint32_t> ((at16 (message, offset + 4) << 16) | at16 (message, offset + 6)),
                at16 (message, offset + 8)};
            headers.push_back (header);
            offset += 10u + header.length;
        }

        // The walk must end exactly at the last byte. A wrong length in a record, or stray bytes
        // after the last one, would show here.
        EXPECT_EQ (offset, message.size());
        return headers;
    }

    Bytes queryFor (const juce::String& name, std::uint8_t flagsHigh = 0)
    {
        // A 12-byte header with a question count of 1. Passing 0x80 as flagsHigh sets the bit that
        // marks a message as a response.
        Bytes query{0, 0, flagsHigh, 0, 0, 1, 0, 0, 0, 0, 0, 0};
        const auto wire = writeDnsName (name);
        query.insert (query.end(), wire.begin(), wire.end());
        // Closes the question with type 12 (PTR) and class 1 (IN).
        query.insert (query.end(), {0, 12, 0, 1});
        return query;
    }
} // namespace

TEST (MdnsRecords, AResponseCarriesFourRecordsWithTheirClassesAndTtl)
{
    const auto message = buildMdnsResponse (exampleRecords(), 120);

    EXPECT_EQ (at16 (message, 0), 0);      // ID
    EXPECT_EQ (at16 (message, 2), 0x8400); // response, authoritative
    EXPECT_EQ (at16 (message, 4), 0);
    EXPECT_EQ (at16 (message, 6), 4);
    EXPECT_EQ (at16 (message, 8), 0);
    EXPECT_EQ (at16 (message, 10), 0);

    const auto headers = recordHeaders (message);
    ASSERT_EQ (headers.size(), 4u);
    // The order is PTR, SRV, TXT, A. In 0x8001 the top bit asks caches to replace what they hold
    // for that name; the PTR goes without it, because several devices may offer the same service
    // type.
    const std::pair<std::uint16_t, std::uint16_t> typesAndClasses[] = {
        {12, 1}, {33, 0x8001}, {16, 0x8001}, {1, 0x8001}};

    for (std::size_t index = 0; index < 4; ++index)
    {
        EXPECT_EQ (headers[index].type, typesAndClasses[index].first) << index;
        EXPECT_EQ (headers[index].recordClass, typesAndClasses[index].second) << index;
        EXPECT_EQ (headers[index].ttl, 120u) << index;
    }

    // The service domain is three labels of 18, 4 and 5 bytes and a zero byte.
    const Bytes expectedDomainStart{18};
    // The offsets add a length byte to each label: 12 + 19 = 31, then 36 for the third label and
    // 42 for the closing zero.
    EXPECT_EQ (message[12], 18);
    EXPECT_EQ (message[12 + 19], 4);
    EXPECT_EQ (message[12 + 19 + 5], 5);
    EXPECT_EQ (message[12 + 19 + 5 + 6], 0);

    // A second reading by separate code, which also covers the record contents that the header
    // walk skips.
    const auto answer = fakephone::parseMdnsResponse (message.data(), message.size());
    ASSERT_TRUE (answer.has_value());
    EXPECT_EQ (answer->port, 49321);
    EXPECT_EQ (answer->address, "192.168.1.20");
    EXPECT_EQ (answer->hostName, "VI-Vidiza-StudioPC.local.");
    EXPECT_EQ (answer->instanceName, "QO Studio - Studio PC._qostudio-transfer._tcp.local.");

    // A lifetime of 0 tells listeners to drop the records, and it has to be set on each of them,
    // not just the first.
    for (const auto& header : recordHeaders (buildMdnsResponse (exampleRecords(), 0)))
        EXPECT_EQ (header.ttl, 0u) << "the goodbye";
}

TEST (MdnsRecords, TheFifteenTxtStringsGoInKeyOrder)
{
    const auto data = exampleRecords().txtData;
    juce::StringArray keys, strings;

    // Each string follows its own length byte, so the step is that length plus one.
    for (std::size_t offset = 0; offset < data.size(); offset += 1u + data[offset])
    {
        const auto entry =
            juce::String::fromUTF8 (reinterpret_cast<const char*> (data.data() + offset + 1), data[offset]);
        strings.add (entry);
        keys.add (entry.upToFirstOccurrenceOf ("=", false, false));
    }

    // Comparing the joined keys catches a missing, repeated or misplaced entry at once. A shorter
    // key comes before a longer one that starts with it, as app does before appVersion.
    EXPECT_EQ (keys.joinIntoString (" "), "ack app appVersion crypto deviceName discovery pairing platform proto "
                                          "requiresCode resume role secure sessionId transferProtocol");
    EXPECT_TRUE (strings.contains ("crypto=cpace-ristretto255-hkdf-sha256-chacha20poly1305-v1"));
    EXPECT_TRUE (strings.contains ("platform=linux"));
    EXPECT_TRUE (strings.contains ("deviceName=Studio PC"));
    EXPECT_TRUE (strings.contains ("requiresCode=1"));
}

TEST (MdnsRecords, NamesAndTxtStringsAreCutWithoutSplittingACharacter)
{
    // The empty label between the two dots is dropped, as a zero length byte there would end the
    // name early. The final dot adds no label either.
    EXPECT_EQ (writeDnsName ("a.bc..d."), (Bytes{1, 'a', 2, 'b', 'c', 1, 'd', 0}));
    EXPECT_EQ (writeDnsName ("QO Studio - My.Desk._x._tcp.local.")[0], 14) << "a dot splits the instance label";

    // 62 ASCII bytes and a two-byte character: the label keeps 62 bytes rather than half a character.
    const auto label = juce::String::repeatedString ("x", 62) + juce::String::fromUTF8 ("\xc3\xa9");
    // A DNS label holds at most 63 bytes and this one has 64. Cutting at 63 would keep only the
    // first byte of the last character.
    const auto wire = writeDnsName (label + ".local.");
    EXPECT_EQ (wire[0], 62);

    // "k=" and 300 letters make 302 bytes, but a TXT string has a single length byte and so stops
    // at 255. With that byte the data is 256 long.
    TxtEntries entries{{"k", juce::String::repeatedString ("v", 300)}};
    const auto data = buildTxtRecordData (entries);
    EXPECT_EQ (data[0], 255);
    EXPECT_EQ (data.size(), 256u);
}

// Beyond the range and the number of parts, spellings a lenient number parser would accept, such
// as "01" or "+1", must be refused.
TEST (MdnsRecords, OnlyCanonicalDottedQuadsAreAddresses)
{
    const std::pair<const char*, bool> cases[] = {
        {"192.168.1.20", true}, {"0.0.0.0", true}, {"255.255.255.255", true}, {"01.2.3.4", false}, {"+1.2.3.4", false},
        {"256.1.1.1", false},   {"1.2.3", false},  {"1.2.3.4.5", false},      {"a.b.c.d", false},  {"", false},
    };

    for (const auto& [text, valid] : cases)
        EXPECT_EQ (parseIPv4Address (text).has_value(), valid) << text;

    // Checks the order of the parts: the first number in the text is the first byte of the
    // address.
    EXPECT_EQ (parseIPv4Address ("10.0.200.7"), (std::optional<IPv4Address> (IPv4Address{10, 0, 200, 7})));
}

// The service domain is compared in wire form. It may be the whole name asked for or follow an
// instance label, and letter case does not count.
TEST (MdnsRecords, OnlyQueriesThatNameTheServiceAreAnswered)
{
    const auto domainWire = writeDnsName (serviceType + ".local.");
    const auto serviceQuery = queryFor ("_qostudio-transfer._tcp.local.");
    auto compressed = queryFor ("x.local.");
    // Adds a compression pointer to offset 12, where the question's own name x.local. starts. That
    // name is not the service, so no answer is due.
    compressed.insert (compressed.end(), {0xc0, 12});

    const std::pair<Bytes, bool> cases[] = {
        {serviceQuery, true},
        {queryFor ("_QOSTUDIO-TRANSFER._TCP.LOCAL."), true},
        {queryFor ("QO Studio - Desk._qostudio-transfer._tcp.local."), true},
        {queryFor ("_qostudio-transfer._tcp.local.", 0x80), false}, // another responder's answer
        {queryFor ("VI-Vidiza-Desk.local."), false},                // the host name alone
        {queryFor ("_other._tcp.local."), false},
        {Bytes (serviceQuery.begin(), serviceQuery.begin() + 11), false},
        {compressed, false},
    };

    for (const auto& [datagram, answered] : cases)
        EXPECT_EQ (isMdnsQueryForService (datagram.data(), datagram.size(), domainWire), answered)
            << juce::String::toHexString (datagram.data(), static_cast<int> (datagram.size()));

    // One byte less than a DNS header, so the length must be checked before any field is read.
    const Bytes elevenBytes (11, 0);
    EXPECT_FALSE (isMdnsQueryForService (elevenBytes.data(), elevenBytes.size(), domainWire));
}

} // namespace qo::link::test
