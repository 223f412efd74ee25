/*
 * Checks the ranges of channel and pad mixes and converts between the two forms. A pad mix is
 * checked by way of its plain form, so both share one set of limits.
 */
#include "domain/MixState.h"

namespace qo::domain
{
namespace
{
    // Written as "inside" tests so that NaN, which fails every comparison, is refused.
    bool isWithin (double value, double minimum, double maximum) noexcept
    {
        return value >= minimum && value <= maximum;
    }
} // namespace

bool MixState::isValid() const noexcept
{
    return isWithin (levelDecibels, minMixLevelDecibels, maxMixLevelDecibels) && isWithin (pan, -1.0, 1.0) &&
           isWithin (sendALevel, 0.0, 1.0) && isWithin (sendBLevel, 0.0, 1.0);
}

PadTrackMixState PadTrackMixState::fromMixState (const MixState& mix) noexcept
{
    return {mix.levelDecibels,
            mix.pan,
            mix.sendALevel,
            mix.sendBLevel,
            mix.muted,
            mix.soloed,
            PadTrackOutputRoute::parentGroup};
}

MixState PadTrackMixState::mixState() const noexcept
{
    return {levelDecibels, pan, sendALevel, sendBLevel, muted, soloed};
}

bool PadTrackMixState::isValid() const noexcept
{
    // The enum has a fixed underlying type, so a cast can produce a route other than its single
    // enumerator; the comparison refuses such a value.
    return mixState().isValid() && outputRoute == PadTrackOutputRoute::parentGroup;
}

} // namespace qo::domain
