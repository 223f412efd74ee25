#include "runtime/SessionJobPool.h"

#include <juce_events/juce_events.h>

namespace qo::runtime
{

namespace
{
    constexpr int stopWaitMilliseconds = 1000;

    class WorkJob final : public juce::ThreadPoolJob
    {
    public:
        WorkJob (SessionJobPool::Work workToRun, const juce::String& name)
            : juce::ThreadPoolJob (name)
            , work (std::move (workToRun))
        {
        }

        JobStatus runJob() override
        {
            if (work)
                work ([this] { return shouldExit(); });

            return jobHasFinished;
        }

    private:
        SessionJobPool::Work work;
    };
} // namespace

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

SessionJobPool::SessionJobPool()
    : pool (1)
{
}

SessionJobPool::~SessionJobPool()
{
    stop();
}

void SessionJobPool::addJob (Work work, const juce::String& jobName)
{
    pool.addJob (new WorkJob (std::move (work), jobName), true);
}

void SessionJobPool::stop()
{
    pool.removeAllJobs (true, stopWaitMilliseconds);
}

int SessionJobPool::getNumJobs() const
{
    return pool.getNumJobs();
}

} // namespace qo::runtime
