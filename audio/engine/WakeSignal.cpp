#include "audio/engine/WakeSignal.h"

#include <cerrno>

namespace qo::audio
{

WakeSignal::WakeSignal() noexcept
{
    ::sem_init (&semaphore, 0, 0);
}

WakeSignal::~WakeSignal()
{
    ::sem_destroy (&semaphore);
}

void WakeSignal::notify() noexcept
{
    // Only the first notification since the last wait posts: the count stays
    // at most 1, however many device blocks pass while the worker is busy.
    if (! pending.exchange (true, std::memory_order_acq_rel))
        ::sem_post (&semaphore);
}

void WakeSignal::wait() noexcept
{
    while (::sem_wait (&semaphore) != 0 && errno == EINTR)
    {
    }

    // A notification arriving from here on posts again; one that came in
    // between found `pending` still set, and the waiter, which re-checks
    // everything now, sees what was written before it.
    pending.exchange (false, std::memory_order_acq_rel);
}

} // namespace qo::audio
