#pragma once

#include <pthread.h>

#include <atomic>
#include <thread>

/*
    Two helpers for the libjack callbacks of our own clients (the audio
    device and the MIDI inputs).

    libjack thread: `withCancellationHeldOff`, `JackCallbackGate::enter`.
    Owner's thread: `JackCallbackGate::shut`.
*/
namespace qo::audio
{

/**
    Runs a callback of ours on a libjack thread with cancellation held off. libjack ends a
    client's threads with pthread_cancel (closing a client, or opening one after the server
    died), and its threads take cancellation asynchronously: at any instruction. Unwinding
    through our C++ frames mid-work would end the program (a noexcept frame) or leave the
    object half updated. Cancellation is let in again only once the work is done, here,
    where no object of ours is alive and no frame is noexcept, so a cancellation waiting by
    then unwinds straight back into libjack's frames.
*/
template <typename Work> void withCancellationHeldOff (Work&& work)
{
    int previous = PTHREAD_CANCEL_ENABLE;
    ::pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &previous);
    work();
    ::pthread_setcancelstate (previous, nullptr);
}

/**
    What libjack's callbacks are given instead of the object they serve. An object whose
    server died is destroyed while its client's close may still run on another thread, so a
    late callback (libjack can tell of a shutdown from two threads) must find no object rather
    than a freed one. Lives in the client's entry (`JackClients::Entry::callbackTarget`) until
    that close has ended. One gate serves a client for its whole life: a client handed from
    one object to the next keeps its gate, pointed at the new object, because libjack goes on
    calling with the argument it was given until the new one's registration reaches the server.
*/
template <typename Target> struct JackCallbackGate
{
    std::atomic<Target*> target{nullptr};
    std::atomic<int> inside{0};

    /** A libjack thread: never locks or waits. */
    template <typename Use> void enter (Use&& use) noexcept
    {
        inside.fetch_add (1);

        if (auto* reached = target.load())
            use (*reached);

        inside.fetch_sub (1);
    }

    /** The target's destructor: after it returns no callback reaches the target. */
    void shut() noexcept
    {
        target.store (nullptr);

        while (inside.load() != 0)
            std::this_thread::yield();
    }
};

} // namespace qo::audio
