#include "audio/engine/BackgroundRelease.h"

namespace qo::audio
{

BackgroundRelease::~BackgroundRelease()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }

    wake.notify_one();

    if (worker.joinable())
        worker.join();

    // Nothing was ever handed over, or the worker emptied the queue before it ended.
    queue.clear();
}

std::size_t BackgroundRelease::pending() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return queue.size();
}

void BackgroundRelease::hand (std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        queue.push_back (std::move (job));

        if (! worker.joinable())
            worker = std::thread ([this] { run(); });
    }

    wake.notify_one();
}

void BackgroundRelease::run()
{
    std::unique_lock<std::mutex> lock (mutex);

    for (;;)
    {
        wake.wait (lock, [this] { return stopping || ! queue.empty(); });

        if (queue.empty())
            return;

        // The job runs, and what it holds is freed, outside the lock: a hand-over never waits
        // for a free.
        auto job = std::move (queue.front());
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        queue.pop_front();
    }
}

} // namespace qo::audio
