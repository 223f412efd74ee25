#pragma once

#include <cstdint>

/*
    The two clocks of the phone transfer: a monotonic millisecond counter that
    measures the time-outs of socket waits, and the wall clock that dates the
    resume states. The server and its responder take one by reference so tests
    can move time forward by hand instead of waiting for it. Any thread.
*/
namespace qo::link
{

class TransferClock
{
public:
    virtual ~TransferClock() = default;
    /** Milliseconds from an arbitrary start that never goes back. */
    virtual double monotonicMs() const = 0;
    /** Milliseconds since 1970 in UTC. */
    virtual std::int64_t epochMs() const = 0;
};

/** The process's clocks (JUCE's high-resolution counter and the system time). */
const TransferClock& systemTransferClock() noexcept;

} // namespace qo::link
