#pragma once

#include <cstdint>

/*
    Test-only watch on the rule that rendering threads never allocate, free or
    wait for a lock.

    The test programs link replacements of the global operator new and delete,
    and of `pthread_mutex_lock`, that count every allocation, deallocation and
    blocking mutex lock made on a thread marked as rendering, then carry on
    normally. The mark is the one the engine itself sets while it renders
    (`qo::domain::ScopedRenderingThread`). Wrap the audio-thread part of a
    test in a `ScopedRealtimeThread`:

        {
            qo::test::ScopedRealtimeThread rendering;
            transport.advanceBlock (480);   // any allocation or lock here fails the test
        }

    The scope adds a test failure when it ends if its thread allocated, freed
    or locked anything while marked. Scopes may be used on several threads at
    once; each thread is counted on its own. Only operator new and delete are
    watched, not malloc; only `pthread_mutex_lock` (which every std::mutex and
    juce::CriticalSection goes through), not a try-lock, which never waits.
    Sanitizer builds, whose runtimes intercept the locks themselves, count no
    locks.
*/
namespace qo::test
{

/** Marks or unmarks the calling thread as rendering. */
void setThreadIsRendering (bool isRendering) noexcept;

bool isThreadRendering() noexcept;

/** Allocations plus deallocations the calling thread made while marked. */
std::uint64_t realtimeAllocationsOnThisThread() noexcept;

/** The same, summed over every thread since the program started. */
std::uint64_t realtimeAllocationsOnAllThreads() noexcept;

/** Blocking mutex locks the calling thread made while marked. */
std::uint64_t realtimeLocksOnThisThread() noexcept;

/** The same, summed over every thread since the program started. */
std::uint64_t realtimeLocksOnAllThreads() noexcept;

/** False in sanitizer builds, which count no locks. */
bool realtimeLocksAreCounted() noexcept;

/** Marks the calling thread as rendering for its lifetime and fails the
    current test if the thread allocated, freed or locked in the meantime.
*/
class ScopedRealtimeThread
{
public:
    ScopedRealtimeThread() noexcept;
    ~ScopedRealtimeThread();

    ScopedRealtimeThread (const ScopedRealtimeThread&) = delete;
    ScopedRealtimeThread& operator= (const ScopedRealtimeThread&) = delete;

private:
    std::uint64_t allocationsAtStart;
    std::uint64_t locksAtStart;
    bool wasRendering;
};

} // namespace qo::test
