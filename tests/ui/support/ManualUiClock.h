#pragma once

#include "ui/widgets/UiClock.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

/*
    Time that a test moves by hand, for components that take a `UiClock`:
    the clocks made from it read its time, and their delayed calls run when
    the test moves time past them. Message thread.
*/
namespace qo::test
{

struct ManualTime
{
    double nowMs = 0.0;
    std::vector<std::pair<double, std::function<void()>>> pending;

    /** Moves time on and runs every call due by then, including calls those calls schedule. */
    void advanceTo (double timeMs)
    {
        nowMs = timeMs;
        const auto isDue = [this] (const auto& call) { return call.first <= nowMs; };

        for (auto due = std::find_if (pending.begin(), pending.end(), isDue); due != pending.end();
             due = std::find_if (pending.begin(), pending.end(), isDue))
        {
            auto callback = std::move (due->second);
            pending.erase (due);
            callback();
        }
    }

    void advanceBy (double milliseconds) { advanceTo (nowMs + milliseconds); }
};

class ManualClock final : public ui::UiClock
{
public:
    explicit ManualClock (ManualTime& timeToUse)
        : time (timeToUse)
    {
    }

    double nowMilliseconds() override { return time.nowMs; }

    void callAfter (int milliseconds, std::function<void()> callback) override
    {
        time.pending.emplace_back (time.nowMs + milliseconds, std::move (callback));
    }

private:
    ManualTime& time;
};

/** A factory of clocks that all read one manual time. */
inline ui::UiClockFactory manualClockFactory (ManualTime& time)
{
    return [&time] { return std::make_unique<ManualClock> (time); };
}

} // namespace qo::test
