/*
 * Drives a job pool from the test thread while its jobs report back through atomic flags. One test
 * stops the pool and uses it again; the other destroys the pool under a job that ignores its exit
 * signal. In both, the test first waits until the job runs, since a job still in the queue would
 * take another path.
 */
#include "runtime/SessionJobPool.h"

#include "tests/support/BoundedChild.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <future>
#include <thread>

using qo::runtime::SessionJobPool;

namespace
{
// Spins with no time limit, so the flag has to be set by another thread.
void waitFor (const std::atomic<bool>& flag)
{
    while (! flag.load())
        std::this_thread::yield();
}
} // namespace

TEST (SessionJobPool, StopDropsTheQueueInterruptsTheRunningJobAndStaysUsable)
{
    // Stop waits until the job returns: the job's own exit, not a time limit, ends the wait.
    SessionJobPool pool{std::nullopt};
    std::atomic<bool> started{false};
    std::atomic<bool> sawExit{false};
    std::atomic<bool> queuedRan{false};

    pool.addJob (
        [&] (const SessionJobPool::ShouldExit& shouldExit)
        {
            started = true;

            while (! shouldExit())
                std::this_thread::yield();

            sawExit = true;
        });
    pool.addJob ([&] (const SessionJobPool::ShouldExit&) { queuedRan = true; });
    // If the first job were still queued, the stop could drop it and sawExit would stay false.
    waitFor (started);
    // The running job counts too; the second cannot start while the first spins.
    EXPECT_EQ (pool.getNumJobs(), 2);

    pool.stop();
    EXPECT_TRUE (sawExit);
    EXPECT_EQ (pool.getNumJobs(), 0);

    std::promise<juce::String> ranLater;
    pool.addJob ([&] (const SessionJobPool::ShouldExit& shouldExit)
                 { ranLater.set_value (shouldExit() ? "told to exit" : SessionJobPool::getCurrentJobName()); },
                 "After the stop");
    // The future blocks until the new job has run, and the text also shows that the earlier stop
    // no longer signals an exit.
    EXPECT_EQ (ranLater.get_future().get(), "After the stop");
    EXPECT_FALSE (queuedRan);
}

TEST (SessionJobPool, AJobDeafToItsExitSignalOutlivesThePoolIsNeverKilledAndEndsBeforeShutDown)
{
    // JUCE's pool killed such a job's thread after its wait, and the process aborted soon after.
    qo::test::expectBoundedChild ({},
                                  []
                                  {
                                      // The flags live outside the pool's scope because the job
                                      // still uses them after the pool is gone.
                                      std::atomic<bool> started{false};
                                      std::atomic<bool> released{false};
                                      std::atomic<bool> finished{false};

                                      {
                                          // No wait: the job cannot return before it is released.
                                          SessionJobPool pool{std::chrono::milliseconds (0)};
                                          pool.addJob (
                                              [&] (const SessionJobPool::ShouldExit&)
                                              {
                                                  started = true;
                                                  waitFor (released);
                                                  finished = true;
                                              });
                                          waitFor (started);
                                      }

                                      EXPECT_FALSE (finished);
                                      // Released only after the check above, and before the join
                                      // below, which would otherwise wait for a job that cannot
                                      // end.
                                      released = true;

                                      // Joined at JUCE's shut-down, which it must not outlive.
                                      juce::DeletedAtShutdown::deleteAll();
                                      EXPECT_TRUE (finished);
                                  });
}
