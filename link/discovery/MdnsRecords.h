#pragma once

#include "link/discovery/TransferTxtRecord.h"
#include "link/wire/ByteCodecs.h"

#include <array>
#include <cstdint>
#include <optional>

/*
    The multicast-DNS messages of the transfer advertisement (RFC 6762 message
    format, the DNS-SD record set of RFC 6763): one response carrying PTR, SRV,
    TXT and A records, names uncompressed, and the test that decides whether a
    received datagram is a query to answer. Pure functions: any thread.
*/
namespace qo::link
{

using IPv4Address = std::array<std::uint8_t, 4>;

/** The names and data of the four records. */
struct MdnsServiceRecords
{
    juce::String serviceDomain; // "_qostudio-transfer._tcp.local."
    juce::String instanceName;  // instance label "." serviceDomain
    juce::String hostName;      // host label ".local."
    std::uint16_t port = 0;
    Bytes txtData;
    IPv4Address address{};
};

/** Splits at dots (dropping empty and blank parts), cuts each label to 63 bytes of UTF-8 without
    splitting a character, writes length and bytes per label and a closing zero byte. */
Bytes writeDnsName (const juce::String& dottedName);

/** "key=value" per entry in key order, each cut to 255 bytes of UTF-8, with its length byte. */
Bytes buildTxtRecordData (const TxtEntries& entries);

/** Four dot-separated canonical decimal numbers 0..255 ("01", "+1" and "256" are refused). */
std::optional<IPv4Address> parseIPv4Address (const juce::String& text);

MdnsServiceRecords makeMdnsServiceRecords (const juce::String& instanceLabel, const juce::String& serviceType,
                                           const juce::String& hostLabel, std::uint16_t port, const TxtEntries& entries,
                                           const IPv4Address& address);

/** ID 0, flags 0x8400, four answers: PTR (class 1), SRV, TXT and A (class 0x8001), each with `ttl`. */
Bytes buildMdnsResponse (const MdnsServiceRecords& records, std::uint32_t ttl);

/**
    Whether a received datagram asks for the service: at least 12 bytes, QR bit clear, and the
    wire form of the service domain somewhere in it, letters compared without regard to ASCII
    case as DNS compares names (a name reached only through a compression pointer is not seen).
*/
bool isMdnsQueryForService (const std::uint8_t* datagram, std::size_t size, const Bytes& serviceDomainWire);

} // namespace qo::link
