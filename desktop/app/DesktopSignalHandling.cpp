/*
 * Carries SIGINT and SIGTERM from a signal handler to a callback on the message thread. The
 * constructor claims process-wide ownership, saves the old handlers and starts a timer. Each tick
 * checks the flag the handler sets, and a set flag is cleared and answered with one callback. The
 * destructor stops the timer and, if this instance installed the handlers, puts the saved ones
 * back.
 */
#include "desktop/app/DesktopSignalHandling.h"

#include <atomic>
#include <csignal>

namespace qo::desktop
{

namespace
{
    // Written by the signal handler, read and cleared on the message thread.
    volatile std::sig_atomic_t quitRequested = 0;
    std::atomic<bool> handlersOwned{false};

    struct sigaction previousInterruptAction
    {
    };
    struct sigaction previousTerminateAction
    {
    };
    struct sigaction previousBrokenPipeAction
    {
    };

    extern "C" void handleQuitSignal (int)
    {
        quitRequested = 1;
    }
} // namespace

DesktopSignalHandling::DesktopSignalHandling (std::function<void()> onQuit)
    : onQuitRequested (std::move (onQuit))
{
    // A second instance leaves here with no timer and installed still false, so its destructor
    // does not touch the owner's handlers.
    if (handlersOwned.exchange (true))
        return;

    quitRequested = 0;

    struct sigaction action
    {
    };
    action.sa_handler = handleQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    ::sigaction (SIGINT, &action, &previousInterruptAction);
    ::sigaction (SIGTERM, &action, &previousTerminateAction);

    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset (&ignore.sa_mask);
    ::sigaction (SIGPIPE, &ignore, &previousBrokenPipeAction);
    installed = true;
    startTimer (pollIntervalMs);
}

DesktopSignalHandling::~DesktopSignalHandling()
{
    stopTimer();

    if (! installed)
        return;

    ::sigaction (SIGINT, &previousInterruptAction, nullptr);
    ::sigaction (SIGTERM, &previousTerminateAction, nullptr);
    ::sigaction (SIGPIPE, &previousBrokenPipeAction, nullptr);
    quitRequested = 0;
    // Released only after the restore, or a new owner could save our handler as the previous one.
    handlersOwned = false;
}

bool DesktopSignalHandling::dispatchPendingRequest()
{
    if (! installed || quitRequested == 0)
        return false;

    // Cleared before the callback, so a signal arriving while it runs waits for the next tick;
    // signals between two ticks merge into one call.
    quitRequested = 0;

    if (onQuitRequested)
        onQuitRequested();

    return true;
}

void DesktopSignalHandling::timerCallback()
{
    dispatchPendingRequest();
}

} // namespace qo::desktop
