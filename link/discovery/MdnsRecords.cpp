/*
 * Builds the multicast-DNS response that advertises the service and recognises the queries that
 * ask for it. `makeMdnsServiceRecords` assembles names and TXT data, and `buildMdnsResponse` turns
 * them into one datagram through the append helpers. `isMdnsQueryForService` searches a received
 * datagram for a name in the wire form that `writeDnsName` produces. No state is kept between
 * calls.
 */
#include "link/discovery/MdnsRecords.h"

namespace qo::link
{
namespace
{
    /** The longest prefix of the UTF-8 bytes within `limit` that ends on a character boundary. */
    std::size_t utf8PrefixLength (const char* utf8, std::size_t size, std::size_t limit)
    {
        if (size <= limit)
            return size;

        // The byte at `limit` is the first one cut off and exists because `size` is larger. If a
        // two-byte character occupies bytes 62 and 63 and the limit is 63, byte 63 is a
        // continuation byte, so the length drops to 62.
        auto length = limit;

        // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
        while (length > 0 && (static_cast<unsigned char> (utf8[length]) & 0xc0u) == 0x80u)
            --length;

        return length;
    }

    // `limit` must not exceed 255, as the length goes into a single byte. That byte holds the
    // length after cutting, so it matches the bytes that follow.
    void appendBoundedString (Bytes& bytes, const juce::String& text, std::size_t limit)
    {
        const auto utf8 = text.toUTF8();
        const auto size = utf8.sizeInBytes() - 1;
        const auto length = utf8PrefixLength (utf8.getAddress(), size, limit);
        bytes.push_back (static_cast<std::uint8_t> (length));
        appendBytes (bytes, utf8.getAddress(), length);
    }

    void appendBigEndian16 (Bytes& bytes, std::uint16_t value)
    {
        bytes.push_back (static_cast<std::uint8_t> (value >> 8));
        bytes.push_back (static_cast<std::uint8_t> (value & 0xffu));
    }

    // The data length is written as 16 bits, so `data` must stay below 65536 bytes.
    void appendRecord (Bytes& message, const juce::String& name, std::uint16_t type, std::uint16_t recordClass,
                       std::uint32_t ttl, const Bytes& data)
    {
        const auto wireName = writeDnsName (name);
        message.insert (message.end(), wireName.begin(), wireName.end());
        appendBigEndian16 (message, type);
        appendBigEndian16 (message, recordClass);
        appendBigEndian32 (message, ttl);
        appendBigEndian16 (message, static_cast<std::uint16_t> (data.size()));
        message.insert (message.end(), data.begin(), data.end());
    }

    // Also applied to the length bytes of a name, which it leaves alone: they are at most 63, and
    // 'A' is 65.
    std::uint8_t lowerAscii (std::uint8_t byte) noexcept
    {
        return (byte >= 'A' && byte <= 'Z') ? static_cast<std::uint8_t> (byte + ('a' - 'A')) : byte;
    }
} // namespace

Bytes writeDnsName (const juce::String& dottedName)
{
    Bytes wire;
    juce::StringArray labels;
    labels.addTokens (dottedName, ".", {});

    // The trailing dot of a full name yields an empty part, skipped here because a zero length
    // would end the name early. Trimming only serves the test; spaces within a kept label are
    // written.
    for (const auto& label : labels)
        if (label.trim().isNotEmpty())
            appendBoundedString (wire, label, 63);

    wire.push_back (0);
    return wire;
}

Bytes buildTxtRecordData (const TxtEntries& entries)
{
    Bytes data;

    for (const auto& [key, value] : entries)
        appendBoundedString (data, key + "=" + value, 255);

    return data;
}

std::optional<IPv4Address> parseIPv4Address (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, ".", {});
    parts.removeEmptyStrings (false);

    if (parts.size() != 4)
        return std::nullopt;

    IPv4Address address{};

