#pragma once

#include <thread>

/*
    Run-time checks of the thread a function is documented for.

    Two contracts cover the core:

    - The owner thread. An object that is used from one thread only keeps an
      `OwnerThread`, captured when it is built, and its documented functions
      start with `QO_ASSERT_OWNER_THREAD (ownerThread)`. A live engine built
      on the message thread is owned by the message thread; an offline engine
      built on a job thread is owned by that job.

    - The rendering thread. Code that renders audio marks its thread for the
      time it renders (`ScopedRenderingThread`: the device callback, the
      render-ahead worker, an offline render loop), and functions documented
      for the rendering side start with `QO_ASSERT_RENDERING_THREAD()`. Code
      that may block or allocate and must never run there starts with
      `QO_ASSERT_NOT_RENDERING_THREAD()`. The test programs' allocation guard
      reads the same mark.

    The checks are active in debug builds (without NDEBUG). A failed check
    calls the installed failure handler; the default writes one line to the
    standard error and carries on, as a failed debug assertion does. The test
    programs install a handler that fails the running test.
*/
namespace qo::domain
{

/** Told of every failed check: what was expected, and where. Any thread; must not throw. */
using ThreadContractFailureHandler = void (*) (const char* expectedThread, const char* file, int line);

/** Any thread, normally once at start-up. Null restores the default. Returns the previous handler. */
ThreadContractFailureHandler setThreadContractFailureHandler (ThreadContractFailureHandler handler) noexcept;

/** Any thread: calls the installed handler. */
void reportThreadContractFailure (const char* expectedThread, const char* file, int line) noexcept;

/** Any thread: the calling thread is marked as rendering. */
bool isRenderingThread() noexcept;

/** Marks the calling thread as rendering for the object's lifetime, then puts back the
    mark it found (scopes nest). Never allocates.
*/
class ScopedRenderingThread
{
public:
    ScopedRenderingThread() noexcept;
    ~ScopedRenderingThread();

    ScopedRenderingThread (const ScopedRenderingThread&) = delete;
    ScopedRenderingThread& operator= (const ScopedRenderingThread&) = delete;

private:
    bool wasRendering;
};

/** Any thread: marks or unmarks the calling thread (for threads that render for their whole life). */
void setRenderingThread (bool isRendering) noexcept;

/**
    The thread that owns an object: the one that built it. A copy belongs to the thread
    that makes it, and assignment keeps the owner of the object assigned to, so an
    object that is copied around keeps meaning "whoever built this one".
*/
class OwnerThread
{
public:
    OwnerThread() noexcept
        : owner (std::this_thread::get_id())
    {
    }

    OwnerThread (const OwnerThread&) noexcept
        : owner (std::this_thread::get_id())
    {
    }

    OwnerThread& operator= (const OwnerThread&) noexcept { return *this; }

    /** Any thread. */
    bool isCurrent() const noexcept { return owner == std::this_thread::get_id(); }

    /** The owner's thread: hands the object over to the calling thread for good (an object
        built on one thread and given to another before anything else uses it).
    */
    void adoptCurrentThread() noexcept { owner = std::this_thread::get_id(); }

private:
    std::thread::id owner;
};

} // namespace qo::domain

#if ! defined(QO_THREAD_CONTRACTS)
#if defined(NDEBUG)
#define QO_THREAD_CONTRACTS 0
#else
#define QO_THREAD_CONTRACTS 1
#endif
#endif

#if QO_THREAD_CONTRACTS
#define QO_CHECK_THREAD(condition, expectedThread)                                                                     \
    do                                                                                                                 \
    {                                                                                                                  \
        if (! (condition))                                                                                             \
            ::qo::domain::reportThreadContractFailure (expectedThread, __FILE__, __LINE__);                            \
    } while (false)
#else
#define QO_CHECK_THREAD(condition, expectedThread)                                                                     \
    do                                                                                                                 \
    {                                                                                                                  \
    } while (false)
#endif

/** The calling thread is the one that built `owner`'s object (an `OwnerThread`). */
#define QO_ASSERT_OWNER_THREAD(owner) QO_CHECK_THREAD ((owner).isCurrent(), "the owner's thread")

/** The calling thread is marked as rendering. */
#define QO_ASSERT_RENDERING_THREAD() QO_CHECK_THREAD (::qo::domain::isRenderingThread(), "a rendering thread")

/** The calling thread is not marked as rendering. */
#define QO_ASSERT_NOT_RENDERING_THREAD()                                                                               \
    QO_CHECK_THREAD (! ::qo::domain::isRenderingThread(), "a thread that does not render")
