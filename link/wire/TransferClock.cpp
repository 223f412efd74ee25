/*
 * Backs the clock interface with JUCE's time functions through one stateless object that all
 * callers share by reference.
 */
#include "link/wire/TransferClock.h"

#include <juce_core/juce_core.h>

namespace qo::link
{
namespace
{
    class SystemTransferClock final : public TransferClock
    {
    public:
        double monotonicMs() const override { return juce::Time::getMillisecondCounterHiRes(); }
        std::int64_t epochMs() const override { return juce::Time::currentTimeMillis(); }
    };
} // namespace

const TransferClock& systemTransferClock() noexcept
{
    // Built on the first call; C++ makes this initialisation thread-safe.
    static const SystemTransferClock clock;
    return clock;
}

} // namespace qo::link
