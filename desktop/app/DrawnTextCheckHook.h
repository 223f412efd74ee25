#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>

namespace qo::desktop
{

/**
    A hook for tests of the real application: checks every line of text the interface draws
    against the area it was given, so a test can show that no label is cut at its edge (a
    label too wide must be fitted: smaller type, then an ellipsis).

    Installed only when the environment asks for it, QO_TEST_DRAWN_TEXT_CHECK=1; the log then
    says "Test hook: every text drawn is checked against its box". Each distinct line found
    wider than its area, and drawn without an ellipsis, is logged once as
    `Test hook: text wider than its box: "ADD STEREO TRAC" 112.4 px in 96 px`, and the number of
    lines checked so far as "Test hook: 5120 texts checked" whenever it grew since the last
    second. Without the variable nothing is installed and nothing is measured.

    Lines are collected by whichever thread paints, under a lock of the hook's own; a
    message-thread timer writes the log, so no paint writes a file. Construct and destroy on
    the message thread; one at a time.
*/
class DrawnTextCheckHook final : private juce::Timer
{
public:
    static constexpr const char* environmentVariable = "QO_TEST_DRAWN_TEXT_CHECK";

    /** Installs the hook when the environment asks for it. */
    DrawnTextCheckHook();
    ~DrawnTextCheckHook() override;

    bool isInstalled() const noexcept { return installed; }

    /** Writes what was collected since the last call to the log (the timer calls it). */
    void flush();

private:
    void timerCallback() override;

    bool installed = false;
    std::uint64_t checkedLogged = 0;
    int ticksSinceCount = 0;

    JUCE_DECLARE_NON_COPYABLE (DrawnTextCheckHook)
};

} // namespace qo::desktop
