#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

/*
    The session's background worker: one thread that runs pad sample jobs and
    timeline clip stretch and bend jobs one at a time, in submission order.

    Jobs are added on the message thread; they run on the pool's thread and
    must poll the `shouldExit` function they are given, which turns true when
    the pool stops. Destroying the pool interrupts the running job, drops the
    queued ones and waits up to one second for the running one to return (the
    JUCE pool itself then waits up to five seconds more before it gives up on
    its thread), so a job that never polls delays shutdown by six seconds.

    Results go back with `callAsyncWhileAlive`: a posted completion whose owner
    has gone in the meantime does nothing.
*/
namespace qo::runtime
{

/** The flag an owner shares with what it posts; it holds true while the owner lives. */
using SessionAliveFlag = std::shared_ptr<std::atomic<bool>>;

/** Any thread. Posts `call` to the message thread; it runs there only when the flag object
    still exists and holds true at that moment. */
void callAsyncWhileAlive (std::weak_ptr<std::atomic<bool>> aliveFlag, std::function<void()> call);

class SessionJobPool
{
public:
    using ShouldExit = std::function<bool()>;
    using Work = std::function<void (const ShouldExit& shouldExit)>;

    SessionJobPool();
    /** Calls `stop`, then lets the JUCE pool end its thread. */
    ~SessionJobPool();

    SessionJobPool (const SessionJobPool&) = delete;
    SessionJobPool& operator= (const SessionJobPool&) = delete;

    /** Message thread. Queues the work behind the jobs already queued, as a job of that name
        (what a debugger or profiler shows for the pool's thread while it runs). */
    void addJob (Work work, const juce::String& jobName = "Session job");

    /** Message thread. Drops queued jobs, interrupts the running one and waits up to 1000 ms
        for it. */
    void stop();

    /** Jobs queued or running. */
    int getNumJobs() const;

private:
    juce::ThreadPool pool;
};

} // namespace qo::runtime
