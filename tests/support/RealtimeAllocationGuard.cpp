/*
 * Counts heap use and blocking mutex locks on threads marked as rendering, by replacing the
 * program's global operator new and delete and standing in front of `pthread_mutex_lock`. Each
 * replacement first reports to `noteAllocation` or `noteLock`, which add to a per-thread and a
 * program-wide counter when the domain's rendering mark is set, and then does the real work.
 * `ScopedRealtimeThread` sets the mark for a scope and turns any growth of its own thread's
 * counters into a test failure. The counters are never reset, so a reader compares two readings.
 * Direct calls of malloc or free are not counted.
 */
#include "tests/support/RealtimeAllocationGuard.h"

#include "domain/ThreadContract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace qo::test
{
namespace
{
    // Plain thread-locals with constant initialisers: reading them inside
    // operator new or pthread_mutex_lock must not itself allocate or lock.
    thread_local std::uint64_t threadAllocationCount = 0;
    thread_local std::uint64_t threadLockCount = 0;
    std::atomic<std::uint64_t> allThreadsAllocationCount{0};
    std::atomic<std::uint64_t> allThreadsLockCount{0};
} // namespace

namespace detail
{
    // Called for deallocations too, and before the memory is asked for, so a failed allocation
    // also counts. It must not allocate itself, or operator new would call it again without end.
    void noteAllocation() noexcept
    {
        if (! domain::isRenderingThread())
            return;

        ++threadAllocationCount;
        allThreadsAllocationCount.fetch_add (1, std::memory_order_relaxed);
    }

    void noteLock() noexcept
    {
        if (! domain::isRenderingThread())
            return;

        ++threadLockCount;
        allThreadsLockCount.fetch_add (1, std::memory_order_relaxed);
    }
} // namespace detail

void setThreadIsRendering (bool isRendering) noexcept
{
    domain::setRenderingThread (isRendering);
}

bool isThreadRendering() noexcept
{
    return domain::isRenderingThread();
}

std::uint64_t realtimeAllocationsOnThisThread() noexcept
{
    return threadAllocationCount;
}

std::uint64_t realtimeAllocationsOnAllThreads() noexcept
{
    // Relaxed order makes the count itself exact but orders no other data; join the rendering
    // threads before taking it as final.
    return allThreadsAllocationCount.load (std::memory_order_relaxed);
}

std::uint64_t realtimeLocksOnThisThread() noexcept
{
    return threadLockCount;
}

std::uint64_t realtimeLocksOnAllThreads() noexcept
{
    return allThreadsLockCount.load (std::memory_order_relaxed);
}

// Lets a test tell a count of zero from locks that were not counted: with a sanitizer the
// interposer below is left out, while allocations are still counted.
bool realtimeLocksAreCounted() noexcept
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

// Keeps the counts and the mark found at entry. With 5 allocations at the start and 7 at the end,
// the scope reports 2.
ScopedRealtimeThread::ScopedRealtimeThread() noexcept
    : allocationsAtStart (threadAllocationCount)
    , locksAtStart (threadLockCount)
    , wasRendering (domain::isRenderingThread())
{
    domain::setRenderingThread (true);
}

ScopedRealtimeThread::~ScopedRealtimeThread()
{
    // The mark goes back before anything is reported, because building a failure message
    // allocates. Inside an outer scope it stays set, and what was counted here counts for the
    // outer scope as well.
    domain::setRenderingThread (wasRendering);
    const auto allocations = threadAllocationCount - allocationsAtStart;
    const auto locks = threadLockCount - locksAtStart;

    if (allocations != 0)
        ADD_FAILURE() << allocations << " allocation(s) or deallocation(s) on a rendering thread";

    if (locks != 0)
        ADD_FAILURE() << locks << " blocking mutex lock(s) on a rendering thread";
}

} // namespace qo::test

namespace
{
void* allocateOrNull (std::size_t size) noexcept
{
    qo::test::detail::noteAllocation();
    // malloc may answer a size of zero with null, which `allocate` would take for exhausted
    // memory; operator new must give a real pointer.
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAlignedOrNull (std::size_t size, std::align_val_t alignment) noexcept
{
    qo::test::detail::noteAllocation();
    // posix_memalign refuses an alignment smaller than a pointer: where pointers have 8 bytes, a
    // request for 4 becomes 8.
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    void* result = nullptr;

    if (::posix_memalign (&result, align, size == 0 ? 1 : size) != 0)
        return nullptr;

    return result;
}

void* allocate (std::size_t size)
{
    if (auto* p = allocateOrNull (size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = allocateAlignedOrNull (size, alignment))
        return p;

    throw std::bad_alloc();
}

// Serves the aligned forms of delete too, since memory from posix_memalign is released with free.
// Deleting null touches no heap and is not counted.
void deallocate (void* p) noexcept
{
    if (p == nullptr)
        return;

    qo::test::detail::noteAllocation();
    std::free (p);
}
} // namespace

// clang-format off
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (size, a); }

void operator delete (void* p) noexcept { deallocate (p); }
void operator delete[] (void* p) noexcept { deallocate (p); }
void operator delete (void* p, std::size_t) noexcept { deallocate (p); }
void operator delete[] (void* p, std::size_t) noexcept { deallocate (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { deallocate (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { deallocate (p); }
void operator delete (void* p, std::align_val_t) noexcept { deallocate (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { deallocate (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { deallocate (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { deallocate (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { deallocate (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { deallocate (p); }
// clang-format on

// The sanitizers intercept the lock functions themselves; a second
// interposer in front of theirs would hide the locks from them.
#if ! defined(__SANITIZE_THREAD__) && ! defined(__SANITIZE_ADDRESS__)
namespace
{
using MutexLock = int (*) (pthread_mutex_t*);

// The C library's own entry point; looked up once, before main when nothing
// locked earlier. dlsym takes its own internal lock, not this function.
MutexLock findRealMutexLock() noexcept
{
    // RTLD_NEXT searches past this object; an ordinary lookup could find the replacement below,
    // which would then call itself.
    return reinterpret_cast<MutexLock> (::dlsym (RTLD_NEXT, "pthread_mutex_lock"));
}

std::atomic<MutexLock> realMutexLock{findRealMutexLock()};
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    qo::test::detail::noteLock();
    auto lock = realMutexLock.load (std::memory_order_relaxed);

    // Still null when another static initialiser locks a mutex before this pointer is set. Threads
    // that get here together find and store the same address, so relaxed order is enough.
    if (lock == nullptr)
    {
        lock = findRealMutexLock();
        realMutexLock.store (lock, std::memory_order_relaxed);
    }

    return lock (mutex);
}
#endif
