#pragma once

#include "link/wire/TransferClock.h"

#include <atomic>

namespace qo::link::test
{

/** A clock that moves only when a test moves it (from any thread). */
class ManualTransferClock final : public TransferClock
{
public:
    double monotonicMs() const override { return monotonic.load(); }
    std::int64_t epochMs() const override { return epoch.load(); }

    void advance (double ms)
    {
        monotonic.store (monotonic.load() + ms);
        epoch.store (epoch.load() + static_cast<std::int64_t> (ms));
    }

private:
    std::atomic<double> monotonic{1000.0};
    std::atomic<std::int64_t> epoch{1767225600000}; // 2026-01-01T00:00:00Z
};

} // namespace qo::link::test
