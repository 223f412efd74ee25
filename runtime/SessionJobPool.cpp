#include "runtime/SessionJobPool.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace qo::runtime
{

namespace
{
    thread_local juce::String currentJobName;

    /** The system limits thread names to 15 characters; a longer one would be refused whole. */
    void nameThisThread (const juce::String& name)
    {
        juce::Thread::setCurrentThreadName (name.substring (0, 15));
    }

    /** Workers whose job was still running when their pool went. Kept here rather than
        detached, and joined among JUCE's shut-down objects (on the message thread, before the
        message manager goes): a detached worker would run on while the process takes down the
        message system its job posts to and the static objects it uses. */
    class WorkersLeftRunning final : public juce::DeletedAtShutdown
    {
    public:
        WorkersLeftRunning() = default;

        ~WorkersLeftRunning() override
        {
            std::vector<std::thread> ending;

            {
                const std::lock_guard<std::mutex> lock (mutex);
                ending.swap (workers);
            }

            for (auto& worker : ending)
                worker.join();

            clearSingletonInstance();
        }

        void keep (std::thread worker)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            workers.push_back (std::move (worker));
        }

        JUCE_DECLARE_SINGLETON (WorkersLeftRunning, false)

    private:
        std::mutex mutex;
        std::vector<std::thread> workers;
    };

    JUCE_IMPLEMENT_SINGLETON (WorkersLeftRunning)
} // namespace

struct SessionJobPool::State
{
    struct QueuedJob
    {
        Work work;
        juce::String name;
    };

    mutable std::mutex mutex;
    std::condition_variable wake;     // a job was queued, or the pool ends
    std::condition_variable finished; // the running job returned
    std::deque<QueuedJob> queue;
    /** The running job's exit flag; null while no job runs. */
    std::shared_ptr<std::atomic<bool>> runningExit;
    bool ending = false;
};

void callAsyncWhileAlive (std::weak_ptr<std::atomic<bool>> aliveFlag, std::function<void()> call)
{
    juce::MessageManager::callAsync (
        [flag = std::move (aliveFlag), call = std::move (call)]
        {
            const auto alive = flag.lock();

            if (alive != nullptr && alive->load() && call)
                call();
        });
}

SessionJobPool::SessionJobPool (StopWait wait)
    : stopWait (wait)
    , state (std::make_shared<State>())
    , worker (run, state)
{
}

SessionJobPool::~SessionJobPool()
{
    stop();

    bool idle = false;

    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        state->ending = true;
        idle = state->runningExit == nullptr;
    }

    state->wake.notify_all();

    // An idle worker only has to see `ending` to return; a job that ignored its exit
    // signal for the whole wait keeps its thread, which ends after it and is joined at
    // shut-down at the latest.
    if (idle)
        worker.join();
    else
        WorkersLeftRunning::getInstance()->keep (std::move (worker));
}

void SessionJobPool::run (std::shared_ptr<State> state)
{
    std::unique_lock<std::mutex> lock (state->mutex);

    for (;;)
    {
        state->wake.wait (lock, [&] { return state->ending || ! state->queue.empty(); });

        if (state->ending)
            return;

        auto job = std::move (state->queue.front());
        state->queue.pop_front();
        auto exit = std::make_shared<std::atomic<bool>> (false);
        state->runningExit = exit;
        lock.unlock();

        nameThisThread (job.name);
        currentJobName = job.name;

        if (job.work)
            job.work ([&exit] { return exit->load(); });

        currentJobName = {};
        job = {};
        lock.lock();
        state->runningExit = nullptr;
        state->finished.notify_all();
    }
}

void SessionJobPool::addJob (Work work, const juce::String& jobName)
{
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        state->queue.push_back ({std::move (work), jobName});
    }

    state->wake.notify_one();
}

void SessionJobPool::stop()
{
    std::unique_lock<std::mutex> lock (state->mutex);
    state->queue.clear();

    if (state->runningExit == nullptr)
        return;

    state->runningExit->store (true);
    const auto running = state->runningExit;
    const auto jobReturned = [&] { return state->runningExit != running; };

    if (stopWait.has_value())
        state->finished.wait_for (lock, *stopWait, jobReturned);
    else
        state->finished.wait (lock, jobReturned);
}

juce::String SessionJobPool::getCurrentJobName()
{
    return currentJobName;
}

int SessionJobPool::getNumJobs() const
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    return static_cast<int> (state->queue.size()) + (state->runningExit != nullptr ? 1 : 0);
}

} // namespace qo::runtime