    for (int index = 0; index < 4; ++index)
    {
        const auto& part = parts[index];

        // The limit of three digits keeps the number at 999 or below before it is converted. "0"
        // passes, while "01" fails for its leading zero.
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789") ||
            (part.length() > 1 && part[0] == '0'))
            return std::nullopt;

        const auto value = part.getIntValue();

        if (value > 255)
            return std::nullopt;

        address[static_cast<std::size_t> (index)] = static_cast<std::uint8_t> (value);
    }

    return address;
}

MdnsServiceRecords makeMdnsServiceRecords (const juce::String& instanceLabel, const juce::String& serviceType,
                                           const juce::String& hostLabel, std::uint16_t port, const TxtEntries& entries,
                                           const IPv4Address& address)
{
    MdnsServiceRecords records;
    records.serviceDomain = serviceType + ".local.";
    // Built from `serviceDomain`, which must therefore be set first.
    records.instanceName = instanceLabel + "." + records.serviceDomain;
    records.hostName = hostLabel + ".local.";
    records.port = port;
    records.txtData = buildTxtRecordData (entries);
    records.address = address;
    return records;
}

// Receivers keep the records for `ttl` seconds; in multicast DNS a value of 0 withdraws them.
Bytes buildMdnsResponse (const MdnsServiceRecords& records, std::uint32_t ttl)
{
    constexpr std::uint16_t typeA = 1, typePtr = 12, typeTxt = 16, typeSrv = 33;
    // The top bit of the class tells receivers to replace what they have cached under that name.
    // The PTR record goes without it, since other devices may offer the same service type under
    // the same name.
    constexpr std::uint16_t classInternet = 1, classInternetCacheFlush = 0x8001;

    Bytes message;
    appendBigEndian16 (message, 0);      // ID
    appendBigEndian16 (message, 0x8400); // response, authoritative answer
    appendBigEndian16 (message, 0);      // questions
    // Must equal the number of `appendRecord` calls below.
    appendBigEndian16 (message, 4);      // answers
    appendBigEndian16 (message, 0);      // authority records
    appendBigEndian16 (message, 0);      // additional records

    appendRecord (message, records.serviceDomain, typePtr, classInternet, ttl, writeDnsName (records.instanceName));

    // The SRV data is assembled separately because its length, which depends on the host name,
    // precedes it in the record.
    Bytes service;
    appendBigEndian16 (service, 0); // priority
    appendBigEndian16 (service, 0); // weight
    appendBigEndian16 (service, records.port);
    const auto target = writeDnsName (records.hostName);
    service.insert (service.end(), target.begin(), target.end());
    appendRecord (message, records.instanceName, typeSrv, classInternetCacheFlush, ttl, service);

    appendRecord (message, records.instanceName, typeTxt, classInternetCacheFlush, ttl, records.txtData);
    appendRecord (message, records.hostName, typeA, classInternetCacheFlush, ttl,
                  Bytes (records.address.begin(), records.address.end()));
    return message;
}

bool isMdnsQueryForService (const std::uint8_t* datagram, std::size_t size, const Bytes& serviceDomainWire)
{
    // The size test comes first, so that byte 2 exists when its top bit is read; that bit marks
    // responses, which are not to be answered. An empty name is refused because it would match at
    // the first position.
    if (size < 12 || (datagram[2] & 0x80u) != 0 || serviceDomainWire.empty() || serviceDomainWire.size() > size)
        return false;

    // Compares at every offset instead of parsing the questions, so neither the question type nor
    // the position of the name matters. The loop condition keeps `start + matched` inside the
    // datagram.
    for (std::size_t start = 0; start + serviceDomainWire.size() <= size; ++start)
    {
        std::size_t matched = 0;

        while (matched < serviceDomainWire.size() &&
               lowerAscii (datagram[start + matched]) == lowerAscii (serviceDomainWire[matched]))
            ++matched;

        if (matched == serviceDomainWire.size())
            return true;
    }

    return false;
}

} // namespace qo::link
