#pragma once

#include <juce_events/juce_events.h>

#include <optional>

namespace qo::desktop
{

/**
    A hook for tests of the real application: holds the message thread busy on request, as a
    heavy repaint or a slow file would, so that a test can show what the program does with
    input that waits meanwhile (hits are still recorded where they were played).

    Installed only when the environment names the stall, QO_TEST_MESSAGE_THREAD_STALL_MS=400
    (1..10000 ms); each SIGUSR2 then holds the message thread for that long, once, and the log
    says "Test hook: the message thread is held busy for 400 ms". Without the variable nothing
    is installed and SIGUSR2 keeps its default action.

    The signal handler only sets a flag; a 5 ms message-thread timer sees it. Construct and
    destroy on the message thread; one at a time.
*/
class MessageThreadStallHook final : private juce::Timer
{
public:
    static constexpr const char* environmentVariable = "QO_TEST_MESSAGE_THREAD_STALL_MS";

    /** The stall the environment asks for, or nothing (also for a value out of range). */
    static std::optional<int> requestedStallMs (const char* environmentValue);

    /** Installs the hook when the environment asks for it. */
    MessageThreadStallHook();
    ~MessageThreadStallHook() override;

    bool isInstalled() const noexcept { return stallMs > 0; }

private:
    void timerCallback() override;

    int stallMs = 0;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadStallHook)
};

} // namespace qo::desktop
