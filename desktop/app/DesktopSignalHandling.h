#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace qo::desktop
{

/**
    Turns SIGINT and SIGTERM into a quit request on the message thread, so a
    terminal's Ctrl+C or a session manager's TERM ends the application through
    its normal shutdown (settings saved, diagnostics marked "clean-shutdown")
    instead of killing it.

    SIGPIPE is ignored while it is installed: a write to a socket whose other end went (the
    JACK server killed under libjack, a tool client or phone that hung up) comes back as an
    error to the code that wrote, instead of ending the program with the musician's work.
    Children we start put it back to its default before they exec.

    The signal handler itself only sets a flag, the one thing that is safe in
    a signal handler; a message-thread timer sees the flag and calls the quit
    function once per signal received. Only one instance may exist at a time;
    its destructor puts the previous handlers back.

    Construct, destroy and receive the callback on the message thread.
*/
class DesktopSignalHandling final : private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 50;

    explicit DesktopSignalHandling (std::function<void()> onQuitRequested);
    ~DesktopSignalHandling() override;

    /** Whether the handlers are installed (false when another instance owns them). */
    bool isInstalled() const noexcept { return installed; }

    /** Handles a pending request now; the timer calls it. True when one was pending. */
    bool dispatchPendingRequest();

private:
    void timerCallback() override;

    std::function<void()> onQuitRequested;
    bool installed = false;

    JUCE_DECLARE_NON_COPYABLE (DesktopSignalHandling)
};

} // namespace qo::desktop
