/*
 * Worker threads take jobs from the front of one queue, run them with the mutex released and keep
 * them listed as running meanwhile, so that a stop can signal them. The mutex guards the queue,
 * the running list and the stop flag; the condition variable wakes a worker when a job arrives or
 * the pool stops. An owned job is deleted by whoever took its entry last: the worker, the stop or
 * a refused add. Two shared pools, one for loads and one for cache writes, hang from a singleton
 * that the two getters create on demand.
 */
#include "audio/waveform/WaveformJobPool.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace qo::audio
{

WaveformJobPool::WaveformJobPool (int threadCount, const juce::String& threadName)
{
    // Counts of 0 or below still give one thread; without one, queued jobs would never run.
    threads.reserve (static_cast<size_t> (std::max (1, threadCount)));

    for (int i = 0; i < std::max (1, threadCount); ++i)
        threads.emplace_back ([this, threadName] { run (threadName); });
}

WaveformJobPool::~WaveformJobPool()
{
    stop();
}

void WaveformJobPool::addJob (juce::ThreadPoolJob* job, bool deleteJobWhenFinished)
{
    jassert (job != nullptr);

    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (! stopping)
        {
            queue.push_back ({job, deleteJobWhenFinished});
            wake.notify_one();
            return;
        }
    }

    release ({job, deleteJobWhenFinished});
}

int WaveformJobPool::getNumJobs() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return static_cast<int> (queue.size() + running.size());
}

void WaveformJobPool::stop()
{
    std::deque<Entry> dropped;

    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
        dropped.swap (queue);

        // A worker takes its entry off this list under the same mutex before deleting an owned
        // job, so no deleted job is signalled here.
        for (const auto& entry : running)
            entry.job->signalJobShouldExit();
    }

    wake.notify_all();

    for (const auto& entry : dropped)
        release (entry);

    // Threads already joined are skipped, so the destructor may call this again after an explicit
    // stop.
    for (auto& thread : threads)
        if (thread.joinable())
            thread.join();
}

void WaveformJobPool::release (const Entry& entry)
{
    if (entry.owned)
        delete entry.job;
}

// The pool's thread: runs queued jobs until the pool stops.
void WaveformJobPool::run (juce::String threadName)
{
    juce::Thread::setCurrentThreadName (threadName.substring (0, 15));
    std::unique_lock<std::mutex> lock (mutex);

    for (;;)
    {
        wake.wait (lock, [this] { return stopping || ! queue.empty(); });

        if (stopping)
            return;

        const auto entry = queue.front();
        queue.pop_front();
        running.push_back (entry);
        lock.unlock();

        const auto status = entry.job->runJob();

        lock.lock();
        running.erase (std::find_if (running.begin(), running.end(),
                                     [&entry] (const Entry& other) { return other.job == entry.job; }));

        // A job that wants another run goes behind those waiting; once the pool stops it is
        // released instead.
        if (status == juce::ThreadPoolJob::jobNeedsRunningAgain && ! stopping)
        {
            queue.push_back (entry);
            continue;
        }

        // Deleting runs the job's own destructor, which must not hold up the other threads.
        lock.unlock();
        release (entry);
        lock.lock();
    }
}

//==============================================================================
namespace
{
    /** Both process-wide pools, created together on first use and destroyed among JUCE's
        shut-down objects (message thread, message manager still there). Previews stop first:
        a running preview job may still hand a write to the cache-write pool. */
    class SharedWaveformJobPools final : public juce::DeletedAtShutdown
    {
    public:
        SharedWaveformJobPools() = default;

        ~SharedWaveformJobPools() override
        {
            loads.stop();
            cacheWrites.stop();
            clearSingletonInstance();
        }

        WaveformJobPool cacheWrites{1, "Peak cache"};
        WaveformJobPool loads{2, "Waveform load"};

        JUCE_DECLARE_SINGLETON (SharedWaveformJobPools, false)
    };

    JUCE_IMPLEMENT_SINGLETON (SharedWaveformJobPools)
} // namespace

WaveformJobPool& getWaveformLoadPool()
{
    return SharedWaveformJobPools::getInstance()->loads;
}

WaveformJobPool& getPeakCacheWritePool()
{
    return SharedWaveformJobPools::getInstance()->cacheWrites;
}

} // namespace qo::audio
