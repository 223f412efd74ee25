/*
 * Exercises the counters that record heap calls and blocking mutex locks made while a thread is
 * marked as rendering. The counting tests take a baseline, do the work under the mark and compare
 * the difference, because the counts are running totals. Marking is per thread and is switched
 * either by hand or by a scope object.
 */
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace qo::test;

namespace
{
// Keeps the compiler from eliding a new/delete pair.
void* volatile escape = nullptr;
} // namespace

TEST (RealtimeAllocationGuard, CountsAllocationsOnlyOnAMarkedThread)
{
    const auto before = realtimeAllocationsOnThisThread();

    escape = new int (1);
    delete static_cast<int*> (escape);
    EXPECT_EQ (realtimeAllocationsOnThisThread(), before);

    setThreadIsRendering (true);
    escape = new int (2);
    delete static_cast<int*> (escape);
    escape = new int[8];
    delete[] static_cast<int*> (escape);
    // The mark comes off before the expectation, so nothing GoogleTest allocates can enter the
    // count.
    setThreadIsRendering (false);

    // Two allocations (one of them an array) and two deallocations.
    EXPECT_EQ (realtimeAllocationsOnThisThread(), before + 4);
}

TEST (RealtimeAllocationGuard, CountsEachThreadOnItsOwn)
{
    const auto totalBefore = realtimeAllocationsOnAllThreads();
    const auto mineBefore = realtimeAllocationsOnThisThread();
    std::uint64_t otherThreadCount = 0;

    std::thread other (
        [&]
        {
            setThreadIsRendering (true);
            escape = new double (3.0);
            delete static_cast<double*> (escape);
            setThreadIsRendering (false);
            // No baseline is needed on a new thread: its count starts at 0, and one new plus one
            // delete make 2.
            otherThreadCount = realtimeAllocationsOnThisThread();
        });
    // Joining first makes `otherThreadCount` safe to read and the total final.
    other.join();

    EXPECT_EQ (otherThreadCount, 2u);
    EXPECT_EQ (realtimeAllocationsOnThisThread(), mineBefore);
    EXPECT_EQ (realtimeAllocationsOnAllThreads(), totalBefore + 2);
}

TEST (RealtimeAllocationGuard, ScopeMarksAndRestores)
{
    EXPECT_FALSE (isThreadRendering());
    {
        ScopedRealtimeThread rendering;
        EXPECT_TRUE (isThreadRendering());
    }
    EXPECT_FALSE (isThreadRendering());
}

TEST (RealtimeAllocationGuard, CountsBlockingLocksButNotTryLocks)
{
    if (! realtimeLocksAreCounted())
        GTEST_SKIP() << "the sanitizer runtime intercepts the locks itself";

    std::mutex mutex;
    const auto before = realtimeLocksOnThisThread();

    mutex.lock();
    mutex.unlock();
    EXPECT_EQ (realtimeLocksOnThisThread(), before);

    setThreadIsRendering (true);
    mutex.lock();
    mutex.unlock();
    const auto tried = mutex.try_lock();
    setThreadIsRendering (false);

    // `try_lock` may fail even on a free mutex, and unlocking one that is not held is undefined.
    if (tried)
        mutex.unlock();

    EXPECT_EQ (realtimeLocksOnThisThread(), before + 1);
}

TEST (RealtimeAllocationGuard, ScopeFailsOnALock)
{
    if (! realtimeLocksAreCounted())
        GTEST_SKIP() << "the sanitizer runtime intercepts the locks itself";

    std::mutex mutex;
    // Passes only if the block raises exactly one non-fatal failure containing this text. `lock`
    // is destroyed before `rendering`, so the unlock also runs marked.
    EXPECT_NONFATAL_FAILURE (
        {
            ScopedRealtimeThread rendering;
            const std::lock_guard lock (mutex);
        },
        "blocking mutex lock");
}
