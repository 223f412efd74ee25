/*
 * Lets only the latest start fire: start, stop and the destructor all change a shared counter, and
 * a pending call compares it with its own number before touching the timer.
 */
#include "desktop/sequencer/UiClockGestureTimer.h"

namespace qo::desktop
{

UiClockGestureTimer::UiClockGestureTimer (std::unique_ptr<ui::UiClock> clockToUse)
    : clock (std::move (clockToUse))
{
}

UiClockGestureTimer::~UiClockGestureTimer()
{
    *generation = 0;
}

void UiClockGestureTimer::start (int milliseconds)
{
    const auto started = ++*generation;
    // The call holds its own reference to the counter, so it can read it after the timer is
    // destroyed.
    clock->callAfter (milliseconds,
                      [this, started, current = generation]
                      {
                          if (*current == started && onFire)
                              onFire();
                      });
}

void UiClockGestureTimer::stop()
{
    ++*generation;
}

} // namespace qo::desktop
