#pragma once

#include "ui/widgets/UiClock.h"
#include "ui/widgets/ValueStepperComponent.h"

#include <memory>

namespace qo::desktop
{

/**
    A value stepper's gesture timer on a `ui::UiClock`, so a page that takes
    a clock factory paces its steppers' gestures on the same clock (tests
    move it by hand). A restart or a stop makes every call still pending from
    an earlier start do nothing. Message thread.
*/
class UiClockGestureTimer final : public ui::ValueStepperComponent::GestureTimer
{
public:
    explicit UiClockGestureTimer (std::unique_ptr<ui::UiClock> clock);
    ~UiClockGestureTimer() override;

    void start (int milliseconds) override;
    void stop() override;

private:
    std::unique_ptr<ui::UiClock> clock;
    // Shared with the pending calls: they fire only while it still holds their start's number,
    // and see 0 once the timer is gone.
    std::shared_ptr<unsigned> generation = std::make_shared<unsigned> (1);
};

} // namespace qo::desktop
