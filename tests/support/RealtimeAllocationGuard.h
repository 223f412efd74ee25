#pragma once

#include <cstdint>

/*
    Test-only watch on the rule that rendering threads never allocate or free.

    The test programs link replacements of the global operator new and delete
    that count every allocation and deallocation made on a thread marked as
    rendering, then carry on normally. Wrap the audio-thread part of a test in
    a `ScopedRealtimeThread`:

        {
            qo::test::ScopedRealtimeThread rendering;
            transport.advanceBlock (480);   // any allocation here fails the test
        }

    The scope adds a test failure when it ends if its thread allocated or freed
    anything while marked. Scopes may be used on several threads at once; each
    thread is counted on its own. Only operator new and delete are watched, not
    malloc.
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

/** Marks the calling thread as rendering for its lifetime and fails the
    current test if the thread allocated or freed in the meantime.
*/
class ScopedRealtimeThread
{
public:
    ScopedRealtimeThread() noexcept;
    ~ScopedRealtimeThread();

    ScopedRealtimeThread (const ScopedRealtimeThread&) = delete;
    ScopedRealtimeThread& operator= (const ScopedRealtimeThread&) = delete;

private:
    std::uint64_t countAtStart;
    bool wasRendering;
};

} // namespace qo::test
