#pragma once

#include <atomic>
#include <semaphore.h>

namespace qo::audio
{

/**
    Wakes one waiting thread (the render-ahead worker) from any other thread,
    the device thread included.

    `notify` never blocks, never allocates and takes no lock: it posts a
    semaphore (an atomic increment, and a kernel wake only when the waiter
    sleeps), at most once per wait, so notifying a busy waiter costs one atomic
    exchange. `wait` returns once for each notification, or at once when one
    came since the last wait; a waiter must re-check whatever it waits for
    after it returns.
*/
class WakeSignal
{
public:
    WakeSignal() noexcept;
    ~WakeSignal();

    WakeSignal (const WakeSignal&) = delete;
    WakeSignal& operator= (const WakeSignal&) = delete;

    /** Any thread, real-time safe. Writes made before it are seen after the wait it ends. */
    void notify() noexcept;

    /** The one waiting thread: sleeps until notified. */
    void wait() noexcept;

private:
    sem_t semaphore;
    std::atomic<bool> pending{false};
};

} // namespace qo::audio
