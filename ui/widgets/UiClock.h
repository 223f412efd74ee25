#pragma once

#include <functional>
#include <memory>

namespace qo::ui
{

/**
    The time source of components that pace, delay or time out what they
    show: a millisecond clock and a one-shot delayed call. The system clock
    reads the high-resolution millisecond counter and delays with
    `juce::Timer::callAfterDelay`; tests pass one they advance by hand, so
    nothing waits on real time. Message thread.
*/
class UiClock
{
public:
    virtual ~UiClock() = default;

    virtual double nowMilliseconds() = 0;
    /** Calls `callback` once, on the message thread, after the delay. The callback must check
        that what it touches still exists (a `juce::Component::SafePointer`). */
    virtual void callAfter (int milliseconds, std::function<void()> callback) = 0;
};

/** The high-resolution counter and one-shot `juce::Timer`s. */
std::unique_ptr<UiClock> makeSystemUiClock();

/** Makes the clocks of a component and its children; an empty function means the system clock. */
using UiClockFactory = std::function<std::unique_ptr<UiClock>()>;

/** The factory's clock, or the system clock when the factory is empty. */
std::unique_ptr<UiClock> makeUiClock (const UiClockFactory& factory);

} // namespace qo::ui
