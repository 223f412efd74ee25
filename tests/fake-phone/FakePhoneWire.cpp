/*
 * Carries typed, length-prefixed frames over a TCP socket and converts between bytes and the text
 * forms the protocol uses. A frame is a 4-byte type, an 8-byte payload length and the payload,
 * with both numbers big-endian. Writing assembles the frame and loops until the socket has taken
 * it all; reading fetches the header, checks the length, then fetches the payload under the same
 * deadline. The connection owns its socket, which is null when connecting failed, so the public
 * calls check for that before using it.
 */
#include "FakePhoneWire.h"

#include <sodium.h>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace qo::fakephone
{

// Writes the highest byte first: value 258 with width 4 gives shifts 24, 16, 8 and 0, so 00 00 01
// 02. Bits above the width are dropped.
void putBigEndian (Bytes& bytes, std::uint64_t value, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        bytes.push_back (static_cast<std::uint8_t> ((value >> shift) & 0xffu));
}

// The caller must supply at least `width` readable bytes. Beyond 8 bytes the first ones would be
// shifted out of the result.
std::uint64_t getBigEndian (const std::uint8_t* bytes, int width)
{
    std::uint64_t value = 0;

    for (int index = 0; index < width; ++index)
        value = (value << 8) | bytes[index];

    return value;
}

void putText (Bytes& bytes, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    // The size counts the terminating zero, so one is taken off to keep it out of the bytes.
    bytes.insert (bytes.end(), utf8.getAddress(), utf8.getAddress() + utf8.sizeInBytes() - 1);
}

void putBytes (Bytes& bytes, const Bytes& more)
{
    // `more` must be a different vector from `bytes`, because inserting a vector's own range into
    // itself is undefined.
    bytes.insert (bytes.end(), more.begin(), more.end());
}

juce::String base64 (const Bytes& bytes)
{
    // The encoded length includes a terminating zero: 3 bytes need 4 characters plus 1. Going
    // through c_str() leaves that zero out of the result.
    std::string text (sodium_base64_encoded_len (bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64 (text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    return juce::String (text.c_str());
}

std::optional<Bytes> fromBase64 (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    // Decoded data is never longer than its Base64 text, so the text's size is room enough. With
    // no ignore list and no end pointer, a stray character such as a space makes the decoding
    // fail.
    Bytes bytes (utf8.size());
    size_t length = 0;

    if (sodium_base642bin (bytes.data(), bytes.size(), utf8.data(), utf8.size(), nullptr, &length, nullptr,
                           sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;

    bytes.resize (length);
    return bytes;
}

juce::String hex (const std::uint8_t* bytes, std::size_t size)
{
    std::string text (size * 2 + 1, '\0');
    sodium_bin2hex (text.data(), text.size(), bytes, size);
    // Removes the terminating zero that sodium_bin2hex writes: 2 bytes take 5 characters, of which
    // 4 remain.
    text.pop_back();
    return juce::String (text);
}

std::optional<Bytes> fromHex (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    Bytes bytes (utf8.size() / 2 + 1);
    size_t length = 0;
    const char* end = nullptr;

    // Given an end pointer, the decoder stops at the first character that is not hex and still
    // reports success. Comparing the end with the text's length is what rejects "0axy".
    if (sodium_hex2bin (bytes.data(), bytes.size(), utf8.data(), utf8.size(), nullptr, &length, &end) != 0 ||
        end != utf8.data() + utf8.size())
        return std::nullopt;

    bytes.resize (length);
    return bytes;
}

juce::String jsonText (const juce::var& value)
{
    return juce::JSON::toString (value, true);
}

Bytes jsonBytes (const juce::var& value)
{
    Bytes bytes;
    putText (bytes, jsonText (value));
    return bytes;
}

juce::var parseJson (const Bytes& bytes)
{
    return juce::JSON::parse (
        juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes.data()), static_cast<int> (bytes.size())));
}

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The object is reference counted, and the returned var keeps it alive. A key given twice
    // keeps its last value.
    auto* result = new juce::DynamicObject();

    for (const auto& [key, value] : properties)
        result->setProperty (key, value);

    return juce::var (result);
}

//==============================================================================
Connection::Connection (const juce::String& host, int port, int timeoutMs)
    : socket (std::make_unique<juce::StreamingSocket>())
{
    if (! socket->connect (host, port, timeoutMs))
    {
        socket.reset();
        return;
    }

    // The framework fixes the socket's buffers at 64 KiB; a phone's system gives a connection
    // that sends megabytes far more room.
    const int bufferBytes = 4 * 1048576;

    for (const auto option : {SO_SNDBUF, SO_RCVBUF})
        ::setsockopt (socket->getRawSocketHandle(), SOL_SOCKET, option, &bufferBytes, sizeof (bufferBytes));
}

Connection::~Connection()
{
    close();
}

bool Connection::isOpen() const
{
    return socket != nullptr && socket->isConnected();
}

bool Connection::writeBytes (const void* data, std::size_t size)
{
    if (! isOpen())
        return false;

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    std::size_t written = 0;

    while (written < size)
    {
        // MSG_NOSIGNAL: a desktop that hung up must fail the write, not end this process.
        const auto sent = ::send (socket->getRawSocketHandle(), bytes + written, size - written, MSG_NOSIGNAL);

        // A signal interrupted the call before anything was sent, so the same bytes are tried
        // again.
        if (sent < 0 && errno == EINTR)
            continue;

        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            // The send buffer is full. Wait up to a second for room and let the next send find out
            // the result, whatever poll returned.
            pollfd descriptor{socket->getRawSocketHandle(), POLLOUT, 0};
            ::poll (&descriptor, 1, 1000);
            continue;
        }

        if (sent <= 0)
            return false;

        written += static_cast<std::size_t> (sent);
    }

    return true;
}

bool Connection::writeFrame (std::uint32_t type, const Bytes& payload)
{
    Bytes frame;
    frame.reserve (12 + payload.size());
    putBigEndian (frame, type, 4);
    putBigEndian (frame, payload.size(), 8);
    putBytes (frame, payload);
    return writeBytes (frame.data(), frame.size());
}

// The deadline is an absolute time on the millisecond counter, so several calls can share one time
// limit. Bytes may arrive in any number of parts.
bool Connection::readExactly (std::uint8_t* destination, std::size_t count, juce::uint32 deadline)
{
    std::size_t received = 0;

    while (received < count)
    {
        const auto now = juce::Time::getMillisecondCounter();

        // Checked before the subtraction below, which is unsigned and would wrap to a huge wait
        // once the deadline had passed.
        if (now >= deadline)
            return false;

        const auto ready = socket->waitUntilReady (true, static_cast<int> (deadline - now));

        if (ready < 0)
            return false;
        if (ready == 0)
            continue;

        const auto got = socket->read (destination + received, static_cast<int> (count - received), false);

        if (got <= 0)
            return false;

        received += static_cast<std::size_t> (got);
    }

    return true;
}

// After a failure part way through a frame, the bytes already read are gone and the stream no
// longer stands at a frame's start, so the connection cannot be used for further frames.
std::optional<Frame> Connection::readFrame (int timeoutMs)
{
    if (! isOpen())
        return std::nullopt;

    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    std::uint8_t header[12];

    if (! readExactly (header, sizeof (header), deadline))
        return std::nullopt;

    Frame frame;
    frame.type = static_cast<std::uint32_t> (getBigEndian (header, 4));
    const auto length = getBigEndian (header + 4, 8);

    // Nothing the desktop sends comes near this; a larger length is a broken stream.
    if (length > 3 * 1024 * 1024)
        return std::nullopt;

    // The length came from the other side, so memory is set aside only after the limit above has
    // been applied.
    frame.payload.resize (static_cast<std::size_t> (length));

    if (length > 0 && ! readExactly (frame.payload.data(), frame.payload.size(), deadline))
        return std::nullopt;

    return frame;
}

// A connection that never opened or was closed on this side counts as closed at once.
bool Connection::waitForClose (int timeoutMs)
{
    if (! isOpen())
        return true;

    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline)
            return false;

        const auto ready = socket->waitUntilReady (true, static_cast<int> (deadline - now));

        if (ready < 0)
            return true;
        if (ready == 0)
            continue;

        std::uint8_t byte = 0;

        // A closed stream also shows as ready to read, and only a read of zero bytes tells it from
        // arriving data. The byte read here is lost to later frame reads.
        if (socket->read (&byte, 1, false) <= 0)
            return true;

        // A byte arrived: the stream is still open, and not silent.
        return false;
    }
}

void Connection::close()
{
    if (socket != nullptr)
        socket->close();
}

} // namespace qo::fakephone
