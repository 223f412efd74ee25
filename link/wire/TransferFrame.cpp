/*
 * Moves whole frames over a socket that may take or give only part of the bytes at a time.
 * `readFrame` collects the header through `readExactly`, checks it, and only then sizes the
 * payload and reads it; `writeFrame` checks the size, then sends header and payload through
 * `writeAll`. Both loops alternate a readiness wait with a partial transfer and carry a running
 * count forward. After a failure part of a frame may already have been consumed or sent, so the
 * stream need not stand at a frame boundary.
 */
#include "link/wire/TransferFrame.h"

#include <algorithm>
#include <cmath>

namespace qo::link
{
namespace
{
    // One read or write takes up to a whole 1 MiB chunk when the socket holds it.
    constexpr std::size_t maxSocketStep = 1048576;
} // namespace

bool isKnownFrameType (std::uint32_t type) noexcept
{
    // The range also admits numbers without an enumerator, such as 17 and 19, so a caller must
    // still handle types it cannot name.
    return (type >= 1 && type <= 24) || type == frameTypeNumber (TransferFrameType::SecureEnvelope);
}

bool isFramePayloadSizeAllowed (std::uint32_t type, std::uint64_t length) noexcept
{
    if (type == frameTypeNumber (TransferFrameType::Chunk))
        return length <= maxChunkPayloadBytes;
    if (type == frameTypeNumber (TransferFrameType::SecureEnvelope))
        return length <= maxEnvelopePayloadBytes;
    return length <= maxOtherPayloadBytes;
}

bool readExactly (TransferSocket& socket, void* destination, std::size_t count, int timeoutMs,
                  const std::atomic<bool>& stopFlag, const TransferClock& clock)
{
    auto* bytes = static_cast<std::uint8_t*> (destination);
    const auto start = clock.monotonicMs();
    std::size_t received = 0;

    while (received < count && ! stopFlag.load())
    {
        const auto elapsed = static_cast<std::int64_t> (std::floor (clock.monotonicMs() - start));

        if (elapsed >= timeoutMs)
            return false;

        // With 600 ms allowed, 100 ms elapsed gives a wait of 250 ms and 480 ms elapsed gives the
        // remaining 120 ms.
        const auto wait = static_cast<int> (std::clamp<std::int64_t> (timeoutMs - elapsed, 1, stopPollIntervalMs));
        const auto readiness = socket.waitUntilReady (true, wait);

        if (readiness < 0)
            return false;
        if (readiness == 0)
            continue;

        const auto step = static_cast<int> (std::min (count - received, maxSocketStep));
        const auto got = socket.readAvailable (bytes + received, step);

        if (got < 0)
            return false;

        // A read of 0 bytes leaves the count as it was, and the loop waits again within the same
        // time-out.
        received += static_cast<std::size_t> (got);
    }

    // A stop raised while the last bytes arrived still fails the read, whereas `writeAll` reports
    // success once everything is written.
    return received == count && ! stopFlag.load();
}

bool writeAll (TransferSocket& socket, const void* data, std::size_t count, const std::atomic<bool>& stopFlag)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    std::size_t written = 0;

    while (written < count && ! stopFlag.load())
    {
        const auto readiness = socket.waitUntilReady (false, stopPollIntervalMs);

        if (readiness < 0)
            return false;
        if (readiness == 0)
            continue;

        const auto step = static_cast<int> (std::min (count - written, maxSocketStep));
        const auto sent = socket.writeSome (bytes + written, step);

        if (sent < 0)
            return false;

        written += static_cast<std::size_t> (sent);
    }

    return written == count;
}

bool readFrame (TransferSocket& socket, TransferFrame& frame, int timeoutMs, const std::atomic<bool>& stopFlag,
                juce::String& error, const TransferClock& clock)
{
    std::uint8_t header[frameHeaderSize];

    if (! readExactly (socket, header, sizeof (header), timeoutMs, stopFlag, clock))
    {
        error = "socket-read-failed";
        return false;
    }

    const auto type = readBigEndian32 (header);
    // The length follows the 4 type bytes and fills the remaining 8 of the header.
    const auto length = readBigEndian64 (header + 4);

    if (! isKnownFrameType (type) || ! isFramePayloadSizeAllowed (type, length))
    {
        error = "invalid-frame-header";
        return false;
    }

    // From here on a failure leaves `frame` with the new type and a full-sized payload that may be
    // only partly filled.
    frame.type = type;
    frame.payload.resize (static_cast<std::size_t> (length));

    if (length == 0)
        return true;

    if (! readExactly (socket, frame.payload.data(), frame.payload.size(), timeoutMs, stopFlag, clock))
    {
        error = "payload-read-failed";
        return false;
    }

    return true;
}

bool writeFrame (TransferSocket& socket, std::uint32_t type, const void* payload, std::size_t payloadSize,
                 const std::atomic<bool>& stopFlag)
{
    if (! isFramePayloadSizeAllowed (type, payloadSize))
        return false;

    std::uint8_t header[frameHeaderSize];
    writeBigEndian32 (header, type);
    writeBigEndian64 (header + 4, payloadSize);

    if (! writeAll (socket, header, sizeof (header), stopFlag))
        return false;

    // An empty payload ends with the header, so `payload` may be null when the size is 0.
    return payloadSize == 0 || writeAll (socket, payload, payloadSize, stopFlag);
}

bool writeFrame (TransferSocket& socket, std::uint32_t type, const Bytes& payload, const std::atomic<bool>& stopFlag)
{
    return writeFrame (socket, type, payload.data(), payload.size(), stopFlag);
}

} // namespace qo::link
