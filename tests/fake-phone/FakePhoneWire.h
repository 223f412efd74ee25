#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/*
    The fake phone's end of the transfer connection, written from
    link/PROTOCOL.md alone (this folder never includes the desktop's code):
    frames over a TCP socket and the byte forms they use. A test peer: it
    trusts its own requests, waits with plain time-outs and can be told to
    send what a real phone never would.
*/
namespace qo::fakephone
{

using Bytes = std::vector<std::uint8_t>;

struct Frame
{
    std::uint32_t type = 0;
    Bytes payload;
};

void putBigEndian (Bytes& bytes, std::uint64_t value, int width);
std::uint64_t getBigEndian (const std::uint8_t* bytes, int width);
void putText (Bytes& bytes, const juce::String& text);
void putBytes (Bytes& bytes, const Bytes& more);

juce::String base64 (const Bytes& bytes);
std::optional<Bytes> fromBase64 (const juce::String& text);
juce::String hex (const std::uint8_t* bytes, std::size_t size);
std::optional<Bytes> fromHex (const juce::String& text);

juce::String jsonText (const juce::var& value);
Bytes jsonBytes (const juce::var& value);
juce::var parseJson (const Bytes& bytes);
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties);

/** A connected TCP stream. */
class Connection
{
public:
    /** Connects within `timeoutMs`; `isOpen` tells whether it did. */
    Connection (const juce::String& host, int port, int timeoutMs);
    ~Connection();

    bool isOpen() const;
    bool writeBytes (const void* data, std::size_t size);
    bool writeFrame (std::uint32_t type, const Bytes& payload);
    /** The next frame; nothing on a time-out, a closed stream or a broken header. */
    std::optional<Frame> readFrame (int timeoutMs);
    /** Whether the desktop closed the stream (nothing more arrives) within `timeoutMs`. */
    bool waitForClose (int timeoutMs);
    void close();

private:
    bool readExactly (std::uint8_t* destination, std::size_t count, juce::uint32 deadline);

    std::unique_ptr<juce::StreamingSocket> socket;
};

} // namespace qo::fakephone
