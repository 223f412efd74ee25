#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace qo::test
{
namespace
{
    // Plain thread-locals with constant initialisers: reading them inside
    // operator new must not itself allocate.
    thread_local bool threadIsRendering = false;
    thread_local std::uint64_t threadAllocationCount = 0;
    std::atomic<std::uint64_t> allThreadsAllocationCount{0};
} // namespace

namespace detail
{
    void noteAllocation() noexcept
    {
        if (! threadIsRendering)
            return;

        ++threadAllocationCount;
        allThreadsAllocationCount.fetch_add (1, std::memory_order_relaxed);
    }
} // namespace detail

void setThreadIsRendering (bool isRendering) noexcept
{
    threadIsRendering = isRendering;
}

bool isThreadRendering() noexcept
{
    return threadIsRendering;
}

std::uint64_t realtimeAllocationsOnThisThread() noexcept
{
    return threadAllocationCount;
}

std::uint64_t realtimeAllocationsOnAllThreads() noexcept
{
    return allThreadsAllocationCount.load (std::memory_order_relaxed);
}

ScopedRealtimeThread::ScopedRealtimeThread() noexcept
    : countAtStart (threadAllocationCount)
    , wasRendering (threadIsRendering)
{
    threadIsRendering = true;
}

ScopedRealtimeThread::~ScopedRealtimeThread()
{
    threadIsRendering = wasRendering;
    const auto count = threadAllocationCount - countAtStart;

    if (count != 0)
        ADD_FAILURE() << count << " allocation(s) or deallocation(s) on a rendering thread";
}

} // namespace qo::test

namespace
{
void* allocateOrNull (std::size_t size) noexcept
{
    qo::test::detail::noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAlignedOrNull (std::size_t size, std::align_val_t alignment) noexcept
{
    qo::test::detail::noteAllocation();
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
