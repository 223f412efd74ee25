#pragma once

#include "FakePhoneSession.h"

/*
    The phone's requests after pairing, from link/PROTOCOL.md: prepare a new
    transfer, resume an interrupted one or send an older phone's manifest,
    then chunks (each acknowledged), the commit, or a cancel. Counts in the
    desktop's answers are read as JSON numbers whether they come as 3145728 or
    3145728.0.
*/
namespace qo::fakephone
{

/** An answer of the desktop: its inner type and JSON body (nothing when none came). */
struct Reply
{
    std::uint32_t type = 0;
    juce::var body;

    bool isError() const { return type == protocol::error; }
    juce::String text (const char* key) const { return body.getProperty (key, {}).toString(); }
    /** A count: a whole JSON number (integer or not); -1 when absent or not whole. */
    std::int64_t count (const char* key) const;
    bool flag (const char* key) const { return static_cast<bool> (body.getProperty (key, false)); }
};

/** What the phone announces; the hash is the package's SHA-256 unless set. */
struct PackageManifest
{
    juce::String transferId = "phone-transfer-1";
    juce::String projectId = "project-1";
    juce::String projectName = "Phone Song";
    juce::String sourceFormat = "qostudio";
    std::uint64_t chunkSize = 1048576;
    int fileCount = 3;
    juce::String deviceName = "Fake Phone";
    /** The package's hash as announced and committed; empty: computed from the package each time. */
    juce::String packageSha256;

    juce::var toJson (const Bytes& package, int protocolNumber = 2) const;
};

juce::String sha256Hex (const Bytes& bytes);

class FakePhoneTransfer
{
public:
    FakePhoneTransfer (Connection& connection, FakePhoneSession& session);

    /** Sends a request and reads the answer (within `timeoutMs`; the desktop may wait for the user). */
    std::optional<Reply> request (std::uint32_t type, const juce::var& body, int timeoutMs = 150000);
    std::optional<Reply> prepare (const PackageManifest& manifest, const Bytes& package, int timeoutMs = 150000);
    std::optional<Reply> resume (const PackageManifest& manifest, const Bytes& package, const juce::String& token);

    /** One chunk at `offset` with `index` (no index for a legacy transfer). */
    bool sendChunk (std::uint64_t offset, std::optional<std::uint32_t> index, const Bytes& data);
    std::optional<Reply> readReply (int timeoutMs = 60000);

    /**
        Sends the package from `offset` in chunks of the manifest's size, reading each
        acknowledgement when `acknowledged`; stops after `chunkLimit` chunks when it is set.
        The acknowledgements are kept in `acks`; false when one is missing or refuses.
    */
    bool sendChunks (const PackageManifest& manifest, const Bytes& package, std::uint64_t offset, bool acknowledged,
                     std::optional<int> chunkLimit = {});
    std::optional<Reply> commit (const PackageManifest& manifest, const Bytes& package);

    std::vector<Reply> acks;

private:
    bool sendChunkBytes (std::uint64_t offset, std::optional<std::uint32_t> index, const std::uint8_t* data,
                         std::size_t size);

    Connection& connection;
    FakePhoneSession& session;
};

} // namespace qo::fakephone
