#include "sequencer/StoreIdentity.h"

#include <atomic>

namespace qo::sequencer
{

std::uint64_t StoreIdentity::next() noexcept
{
    // 64 bits do not run out: a store made every nanosecond would take centuries.
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add (1, std::memory_order_relaxed) + 1;
}

} // namespace qo::sequencer
