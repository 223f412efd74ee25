#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace qo::desktop
{

/**
    Writes the diagnostics' session marker on a thread of its own. Each write replaces the file
    through a synced temporary file, and a sync waits for the disk: on a busy machine (a build
    beside the program, a copy to a slow stick) one took over a second, and the message thread,
    which hands a marker over every 2 s while the device runs, stood still meanwhile.

    `hand` keeps only the newest marker not yet written (an older one has nothing the newer
    lacks) and returns at once; `waitUntilWritten` waits until everything handed is on disk, for
    the moments that need the file now (the start, the clean exit, a support bundle). Markers
    reach the disk in the order they were handed.

    `hand`, `waitUntilWritten` and `lastWriteFailed`: the owner's thread (the message thread).
    The write function runs on the writer's thread.
*/
class SessionMarkerWriter
{
public:
    using Write = std::function<bool (const juce::File& marker, const juce::MemoryBlock& content)>;

    explicit SessionMarkerWriter (Write write);
    /** Writes what is still pending, then ends the thread. */
    ~SessionMarkerWriter();

    SessionMarkerWriter (const SessionMarkerWriter&) = delete;
    SessionMarkerWriter& operator= (const SessionMarkerWriter&) = delete;

    void hand (const juce::File& marker, juce::MemoryBlock content);
    void waitUntilWritten();
    /** The last write that ended failed (the next marker handed is worth writing even when it
        holds the same). */
    bool lastWriteFailed() const { return failed.load(); }

private:
    struct Pending
    {
        juce::File marker;
        juce::MemoryBlock content;
    };

    void run();

    const Write write;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Pending> pending;
    bool writing = false;
    bool stopping = false;
    std::atomic<bool> failed{false};
    std::thread thread;
};

} // namespace qo::desktop
