#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/*
    The connected TCP stream of one phone, as the frame routines use it: a
    readiness wait, a read of what has arrived and a write of what fits, none
    of which blocks longer than the wait asked for. The frame routines wait in
    slices of at most 250 ms and look at their stop flag between slices, so a
    stop reaches a blocked transfer within a quarter of a second.

    `StreamingTransferSocket` is the real one, over a juce::StreamingSocket in
    non-blocking mode; it writes without raising SIGPIPE when the peer has
    gone (the process must not die of a phone that closes early).
    `TransferListener` accepts the connections in the same slices.

    A socket belongs to the one thread that transfers on it.
*/
namespace qo::link
{

class TransferSocket
{
public:
    virtual ~TransferSocket() = default;
    /** 1 when ready, 0 when the wait ended without readiness, -1 when the socket failed. */
    virtual int waitUntilReady (bool forReading, int timeoutMs) = 0;
    /** Reads up to `maxBytes` that have arrived: the count, 0 when nothing has arrived yet, -1
        when the peer closed or the socket failed. */
    virtual int readAvailable (void* destination, int maxBytes) = 0;
    /** Writes up to `count` bytes, as many as fit; below 1 when the socket failed. */
    virtual int writeSome (const void* source, int count) = 0;
};

class StreamingTransferSocket final : public TransferSocket
{
public:
    /** Takes a connected socket (from a listener or a connect). */
    explicit StreamingTransferSocket (std::unique_ptr<juce::StreamingSocket> connectedSocket);
    ~StreamingTransferSocket() override;

    int waitUntilReady (bool forReading, int timeoutMs) override;
    int readAvailable (void* destination, int maxBytes) override;
    int writeSome (const void* source, int count) override;

    void close();
    juce::String getPeerAddress() const;

private:
    std::unique_ptr<juce::StreamingSocket> socket;
};

class TransferListener
{
public:
    TransferListener();
    ~TransferListener();

    /** Listens on `port` of `bindAddress` (empty: every local interface). */
    bool listen (int port, const juce::String& bindAddress);
    /** The next connection if one arrives within `timeoutMs` (at most 250 ms are sensible), else nothing. */
    std::unique_ptr<StreamingTransferSocket> accept (int timeoutMs);
    bool isListening() const noexcept;
    int getPort() const noexcept;
    void close();

private:
    std::unique_ptr<juce::StreamingSocket> socket;
};

} // namespace qo::link
