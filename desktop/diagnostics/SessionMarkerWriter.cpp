/*
 * Passes markers from the owner's thread to a writer thread through a single slot, `pending`,
 * guarded by `mutex`. `hand` fills the slot, `run` empties it and writes with the mutex released,
 * and `waitUntilWritten` sleeps until the slot is empty and no write is under way. Both sides wait
 * on the one condition variable.
 */
#include "desktop/diagnostics/SessionMarkerWriter.h"

#include <pthread.h>

#include <system_error>

namespace qo::desktop
{

SessionMarkerWriter::SessionMarkerWriter (Write writeToUse)
    : write (std::move (writeToUse))
{
}

SessionMarkerWriter::~SessionMarkerWriter()
{
    {
        const std::scoped_lock lock (mutex);
        stopping = true;
    }

    changed.notify_all();

    if (thread.joinable())
        thread.join();
}

void SessionMarkerWriter::hand (const juce::File& marker, juce::MemoryBlock content)
{
    {
        const std::scoped_lock lock (mutex);
        pending = Pending{marker, std::move (content)};

        // Started with the first marker: a service that never writes has no thread.
        if (! thread.joinable())
        {
            try
            {
                thread = std::thread ([this] { run(); });
            }
            catch (const std::system_error&)
            {
                // No thread to spare: this marker is written here, as it was before the writer.
                auto next = std::move (*pending);
                // Emptied here because no thread will do it; otherwise `waitUntilWritten` would
                // never return.
                pending.reset();
                failed.store (! write (next.marker, next.content));
                return;
            }
        }
    }

    changed.notify_all();
}

void SessionMarkerWriter::waitUntilWritten()
{
    std::unique_lock lock (mutex);
    changed.wait (lock, [this] { return ! pending.has_value() && ! writing; });
}

void SessionMarkerWriter::run()
{
    ::pthread_setname_np (::pthread_self(), "QO marker write");
    std::unique_lock lock (mutex);

    for (;;)
    {
        changed.wait (lock, [this] { return pending.has_value() || stopping; });

        // The slot is tested, not `stopping`, so a marker still pending at destruction is written
        // before the thread ends.
        if (! pending.has_value())
            return;

        auto next = std::move (*pending);
        pending.reset();
        // Set under the lock that emptied the slot, so a waiter never takes a write under way for
        // a finished one.
        writing = true;
        lock.unlock();

        failed.store (! write (next.marker, next.content));

        lock.lock();
        writing = false;
        changed.notify_all();
    }
}

} // namespace qo::desktop
