/*
 * Keeps one replaceable callback behind a mutex and answers with a default snapshot while none is
 * installed.
 */
#include "runtime/PerformanceStatusProvider.h"

namespace qo::runtime
{

void PerformanceStatusProvider::setSnapshotProvider (SnapshotFunction provider)
{
    const std::lock_guard<std::mutex> guard (lock);
    snapshotProvider = std::move (provider);
}

PerformanceStatusSnapshot PerformanceStatusProvider::getSnapshot() const
{
    // Held during the call as well; std::mutex is not recursive, so a builder must not call back
    // into this provider.
    const std::lock_guard<std::mutex> guard (lock);
    return snapshotProvider ? snapshotProvider() : PerformanceStatusSnapshot{};
}

bool PerformanceStatusProvider::hasSnapshotProvider() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return static_cast<bool> (snapshotProvider);
}

} // namespace qo::runtime
