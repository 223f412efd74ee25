/*
 * Supplies the time source of the widgets, either one built by a passed factory or the JUCE-backed
 * system clock.
 */
#include "ui/widgets/UiClock.h"

#include <juce_events/juce_events.h>

namespace qo::ui
{
namespace
{
    class SystemUiClock final : public UiClock
    {
    public:
        double nowMilliseconds() override { return juce::Time::getMillisecondCounterHiRes(); }

        void callAfter (int milliseconds, std::function<void()> callback) override
        {
            juce::Timer::callAfterDelay (milliseconds, std::move (callback));
        }
    };
} // namespace

std::unique_ptr<UiClock> makeSystemUiClock()
{
    return std::make_unique<SystemUiClock>();
}

std::unique_ptr<UiClock> makeUiClock (const UiClockFactory& factory)
{
    // An empty factory and one that returns null both end at the system clock, so the result is
    // not null.
    if (factory)
        if (auto clock = factory())
            return clock;

    return makeSystemUiClock();
}

} // namespace qo::ui
