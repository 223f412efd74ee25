#include "link/wire/TransferSocket.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

namespace qo::link
{
namespace
{
    int pollHandle (int handle, bool forReading, int timeoutMs)
    {
        if (handle < 0)
            return -1;

        pollfd descriptor{handle, static_cast<short> (forReading ? POLLIN : POLLOUT), 0};
        int result = 0;

        do
            result = ::poll (&descriptor, 1, timeoutMs);
        while (result < 0 && errno == EINTR);

        if (result < 0)
            return -1;
        if (result == 0)
            return 0;

        // A hang-up with data still queued reads the data first; the next read sees the end.
        if ((descriptor.revents & (forReading ? POLLIN : POLLOUT)) != 0)
            return 1;

        return (descriptor.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 ? (forReading ? 1 : -1) : 0;
    }

    // The framework fixes both socket buffers of a connection at 64 KiB, which turns every
    // megabyte of a chunk into dozens of wake-ups on each side. A package moves in 1 MiB chunks,
    // so a connection gets room for two of them (the system may cap it lower).
    constexpr int connectionBufferBytes = 2 * 1048576 + 65536;

    void widenBuffers (int handle)
    {
        if (handle < 0)
            return;

        for (const auto option : {SO_RCVBUF, SO_SNDBUF})
            ::setsockopt (handle, SOL_SOCKET, option, &connectionBufferBytes, sizeof (connectionBufferBytes));
    }

    void makeNonBlocking (int handle)
    {
        if (handle < 0)
            return;

        const auto flags = ::fcntl (handle, F_GETFL, 0);

        if (flags >= 0)
            ::fcntl (handle, F_SETFL, flags | O_NONBLOCK);
    }
} // namespace

StreamingTransferSocket::StreamingTransferSocket (std::unique_ptr<juce::StreamingSocket> connectedSocket)
    : socket (std::move (connectedSocket))
{
    if (socket != nullptr)
    {
        makeNonBlocking (socket->getRawSocketHandle());
        widenBuffers (socket->getRawSocketHandle());
    }
}

StreamingTransferSocket::~StreamingTransferSocket()
{
    close();
}

int StreamingTransferSocket::waitUntilReady (bool forReading, int timeoutMs)
{
    return socket == nullptr ? -1 : pollHandle (socket->getRawSocketHandle(), forReading, timeoutMs);
}

int StreamingTransferSocket::readAvailable (void* destination, int maxBytes)
{
    if (socket == nullptr || socket->getRawSocketHandle() < 0)
        return -1;

    ssize_t result = 0;

    do
        result = ::recv (socket->getRawSocketHandle(), destination, static_cast<size_t> (maxBytes), 0);
    while (result < 0 && errno == EINTR);

    if (result > 0)
        return static_cast<int> (result);

    // Nothing yet after a readiness report: the caller waits again. The end of the stream and
    // every other failure end the transfer.
    if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;

    return -1;
}

int StreamingTransferSocket::writeSome (const void* source, int count)
{
    if (socket == nullptr || socket->getRawSocketHandle() < 0)
        return -1;

    ssize_t result = 0;

    do
        result = ::send (socket->getRawSocketHandle(), source, static_cast<size_t> (count), MSG_NOSIGNAL);
    while (result < 0 && errno == EINTR);

    if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;

    return static_cast<int> (result);
}

void StreamingTransferSocket::close()
{
    if (socket != nullptr)
        socket->close();
}

juce::String StreamingTransferSocket::getPeerAddress() const
{
    return socket == nullptr ? juce::String() : socket->getHostName();
}

//==============================================================================
TransferListener::TransferListener() = default;

TransferListener::~TransferListener()
{
    close();
}

bool TransferListener::listen (int port, const juce::String& bindAddress)
{
    close();
    socket = std::make_unique<juce::StreamingSocket>();

    if (socket->createListener (port, bindAddress))
    {
        // A connection that is reset between the readiness report and the accept must not
        // leave the accept blocked.
        makeNonBlocking (socket->getRawSocketHandle());
        return true;
    }

    socket.reset();
    return false;
}

std::unique_ptr<StreamingTransferSocket> TransferListener::accept (int timeoutMs)
{
    if (socket == nullptr)
        return nullptr;

    if (pollHandle (socket->getRawSocketHandle(), true, timeoutMs) != 1)
        return nullptr;

    std::unique_ptr<juce::StreamingSocket> connection (socket->waitForNextConnection());

    if (connection == nullptr)
        return nullptr;

    return std::make_unique<StreamingTransferSocket> (std::move (connection));
}

bool TransferListener::isListening() const noexcept
{
    return socket != nullptr;
}

int TransferListener::getPort() const noexcept
{
    return socket == nullptr ? 0 : socket->getBoundPort();
}

void TransferListener::close()
{
    if (socket != nullptr)
        socket->close();

    socket.reset();
}

} // namespace qo::link
