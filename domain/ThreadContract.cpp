#include "domain/ThreadContract.h"

#include <atomic>
#include <cstdio>

namespace qo::domain
{
namespace
{
    // A plain thread-local with a constant initialiser: reading it never
    // allocates, so the allocation guard of the tests may read it too.
    thread_local bool threadIsRendering = false;

    void writeToStandardError (const char* expectedThread, const char* file, int line)
    {
        std::fprintf (stderr, "Thread contract broken at %s:%d: expected %s\n", file, line, expectedThread);
    }

    std::atomic<ThreadContractFailureHandler> failureHandler{&writeToStandardError};
} // namespace

ThreadContractFailureHandler setThreadContractFailureHandler (ThreadContractFailureHandler handler) noexcept
{
    return failureHandler.exchange (handler != nullptr ? handler : &writeToStandardError);
}

void reportThreadContractFailure (const char* expectedThread, const char* file, int line) noexcept
{
    failureHandler.load() (expectedThread, file, line);
}

bool isRenderingThread() noexcept
{
    return threadIsRendering;
}

void setRenderingThread (bool isRendering) noexcept
{
    threadIsRendering = isRendering;
}

ScopedRenderingThread::ScopedRenderingThread() noexcept
    : wasRendering (threadIsRendering)
{
    threadIsRendering = true;
}

ScopedRenderingThread::~ScopedRenderingThread()
{
    threadIsRendering = wasRendering;
}

} // namespace qo::domain
