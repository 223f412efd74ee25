#pragma once

#include "link/wire/ByteCodecs.h"
#include "link/wire/TransferClock.h"
#include "link/wire/TransferSocket.h"

#include <atomic>
#include <cstdint>

/*
    Frames of the phone transfer: a 12-byte header (type as 4 bytes and payload
    length as 8 bytes, both big-endian) and the payload. The handshake travels
    in plain frames; after it every request and reply is an encrypted inner
    frame of the same form inside a `SecureEnvelope` frame.

    The reader refuses an unknown type or a length above the type's limit from
    the header alone, before it allocates anything, so a hostile length cannot
    make the server reserve more than 2 MiB + 128 bytes for one frame.

    The four blocking routines run on the transfer server's thread. They read
    the stop flag before every wait and wait at most 250 ms at a time, so a
    stop request ends them within a quarter of a second. Time-outs are
    measured on the clock handed in.
*/
namespace qo::link
{

enum class TransferFrameType : std::uint32_t
{
    Manifest = 5,
    ManifestReply = 6,
    Chunk = 7,
    Commit = 8,
    CommitResult = 9,
    Error = 10,
    Cancel = 11,
    Prepare = 12,
    PrepareReply = 13,
    ChunkAck = 14,
    Resume = 15,
    ResumeReply = 16,
    CancelTransfer = 18,
    ClientHello = 20,
    ServerHello = 21,
    ClientProof = 22,
    Ready = 23,
    HandshakeError = 24,
    SecureEnvelope = 100
};

constexpr std::uint32_t frameTypeNumber (TransferFrameType type) noexcept
{
    return static_cast<std::uint32_t> (type);
}

struct TransferFrame
{
    std::uint32_t type = 0;
    Bytes payload;
};

inline constexpr std::size_t frameHeaderSize = 12;
inline constexpr std::uint64_t maxChunkPayloadBytes = 2097152;
inline constexpr std::uint64_t maxEnvelopePayloadBytes = 2097280;
inline constexpr std::uint64_t maxOtherPayloadBytes = 1048576;
/** The longest a socket wait lasts before the stop flag is looked at again. */
inline constexpr int stopPollIntervalMs = 250;

/** Types 1 to 24 and 100; everything else is refused by the reader. */
bool isKnownFrameType (std::uint32_t type) noexcept;
/** Whether `length` is within the limit of `type`: 2 MiB for chunks, 2 MiB + 128 for envelopes, 1 MiB otherwise. */
bool isFramePayloadSizeAllowed (std::uint32_t type, std::uint64_t length) noexcept;

/** True when exactly `count` bytes arrived within `timeoutMs`; false on a time-out, a closed
    or failed socket, or a raised stop flag. */
bool readExactly (TransferSocket& socket, void* destination, std::size_t count, int timeoutMs,
                  const std::atomic<bool>& stopFlag, const TransferClock& clock = systemTransferClock());

/** True when every byte was written. No overall time-out: a stalled peer holds the writer until
    the stop flag is raised or the socket fails. */
bool writeAll (TransferSocket& socket, const void* data, std::size_t count, const std::atomic<bool>& stopFlag);

/** Reads one frame; false with `error` set to "socket-read-failed", "invalid-frame-header" or
    "payload-read-failed". The header and the payload each get the full time-out. */
bool readFrame (TransferSocket& socket, TransferFrame& frame, int timeoutMs, const std::atomic<bool>& stopFlag,
                juce::String& error, const TransferClock& clock = systemTransferClock());

/** Writes one frame; a payload above the type's limit is refused and nothing is written. */
bool writeFrame (TransferSocket& socket, std::uint32_t type, const void* payload, std::size_t payloadSize,
                 const std::atomic<bool>& stopFlag);
bool writeFrame (TransferSocket& socket, std::uint32_t type, const Bytes& payload, const std::atomic<bool>& stopFlag);

} // namespace qo::link
