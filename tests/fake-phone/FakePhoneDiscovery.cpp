/*
 * Builds an mDNS query for the transfer service, sends it over UDP and turns the reply into an
 * MdnsAnswer. Names are written as plain labels but read with compression, and lengths taken from
 * a datagram are checked against its size before the bytes are used. DiscoverySocket wraps the
 * socket: receiveAnswer draws datagrams from receive and hands them to parseMdnsResponse until one
 * yields an answer or the time is up.
 */
#include "FakePhoneDiscovery.h"

namespace qo::fakephone
{
namespace
{
    const juce::String serviceName ("_qostudio-transfer._tcp.local");

    // Writes a DNS name as length-prefixed labels closed by a zero byte: "_tcp.local" becomes 4
    // "_tcp" 5 "local" 0. The prefix counts UTF-8 bytes, not characters, and empty labels are left
    // out because a zero length would end the name early.
    void putName (Bytes& bytes, const juce::String& dotted)
    {
        for (const auto& label : juce::StringArray::fromTokens (dotted, ".", {}))
            if (label.isNotEmpty())
            {
                bytes.push_back (static_cast<std::uint8_t> (label.getNumBytesAsUTF8()));
                putText (bytes, label);
            }

        bytes.push_back (0);
    }

    /** Reads a (possibly compressed) name at `offset`; moves `offset` past it. */
    std::optional<juce::String> readName (const std::uint8_t* data, std::size_t size, std::size_t& offset)
    {
        juce::StringArray labels;
        auto position = offset;
        bool jumped = false;

        // The step limit ends the walk when compression pointers form a loop; such a name is
        // refused.
        for (int steps = 0; steps < 128; ++steps)
        {
            if (position >= size)
                return std::nullopt;

            const auto length = data[position];

            if (length == 0)
            {
                // After a jump, offset already stands behind the pointer, where the enclosing
                // record goes on, so it must not follow the position.
                if (! jumped)
                    offset = position + 1;
                return labels.joinIntoString (".") + ".";
            }

            // Two set top bits mark a compression pointer whose other 14 bits are an offset from
            // the start of the message: bytes 0xc0 0x0c give 12, the first byte after the header.
            if ((length & 0xc0u) == 0xc0u)
            {
                if (position + 1 >= size)
                    return std::nullopt;
                if (! jumped)
                    offset = position + 2;
                jumped = true;
                position = ((length & 0x3fu) << 8) | data[position + 1];
                continue;
            }

            if (position + 1 + length > size)
                return std::nullopt;

            labels.add (juce::String::fromUTF8 (reinterpret_cast<const char*> (data + position + 1), length));
            position += 1 + length;
        }

        return std::nullopt;
    }
} // namespace

Bytes makeServiceQuery()
{
    Bytes query;
    putBigEndian (query, 0, 2); // ID
    putBigEndian (query, 0, 2); // flags: a query
    putBigEndian (query, 1, 2); // one question
    // Six zero bytes cover the three 16-bit counts of answer, authority and additional records.
    putBigEndian (query, 0, 6);
    putName (query, serviceName);
    putBigEndian (query, 12, 2); // PTR
    putBigEndian (query, 1, 2);  // IN
    return query;
}

std::optional<MdnsAnswer> parseMdnsResponse (const std::uint8_t* data, std::size_t size)
{
    // A DNS header takes 12 bytes, and the top bit of byte 2 is set in responses only, so queries
    // are turned away here.
    if (size < 12 || (data[2] & 0x80u) == 0)
        return std::nullopt;

    const auto questions = getBigEndian (data + 4, 2);
    // The three record sections share one layout and follow one another, so a single loop can read
    // them, and an SRV or A record counts in whichever section it stands.
    const auto records = getBigEndian (data + 6, 2) + getBigEndian (data + 8, 2) + getBigEndian (data + 10, 2);
    std::size_t offset = 12;

    // Questions are skipped: a name, then 4 bytes of type and class.
    for (std::uint64_t index = 0; index < questions; ++index)
        if (! readName (data, size, offset) || (offset += 4) > size)
            return std::nullopt;

    MdnsAnswer answer;
    bool haveService = false, haveAddress = false;

    for (std::uint64_t index = 0; index < records; ++index)
    {
        const auto name = readName (data, size, offset);

        // Ten fixed bytes follow the name: type 2, class 2, TTL 4 and data length 2.
        if (! name.has_value() || offset + 10 > size)
            return std::nullopt;

        const auto type = getBigEndian (data + offset, 2);
        const auto ttl = static_cast<std::uint32_t> (getBigEndian (data + offset + 4, 4));
        const auto length = getBigEndian (data + offset + 8, 2);
        offset += 10;

        if (offset + length > size)
            return std::nullopt;

        const auto* record = data + offset;
        // Overwritten by each record, so the value returned belongs to the last one.
        answer.ttl = ttl;

        // SRV data holds priority, weight and port in 6 bytes, then the target name, which needs
        // at least one byte.
        if (type == 33 && length >= 7)
        {
            answer.instanceName = *name;
            answer.port = static_cast<int> (getBigEndian (record + 4, 2));
            // The target is read through its own offset and against the whole message, because a
            // compressed name may point back before this record. The main offset advances by the
            // record's length instead.
            auto targetOffset = offset + 6;
            answer.hostName = readName (data, size, targetOffset).value_or (juce::String());
            haveService = true;
        }
        else if (type == 1 && length == 4)
        {
            answer.address = juce::String (record[0]) + "." + juce::String (record[1]) + "." +
                             juce::String (record[2]) + "." + juce::String (record[3]);
            haveAddress = true;
        }
        else if (type == 16)
        {
            // TXT data is a run of length-prefixed "key=value" entries. The length is cut to what
            // remains of the record, so an overlong last entry can't read beyond it.
            for (std::size_t at = 0; at < length;)
            {
                const auto entryLength = record[at];
                const auto entry =
                    juce::String::fromUTF8 (reinterpret_cast<const char*> (record + at + 1),
                                            static_cast<int> (std::min<std::size_t> (entryLength, length - at - 1)));
                answer.txt[entry.upToFirstOccurrenceOf ("=", false, false)] =
                    entry.fromFirstOccurrenceOf ("=", false, false);
                at += 1 + entryLength;
            }
        }

        offset += length;
    }

    if (! haveService || ! haveAddress)
        return std::nullopt;

    return answer;
}

DiscoverySocket::DiscoverySocket (int listenPort)
{
    // The outcome is kept rather than thrown; callers ask isBound before they send.
    bound = socket.bindToPort (listenPort, "127.0.0.1");
}

bool DiscoverySocket::isBound() const
{
    return bound;
}

void DiscoverySocket::close()
{
    socket.shutdown();
    bound = false;
}

int DiscoverySocket::getPort() const
{
    return socket.getBoundPort();
}

bool DiscoverySocket::sendQuery (const juce::String& host, int port)
{
    return sendRaw (host, port, makeServiceQuery());
}

bool DiscoverySocket::sendRaw (const juce::String& host, int port, const Bytes& datagram)
{
    return socket.write (host, port, datagram.data(), static_cast<int> (datagram.size())) ==
           static_cast<int> (datagram.size());
}

std::optional<Bytes> DiscoverySocket::receive (int timeoutMs)
{
    // One deadline covers the whole call, so a wait that ends without data does not start the time
    // afresh.
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline)
            return std::nullopt;

        const auto ready = socket.waitUntilReady (true, static_cast<int> (deadline - now));

        if (ready < 0)
            return std::nullopt;
        if (ready == 0)
            continue;

        Bytes datagram (9000);
        const auto got = socket.read (datagram.data(), static_cast<int> (datagram.size()), false);

        if (got > 0)
        {
            // Shrinks the buffer to the bytes received, since the parser takes the vector's size
            // as the datagram's end.
            datagram.resize (static_cast<std::size_t> (got));
            return datagram;
        }
    }
}

std::optional<MdnsAnswer> DiscoverySocket::receiveAnswer (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline)
            return std::nullopt;

        // Passes on only the time left, so unrelated datagrams are skipped without extending the
        // caller's timeout.
        const auto datagram = receive (static_cast<int> (deadline - now));

        if (! datagram.has_value())
            return std::nullopt;

        if (auto answer = parseMdnsResponse (datagram->data(), datagram->size()))
            return answer;
    }
}

} // namespace qo::fakephone
