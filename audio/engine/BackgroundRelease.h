#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

/*
    Frees what it is handed on a thread of its own. Freeing a large block gives its pages back
    to the system, and the system then stops every core the process runs on for a moment to
    forget them: a fraction of a millisecond each, several on a loaded machine. The engine frees
    its mixer's delay lines, a few hundred such blocks, when its device stops (a JACK server that
    went, an unplugged card): on the message thread that held the window for over 100 ms. The
    message thread hands them here instead and goes on.

    The thread starts with the first hand-over, so an object that never frees anything costs no
    thread; the destructor waits for what is still queued to be freed and ends the thread.

        BackgroundRelease release;
        release.free (std::move (bigBuffers));   // returns at once; freed on the worker

    Any thread hands over; the destructor runs on the owner's thread, after the last hand-over.
*/
namespace qo::audio
{

class BackgroundRelease
{
public:
    BackgroundRelease() = default;
    /** Frees everything still queued, then ends the thread. */
    ~BackgroundRelease();

    BackgroundRelease (const BackgroundRelease&) = delete;
    BackgroundRelease& operator= (const BackgroundRelease&) = delete;

    /** Takes `thing` and destroys it on the worker. */
    template <typename Thing> void free (Thing&& thing)
    {
        static_assert (! std::is_lvalue_reference_v<Thing>, "hand the thing over with std::move");
        hand ([held = std::make_shared<std::decay_t<Thing>> (std::forward<Thing> (thing))]() mutable { held.reset(); });
    }

    /** Blocks (or anything else) handed over so far that the worker has not freed yet. */
    std::size_t pending() const;

private:
    void hand (std::function<void()> job);
    void run();

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    std::thread worker;
};

} // namespace qo::audio
