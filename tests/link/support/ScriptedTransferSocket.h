#pragma once

#include "ManualTransferClock.h"
#include "link/wire/TransferSocket.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <vector>

namespace qo::link::test
{

/**
    A socket whose incoming bytes arrive at times a test sets on a manual
    clock: a wait moves the clock to the next arrival (or by the whole wait
    when nothing comes in time), so time-outs of many seconds run at once and
    exactly. Every wait asked for is recorded; `onWait` runs at each one (to
    raise a stop flag mid-wait). Writes are kept.
*/
class ScriptedTransferSocket final : public TransferSocket
{
public:
    explicit ScriptedTransferSocket (ManualTransferClock& clockToUse)
        : clock (clockToUse)
    {
    }

    /** Bytes that arrive `afterMs` after the previous arrival (or the start). */
    void arrive (double afterMs, std::vector<std::uint8_t> bytes)
    {
        nextArrivalMs =
            (segments.empty() ? clock.monotonicMs() : std::max (nextArrivalMs, clock.monotonicMs())) + afterMs;
        segments.push_back ({nextArrivalMs, std::move (bytes)});
    }

    /** The peer closes after what has arrived. */
    void closeAfterArrivals() { closed = true; }

    int waitUntilReady (bool forReading, int timeoutMs) override
    {
        waits.push_back (timeoutMs);

        if (onWait != nullptr)
            onWait (static_cast<int> (waits.size()));

        if (! forReading)
            return writable ? 1 : (clock.advance (timeoutMs), 0);

        if (! segments.empty())
        {
            const auto untilArrival = segments.front().atMs - clock.monotonicMs();

            if (untilArrival <= timeoutMs)
            {
                clock.advance (std::max (0.0, untilArrival));
                return 1;
            }
        }
        else if (closed)
        {
            return 1;
        }

        clock.advance (timeoutMs);
        return 0;
    }

    int readAvailable (void* destination, int maxBytes) override
    {
        if (segments.empty())
            return closed ? -1 : 0;

        auto& segment = segments.front();
        const auto count = std::min<std::size_t> (static_cast<std::size_t> (maxBytes), segment.bytes.size());
        std::memcpy (destination, segment.bytes.data(), count);
        segment.bytes.erase (segment.bytes.begin(), segment.bytes.begin() + static_cast<std::ptrdiff_t> (count));

        if (segment.bytes.empty())
            segments.pop_front();

        return static_cast<int> (count);
    }

    int writeSome (const void* source, int count) override
    {
        const auto* bytes = static_cast<const std::uint8_t*> (source);
        written.insert (written.end(), bytes, bytes + count);
        return count;
    }

    std::vector<int> waits;
    std::vector<std::uint8_t> written;
    std::function<void (int waitNumber)> onWait;
    bool writable = true;

private:
    struct Segment
    {
        double atMs;
        std::vector<std::uint8_t> bytes;
    };

    ManualTransferClock& clock;
    std::deque<Segment> segments;
    double nextArrivalMs = 0.0;
    bool closed = false;
};

/** A frame header: type and length, big-endian. */
inline std::vector<std::uint8_t> frameHeader (std::uint32_t type, std::uint64_t length)
{
    std::vector<std::uint8_t> header (12);

    for (int index = 0; index < 4; ++index)
        header[static_cast<std::size_t> (index)] = static_cast<std::uint8_t> (type >> (24 - 8 * index));
    for (int index = 0; index < 8; ++index)
        header[static_cast<std::size_t> (4 + index)] = static_cast<std::uint8_t> (length >> (56 - 8 * index));

    return header;
}

} // namespace qo::link::test
