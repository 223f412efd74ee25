#include "audio/waveform/WaveformJobPool.h"

#include "tests/support/BoundedChild.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using qo::audio::WaveformJobPool;

namespace
{
void waitFor (const std::atomic<bool>& flag)
{
    while (! flag.load())
        std::this_thread::yield();
}

/** A job running `body`, which is given the job to ask `shouldExit`; reports its destruction. */
class FunctionJob final : public juce::ThreadPoolJob
{
public:
    FunctionJob (std::function<void (FunctionJob&)> jobBody, std::shared_ptr<std::atomic<int>> destroyedCount = {})
        : juce::ThreadPoolJob ("Test job")
        , body (std::move (jobBody))
        , destroyed (std::move (destroyedCount))
    {
    }

    ~FunctionJob() override
    {
        if (destroyed != nullptr)
            ++*destroyed;
    }

    JobStatus runJob() override
    {
        body (*this);
        return jobHasFinished;
    }

    using juce::ThreadPoolJob::shouldExit;

private:
    std::function<void (FunctionJob&)> body;
    std::shared_ptr<std::atomic<int>> destroyed;
};

/** A job that runs until it is asked to exit, with flags for each step. */
struct InterruptibleJob
{
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};

    FunctionJob* make (std::shared_ptr<std::atomic<int>> destroyed = {})
    {
        return new FunctionJob (
            [this] (FunctionJob& job)
            {
                started = true;

                while (! job.shouldExit())
                    std::this_thread::yield();

                ended = true;
            },
            std::move (destroyed));
    }
};
} // namespace

TEST (WaveformJobPool, StopDropsTheQueueAndWaitsForTheRunningJobToEnd)
{
    WaveformJobPool pool (1, "Test loads");
    InterruptibleJob running;
    std::atomic<bool> queuedRan{false};
    auto destroyed = std::make_shared<std::atomic<int>> (0);

    pool.addJob (running.make (destroyed), true);
    pool.addJob (new FunctionJob ([&] (FunctionJob&) { queuedRan = true; }, destroyed), true);
    waitFor (running.started);
    EXPECT_EQ (pool.getNumJobs(), 2);

    pool.stop();

    EXPECT_TRUE (running.ended) << "stop returns only after the running job has ended";
    EXPECT_FALSE (queuedRan);
    EXPECT_EQ (destroyed->load(), 2);
    EXPECT_EQ (pool.getNumJobs(), 0);

    // A stopped pool runs nothing more; what it is given is deleted at once.
    pool.addJob (new FunctionJob ([&] (FunctionJob&) { queuedRan = true; }, destroyed), true);
    EXPECT_EQ (destroyed->load(), 3);
    EXPECT_FALSE (queuedRan);
    EXPECT_EQ (pool.getNumJobs(), 0);
}

TEST (WaveformJobPool, TheSharedPoolsEndWithJuceShutDownWhileTheMessageManagerStillExists)
{
    // A fresh process, so that these are the first uses of the shared pools.
    qo::test::expectBoundedChild ({},
                                  []
                                  {
                                      InterruptibleJob load;
                                      InterruptibleJob write;
                                      qo::audio::getWaveformLoadPool().addJob (load.make(), true);
                                      qo::audio::getPeakCacheWritePool().addJob (write.make(), true);
                                      waitFor (load.started);
                                      waitFor (write.started);

                                      // What JUCE's shut-down does first, before it deletes the message manager.
                                      juce::DeletedAtShutdown::deleteAll();

                                      EXPECT_TRUE (load.ended);
                                      EXPECT_TRUE (write.ended);
                                      EXPECT_NE (juce::MessageManager::getInstanceWithoutCreating(), nullptr);
                                  });
}
