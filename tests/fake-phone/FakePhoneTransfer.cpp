/*
 * Turns the phone's steps after pairing into secured requests and reads the desktop's answers.
 * Prepare, resume and commit build a JSON body and go through one send-then-read helper, while
 * chunks travel as binary frames with their own small header. The connection and session are
 * borrowed, so both must outlive the transfer object, and pairing must be finished because the
 * session seals every frame. Requests run strictly one after another: the next envelope that
 * arrives is taken as the answer to the last one sent.
 */
#include "FakePhoneTransfer.h"

#include <sodium.h>

#include <cmath>

namespace qo::fakephone
{

// Accepts 3145728 and 3145728.0 alike, while 2.5 gives -1. A missing key yields a void value,
// which matches neither number branch and so also ends at -1. Only the double branch rejects
// negative numbers; a negative integer is returned as it came.
std::int64_t Reply::count (const char* key) const
{
    const auto value = body.getProperty (key, {});

    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64> (value);

    if (value.isDouble())
    {
        const auto number = static_cast<double> (value);
        return std::floor (number) == number && number >= 0.0 ? static_cast<std::int64_t> (number) : -1;
    }

    return -1;
}

juce::String sha256Hex (const Bytes& bytes)
{
    std::array<std::uint8_t, 32> digest{};
    crypto_hash_sha256 (digest.data(), bytes.data(), bytes.size());
    return hex (digest.data(), digest.size());
}

namespace
{
    // A hash set in the manifest wins over the real one, so a test can announce a wrong hash and
    // have prepare, resume and commit all repeat it. Otherwise the whole package is hashed again
    // on each call.
    juce::String hashOf (const PackageManifest& manifest, const Bytes& package)
    {
        return manifest.packageSha256.isNotEmpty() ? manifest.packageSha256 : sha256Hex (package);
    }
} // namespace

juce::var PackageManifest::toJson (const Bytes& package, int protocolNumber) const
{
    // The sizes are cast because juce::var has no constructor for unsigned 64-bit numbers.
    return object ({{"protocol", protocolNumber},
                    {"transferProtocol", 4},
                    {"transferId", transferId},
                    {"projectId", projectId},
                    {"projectName", projectName},
                    {"deviceName", deviceName},
                    {"appVersion", "1.0"},
                    {"sourceFormat", sourceFormat},
                    {"packageBytes", static_cast<juce::int64> (package.size())},
                    {"chunkSize", static_cast<juce::int64> (chunkSize)},
                    {"packageSha256", hashOf (*this, package)},
                    {"createdAt", "2026-01-01T12:00:00Z"},
                    {"fileCount", fileCount}});
}

FakePhoneTransfer::FakePhoneTransfer (Connection& connectionToUse, FakePhoneSession& sessionToUse)
    : connection (connectionToUse)
    , session (sessionToUse)
{
}

std::optional<Reply> FakePhoneTransfer::readReply (int timeoutMs)
{
    const auto frame = session.readSecure (connection, timeoutMs);

    if (! frame.has_value())
        return std::nullopt;

    // A payload that is not JSON still gives a reply: its type is kept and the body is void, so
    // lookups fall back to their defaults.
    return Reply{frame->type, parseJson (frame->payload)};
}

std::optional<Reply> FakePhoneTransfer::request (std::uint32_t type, const juce::var& body, int timeoutMs)
{
    if (! session.sendSecureJson (connection, type, body))
        return std::nullopt;

    return readReply (timeoutMs);
}

std::optional<Reply> FakePhoneTransfer::prepare (const PackageManifest& manifest, const Bytes& package, int timeoutMs)
{
    return request (protocol::prepare, manifest.toJson (package), timeoutMs);
}

std::optional<Reply> FakePhoneTransfer::resume (const PackageManifest& manifest, const Bytes& package,
                                                const juce::String& token)
{
    return request (protocol::resume, object ({{"transferId", manifest.transferId},
                                               {"packageBytes", static_cast<juce::int64> (package.size())},
                                               {"packageSha256", hashOf (manifest, package)},
                                               {"chunkSize", static_cast<juce::int64> (manifest.chunkSize)},
                                               {"resumeToken", token}}));
}

bool FakePhoneTransfer::sendChunk (std::uint64_t offset, std::optional<std::uint32_t> index, const Bytes& data)
{
    return sendChunkBytes (offset, index, data.data(), data.size());
}

bool FakePhoneTransfer::sendChunkBytes (std::uint64_t offset, std::optional<std::uint32_t> index,
                                        const std::uint8_t* data, std::size_t size)
{
    // The header is 8 bytes of offset, then 4 of index when there is one. Offset 2097152 with
    // index 2 gives 00 00 00 00 00 20 00 00 00 00 00 02.
    Bytes prefix;
    putBigEndian (prefix, offset, 8);

    if (index.has_value())
        putBigEndian (prefix, *index, 4);

    return session.sendSecure (connection, protocol::chunk, prefix.data(), prefix.size(), data, size);
}

bool FakePhoneTransfer::sendChunks (const PackageManifest& manifest, const Bytes& package, std::uint64_t offset,
                                    bool acknowledged, std::optional<int> chunkLimit)
{
    int sent = 0;

    while (offset < package.size() && (! chunkLimit.has_value() || sent < *chunkLimit))
    {
        const auto size = std::min<std::uint64_t> (manifest.chunkSize, package.size() - offset);
        // With 1048576-byte chunks, a package of 2621440 bytes goes out as index 0, 1 and 2, the
        // last holding 524288 bytes. A start offset should be a multiple of the chunk size, since
        // the division rounds down, and the chunk size must not be zero.
        const auto index = static_cast<std::uint32_t> (offset / manifest.chunkSize);
        if (! sendChunkBytes (offset, acknowledged ? std::optional<std::uint32_t> (index) : std::nullopt,
                              package.data() + offset, static_cast<std::size_t> (size)))
            return false;

        if (acknowledged)
        {
            auto ack = readReply();

            if (! ack.has_value() || ack->type != protocol::chunkAck)
                return false;

            // Acknowledgements add up over several calls, as nothing here clears the list. An
            // answer of another type ends the run without being stored.
            acks.push_back (*ack);
        }

        offset += size;
        ++sent;
    }

    return true;
}

std::optional<Reply> FakePhoneTransfer::commit (const PackageManifest& manifest, const Bytes& package)
{
    // The hash goes under "sha256" here, not "packageSha256" as in prepare and resume.
    return request (protocol::commit,
                    object ({{"transferId", manifest.transferId},
                             {"packageBytes", static_cast<juce::int64> (package.size())},
                             {"sha256", hashOf (manifest, package)}}),
                    60000);
}

} // namespace qo::fakephone
