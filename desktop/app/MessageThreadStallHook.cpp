/*
 * Blocks the message thread for a set time when SIGUSR2 arrives. The constructor reads the
 * duration from the environment and, if it is valid, installs a handler that only sets a flag. A
 * timer on the message thread finds the flag and spins there until the time is up. A stallMs of
 * zero means nothing was installed, which the destructor relies on.
 */
#include "desktop/app/MessageThreadStallHook.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace qo::desktop
{

namespace
{
    // Written by the signal handler, read and cleared on the message thread.
    volatile std::sig_atomic_t stallRequested = 0;

    struct sigaction previousStallAction
    {
    };

    extern "C" void handleStallSignal (int)
    {
        stallRequested = 1;
    }
} // namespace

std::optional<int> MessageThreadStallHook::requestedStallMs (const char* environmentValue)
{
    if (environmentValue == nullptr)
        return std::nullopt;

    const juce::String text (environmentValue);
    const auto ms = text.getIntValue();

    // getIntValue stops at the first non-digit and would read "400ms" as 400, so the text itself
    // must be checked as well.
    if (! text.trim().containsOnly ("0123456789") || ms < 1 || ms > 10000)
        return std::nullopt;

    return ms;
}

MessageThreadStallHook::MessageThreadStallHook()
{
    const auto requested = requestedStallMs (std::getenv (environmentVariable));

    if (! requested.has_value())
        return;

    stallMs = *requested;
    // Drops a request left over from an earlier instance, before the new handler can set the flag.
    stallRequested = 0;

    struct sigaction action
    {
    };
    action.sa_handler = handleStallSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGUSR2, &action, &previousStallAction);
    startTimer (5);
}

MessageThreadStallHook::~MessageThreadStallHook()
{
    stopTimer();

    if (stallMs > 0)
        ::sigaction (SIGUSR2, &previousStallAction, nullptr);
}

void MessageThreadStallHook::timerCallback()
{
    if (stallRequested == 0)
        return;

    // Cleared before the stall, so a signal that arrives during it causes one more stall on a
    // later tick.
    stallRequested = 0;
    juce::Logger::writeToLog ("Test hook: the message thread is held busy for " + juce::String (stallMs) + " ms");

    // Busy, not asleep: the thread must not serve its queue meanwhile, whatever the clock does.
    const auto end = juce::Time::getMillisecondCounterHiRes() + stallMs;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
    }
}

} // namespace qo::desktop
