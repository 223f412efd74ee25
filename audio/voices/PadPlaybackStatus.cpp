/*
 * Estimates where a playhead is at a given moment by moving the last published position along its
 * rate, then wrapping it inside the loop or clamping it to the file.
 */
#include "audio/voices/PadPlaybackStatus.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{

double PadPlaybackStatus::positionAt (double timeSeconds) const noexcept
{
    const auto p = std::isfinite (positionNormalized) ? std::clamp (positionNormalized, 0.0, 1.0) : 0.0;

    if (! active || ! std::isfinite (positionRatePerSecond) || ! (extrapolationWindowSeconds > 0.0) ||
        ! std::isfinite (timestampSeconds) || ! std::isfinite (timeSeconds))
        return p;

    const auto window = extrapolationWindowSeconds;
    const auto elapsed = std::clamp (timeSeconds - timestampSeconds, -window, window);
    const auto f = p + positionRatePerSecond * elapsed;

    if (looping && std::isfinite (loopStartNormalized) && std::isfinite (loopEndNormalized))
    {
        const auto lo = std::clamp (std::min (loopStartNormalized, loopEndNormalized), 0.0, 1.0);
        const auto hi = std::max (lo, std::min (std::max (loopStartNormalized, loopEndNormalized), 1.0));
        const auto length = hi - lo;

        if (length > 0.0 && std::isfinite (f))
        {
            // fmod keeps the sign of its dividend, so a reversed voice that ran below the loop
            // start gives a negative offset: with a loop of 0.2..0.6 and f at 0.1, -0.1 becomes
            // 0.3 and the result is 0.5.
            auto offset = std::fmod (f - lo, length);

            if (offset < 0.0)
                offset += length;

            return lo + offset;
        }
    }

    return std::isfinite (f) ? std::clamp (f, 0.0, 1.0) : p;
}

} // namespace qo::audio
