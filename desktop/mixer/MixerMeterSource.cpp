/*
 * Fetches levels and the playhead from the engine on each call and keeps no copy.
 */
#include "desktop/mixer/MixerMeterSource.h"

#include "audio/engine/PadAuditionEngine.h"

namespace qo::desktop
{

EngineMixerMeterSource::EngineMixerMeterSource (const audio::PadAuditionEngine& engineToRead)
    : engine (engineToRead)
{
}

void EngineMixerMeterSource::readMeters (audio::EngineMeterSnapshot& snapshot) const
{
    engine.getMeterSnapshot (snapshot);
}

std::optional<std::int64_t> EngineMixerMeterSource::runningPlayheadTick() const
{
    // Count-in is tested separately, so a tick is also reported while the engine counts in.
    if (engine.isPlaying() || engine.isCountInActive())
        return static_cast<std::int64_t> (engine.getPlayheadTick());

    return std::nullopt;
}

} // namespace qo::desktop
