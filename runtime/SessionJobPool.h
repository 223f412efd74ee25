#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

/*
    The session's background worker: one thread that runs pad sample jobs and
    timeline clip stretch and bend jobs one at a time, in submission order.

    Jobs are added on the message thread; they run on the pool's thread and
    must poll the `shouldExit` function they are given, which turns true when
    the pool stops. Stopping (and destroying) the pool drops the queued jobs,
    tells the running one to exit and waits for it, up to one second unless the
    owner chose another wait (tests wait until the job returns). A thread
    is never killed: a job still running after that wait is left to finish
    on its own thread (whose state the pool shares with it), which costs
    nothing as long as jobs poll `shouldExit` often; JUCE's shut-down joins
    such a thread before the message manager goes. (JUCE's thread pool
    killed its thread after such a wait, and the process aborted soon after.)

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

    /** How long `stop` waits for the running job; none waits until the job returns. */
    using StopWait = std::optional<std::chrono::milliseconds>;

    static constexpr std::chrono::milliseconds defaultStopWait{1000};

    explicit SessionJobPool (StopWait stopWait = defaultStopWait);
    /** Calls `stop`, then ends the thread: joined when it is idle, left to finish its job
        otherwise (and joined at JUCE's shut-down). */
    ~SessionJobPool();

    SessionJobPool (const SessionJobPool&) = delete;
    SessionJobPool& operator= (const SessionJobPool&) = delete;

    /** Message thread. Queues the work behind the jobs already queued, as a job of that name
        (what a debugger or profiler shows for the pool's thread while it runs). */
    void addJob (Work work, const juce::String& jobName = "Session job");

    /** Message thread. Drops queued jobs, interrupts the running one and waits for it as long
        as the pool's stop wait allows. */
    void stop();

    /** Jobs queued or running. */
    int getNumJobs() const;

    /** On a pool's thread while a job runs: its name (the thread's system name holds its first
        15 characters, what a debugger or profiler shows). Empty on any other thread. */
    static juce::String getCurrentJobName();

private:
    struct State;

    /** The worker's loop; `state` outlives the pool while a job is still running. */
    static void run (std::shared_ptr<State> state);

    const StopWait stopWait;
    std::shared_ptr<State> state;
    std::thread worker;
};

} // namespace qo::runtime
