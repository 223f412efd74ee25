/*
 * Fetches one file into memory under a size limit and a deadline, ending in an Outcome that holds
 * either the bytes or a reason. fetch refuses unsuitable addresses first, then publishes its local
 * stream through activeStream so that cancel can interrupt it from another thread. streamLock
 * guards that pointer and the cancelled flag, and finish withdraws the pointer before the stream
 * dies. The flag is not reset, so a cancelled downloader stays cancelled.
 */
#include "desktop/update/UpdateCheckDownloader.h"

#include "desktop/update/UpdateCheckSettings.h"

namespace qo::desktop
{
namespace
{
    // Small reads keep the deadline meaningful: one read returns only when
    // its buffer is full or the transfer ends, and curl's own low-speed
    // limit is 100 bytes per second.
    constexpr int readChunkBytes = 512;
} // namespace

UpdateCheckDownloader::UpdateCheckDownloader (Options optionsToUse)
    : options (std::move (optionsToUse))
{
}

double UpdateCheckDownloader::now() const
{
    return options.clockMs ? options.clockMs() : juce::Time::getMillisecondCounterHiRes();
}

bool UpdateCheckDownloader::isAllowed (const juce::URL& url) const
{
    if (url.getScheme().equalsIgnoreCase ("https"))
        return url.getDomain().isNotEmpty();
    return options.allowLoopbackHttp && url.getScheme().equalsIgnoreCase ("http") && isLoopbackAddress (url);
}

UpdateCheckDownloader::Outcome UpdateCheckDownloader::fetch (const juce::URL& url)
{
    Outcome outcome;
    if (! isAllowed (url))
    {
        outcome.failure = Failure::refusedAddress;
        return outcome;
    }

    const auto deadline = now() + options.totalTimeoutMs;
    juce::WebInputStream stream (url, false);
    stream.withConnectionTimeout (options.connectionTimeoutMs).withNumRedirectsToFollow (0);

    {
        // Testing the flag and registering the stream under one lock leaves no gap: cancel has
        // either set the flag before this or finds the stream afterwards.
        const std::lock_guard lock (streamLock);
        if (cancelled)
        {
            outcome.failure = Failure::cancelled;
            return outcome;
        }
        activeStream = &stream;
    }

    // Every return below leaves the stream unregistered before it is destroyed.
    const auto finish = [this, &outcome] (Failure failure) -> Outcome
    {
        const std::lock_guard lock (streamLock);
        activeStream = nullptr;
        // A cancelled stream can look like a failed connection or read, so the flag overrides the
        // failure passed in.
        outcome.failure = cancelled ? Failure::cancelled : failure;
        return std::move (outcome);
    };

    const auto connected = stream.connect (nullptr);
    outcome.httpStatus = stream.getStatusCode();
    if (! connected || outcome.httpStatus <= 0)
        return finish (now() > deadline ? Failure::timedOut : Failure::unreachable);
    if (outcome.httpStatus != 200)
        return finish (Failure::httpStatus);

    // A negative length means none was announced; the running total in the loop then enforces the
    // limit alone.
    const auto announced = stream.getTotalLength();
    if (announced > static_cast<juce::int64> (options.maximumBytes))
        return finish (Failure::tooLarge);

    juce::MemoryOutputStream received;
    char buffer[readChunkBytes];
    for (;;)
    {
        if (now() > deadline)
            return finish (Failure::timedOut);

        const auto read = stream.read (buffer, readChunkBytes);
        if (read > 0)
        {
            if (received.getDataSize() + static_cast<size_t> (read) > options.maximumBytes)
                return finish (Failure::tooLarge);
            received.write (buffer, static_cast<size_t> (read));
        }
        // A short read marks the end or an error: 1300 bytes arrive as 512, 512 and 276. A file of
        // exactly 1024 takes a third read that returns 0.
        if (read < readChunkBytes)
            break;
    }

    if (stream.isError())
        return finish (Failure::incomplete);
    if (announced >= 0 && static_cast<juce::int64> (received.getDataSize()) != announced)
        return finish (Failure::incomplete);
    outcome.bytes = received.getMemoryBlock();
    return finish (Failure::none);
}

void UpdateCheckDownloader::cancel()
{
    // Held during the stream's cancel as well, since finish needs the same lock before fetch can
    // destroy the stream.
    const std::lock_guard lock (streamLock);
    cancelled = true;
    if (activeStream != nullptr)
        activeStream->cancel();
}

} // namespace qo::desktop
